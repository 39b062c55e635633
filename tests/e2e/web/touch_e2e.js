// The browser page on a phone, end to end: Debian's Chromium emulates a
// phone (a small mobile viewport at three device pixels per CSS pixel, touch
// events) upright and lying, the page is played by taps alone (Input.
// dispatchTouchEvent on the picture and the key strip, Input.insertText and
// an IME composition for the name), then played again from the service
// worker's cache with the server stopped, and a rebuilt site is picked up on
// the next visit. The picture is read from the canvas itself (a phone shows
// it at a scale that is no whole number) and compared cell by cell with what
// the renderer draws under the headless platform, as the keyboard test does.
//
//   node touch_e2e.js SITE_DIR EXPECTED_SCREEN FONT SHIPPED_TABLE CMAKE
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const cdp = require('../../../drive/cdp.js');
const { checks } = require('../../../drive/report.js');
const { kCellW, kCellH, sameCell, forRun, waiter, outsideField, gameOverArea, besideName, playToNameEditor, kStoredTable, kKeepZeroTable } = require('./screens.js');
const { picture, saveScreenshot, tapCell, tapKey, layout, checkLayout } = require('./phone.js');
const { serve } = require('../../../scripts/serve-web.js');

const [builtSite, tool, font, shipped, cmake] = process.argv.slice(2);
const kMakeServiceWorker = path.join(__dirname, '../../../src/platform/web/make_sw.cmake');
const kServiceWorkerTemplate = path.join(__dirname, '../../../src/platform/web/site/sw.js.in');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zwerpel-touch-e2e-'));
const keep = process.env.ZWERPEL_E2E_KEEP || work;
const { expected, glyphs, common } = forRun(tool, font, work);
const { check, summary } = checks();
const compared = [];

// Phone screenshots to look at, kept where ZWERPEL_E2E_KEEP names.
async function look(page, name) {
  if (process.env.ZWERPEL_E2E_KEEP) console.log('        screenshot ' + await saveScreenshot(page, keep, name));
}

// A failure keeps a screenshot of the whole phone.
const waitFor = waiter(picture, keep, compared, (page, error, file) => saveScreenshot(page, keep, path.basename(file, '.png')));

async function main() {
  const { title, menu, instructions, game, gameOver, editor } = common(shipped);
  const slants = glyphs(['47:14:0', '92:14:0']);
  // The field's deflectors (column, row of the field), by row key.
  const kDeflectors = { 1: [20, 33], 2: [13, 45], 3: [3, 23, 38], 4: [7, 53], 5: [28, 43], 6: [18, 50],
                        7: [11, 35], 8: [25, 55], 9: [5, 48], 0: [15, 40], '-': [9, 30] };
  const kRowKeys = '1234567890-';

  // The site as built, in a folder of this run's, so that it can be rebuilt.
  const site = path.join(work, 'site');
  fs.cpSync(builtSite, site, { recursive: true });
  const { server, port } = await serve(site, 0);
  const url = `http://127.0.0.1:${port}/`;
  // The server goes dark (every connection cut at once) rather than away, so
  // that its port, the site's origin, stays this run's for the next visit.
  let dark = false;
  server.on('connection', (socket) => { if (dark) socket.destroy(); });
  const goDark = (on) => { dark = on; if (on) server.closeAllConnections(); };
  const browser = await cdp.launch(800, 600);
  try {
    // In a tab whose clock has run on DevTools' virtual time (the whole game
    // below), Chromium never finished a new service worker's take-over: the
    // offline checks run in a tab of their own, of the same profile.
    let page = await cdp.openPage(browser);
    const phone = (width, height) => page.send('Emulation.setDeviceMetricsOverride',
      { width, height, deviceScaleFactor: 3, mobile: true, screenOrientation: width < height
        ? { type: 'portraitPrimary', angle: 0 } : { type: 'landscapePrimary', angle: 90 } });
    const asPhone = async () => {
      await phone(390, 844);
      await page.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    };
    await asPhone();
    const load = async () => {
      await page.send('Page.navigate', { url });
      await waitFor(page, title, 15000);
    };

    // The slant of every deflector now: '/', '\' or '?' where the snake or
    // the monster covers it.
    const slantsNow = async () => {
      const shot = await picture(page);
      const out = {};
      for (const key of kRowKeys) {
        const row = kRowKeys.indexOf(key) + 2;
        out[key] = kDeflectors[key].map((column) => {
          const x = (column + 9) * kCellW, y = (row + 3) * kCellH;
          return sameCell(shot, x, y, slants, 0, 0) ? '/' : sameCell(shot, x, y, slants, kCellW, 0) ? '\\' : '?';
        }).join('');
      }
      return out;
    };
    const flip = (s) => s.replace(/[/\\]/g, (ch) => (ch === '/' ? '\\' : '/'));
    // Taps `tap` and waits until the row of `key` shows its slants flipped
    // and every other row as it was (cells the snake covers aside).
    const flipsOnly = async (key, tap) => {
      const before = await cdp.poll(async () => { const s = await slantsNow(); return !s[key].includes('?') && s; }, 10000, `row ${key} in view`);
      await tap();
      await cdp.poll(async () => {
        const now = await slantsNow();
        return kRowKeys.split('').every((k) => {
          const want = k === key ? flip(before[k]) : before[k];
          return now[k].split('').every((ch, i) => ch === '?' || want[i] === '?' || ch === want[i]);
        }) && !now[key].includes('?');
      }, 5000, `row ${key} flipped alone from ${JSON.stringify(before)}`);
    };

    await check('upright: the title fits whole beside the key strip, nothing scrolls, the manifest has no errors', async () => {
      await load();
      checkLayout(await layout(page));
      const manifest = await page.send('Page.getAppManifest');
      if (manifest.errors.length) throw new Error('manifest: ' + JSON.stringify(manifest.errors));
      const parsed = JSON.parse(manifest.data);
      const sizes = parsed.icons.map((icon) => icon.sizes).sort().join(' ');
      if (parsed.display !== 'fullscreen' || !parsed.start_url || !parsed.theme_color || !parsed.background_color || sizes !== '192x192 512x512')
        throw new Error('manifest: ' + manifest.data);
      for (const icon of parsed.icons) {
        const png = fs.readFileSync(path.join(site, icon.src));
        const side = Number(icon.sizes.split('x')[0]);
        if (png.readUInt32BE(16) !== side || png.readUInt32BE(20) !== side) throw new Error(`${icon.src} is not ${icon.sizes}`);
      }
      await look(page, 'phone-upright-title');
    });

    await check('turned to lie without a reload, the picture fits again', async () => {
      await cdp.evaluate(page, 'window.zwerpelSameDocument = true');
      await phone(844, 390);
      // The very layout the check below asks for, not only a larger picture.
      const fits = async () => { try { checkLayout(await layout(page)); return true; } catch (e) { return false; } };
      await cdp.poll(fits, 5000, 'the picture re-fitted');
      checkLayout(await layout(page));
      if (!(await cdp.evaluate(page, 'window.zwerpelSameDocument === true'))) throw new Error('the page was loaded again');
      await waitFor(page, title, 5000);
      await look(page, 'phone-lying-title');
    });

    await check('taps on the strip and on the picture reach the title, the menu and the instructions', async () => {
      await tapKey(page, ' ');
      await waitFor(page, menu, 10000);
      await tapCell(page, 15, 40);  // the menu's line "2. Instrukties"
      await waitFor(page, instructions, 10000);
      await tapCell(page, 12, 20);  // "Druk op een toets"
      await waitFor(page, menu, 10000);
    });

    await check('in a game a tap on a row, or on its label, flips that row alone; Esc on the strip breaks off', async () => {
      await tapKey(page, '1');
      await waitFor(page, game, 10000, outsideField);
      await flipsOnly('1', () => tapCell(page, 6, 40));
      await flipsOnly('-', () => tapCell(page, 16, 8));
      await flipsOnly('5', () => tapCell(page, 10, 70));
      await flipsOnly('9', () => tapKey(page, '9'));
      await tapKey(page, 'Escape');
      await waitFor(page, menu, 10000);
      await look(page, 'phone-lying-menu');
    });

    await check('a whole game by taps reaches the name editor, a name typed in the phone\'s way is kept after a reload', async () => {
      await phone(390, 844);
      // Kept in IndexedDB too, where the save reads the table again.
      await cdp.evaluate(page, kKeepZeroTable);
      await tapKey(page, '1');
      await waitFor(page, game, 10000, outsideField);
      // As the keyboard test does, a row tapped where a key is pressed there.
      await playToNameEditor(page, { grab: picture, waitFor, gameOver, editor, editorArea: besideName,
                                     rowKey: (n) => tapCell(page, 6 + (n % 11), 40), answer: () => tapCell(page, 22, 40) });
      await cdp.poll(() => cdp.evaluate(page, `document.activeElement.id === 'typing'`), 5000, 'the typing field focused');
      await look(page, 'phone-upright-editor');
      // A row tapped while the last turn ended may stand in the name.
      for (let i = 0; i < 15; ++i) await tapKey(page, 'Backspace');
      await page.send('Input.insertText', { text: 'W' });
      // An ë composed (a dead key, or an IME's candidate), then committed.
      await page.send('Input.imeSetComposition', { text: '\u00a8', selectionStart: 1, selectionEnd: 1 });
      await page.send('Input.imeSetComposition', { text: '\u00eb', selectionStart: 1, selectionEnd: 1 });
      await page.send('Input.insertText', { text: '\u00eb' });
      await page.send('Input.insertText', { text: 'b\u00eb' });
      await tapKey(page, 'Enter');
      const want = Buffer.concat([Buffer.from([0x57, 137, 0x62, 137]), Buffer.alloc(11, 32)]);
      let stored = null;
      await cdp.poll(async () => {
        stored = (await cdp.evaluate(page, kStoredTable)) || stored;
        return stored && Buffer.compare(Buffer.from(stored).subarray(0, 15), want) === 0;
      }, 10000, 'the name saved').catch(() => {});
      if (!stored || Buffer.compare(Buffer.from(stored).subarray(0, 15), want) !== 0)
        throw new Error('the name saved is ' + JSON.stringify(stored && Buffer.from(stored).subarray(0, 15).toString('latin1')));
      await cdp.poll(() => cdp.evaluate(page, `document.activeElement.id !== 'typing'`), 5000, 'the typing field left');
      // The tab's clock has run on virtual time since the game (minutes to
      // hours ahead) and goes on so after the session ends: a page loaded
      // there now and then has the program's fetches fail (zwerpel.wasm,
      // zwerpel.data), and never starts. A player reloads on real time, so
      // the page is loaded again in a fresh tab of the same profile.
      await page.close();
      page = await cdp.openPage(browser, true);
      await asPhone();
      await load();
      const ahead = await cdp.evaluate(page, 'Date.now()') - Date.now();
      if (Math.abs(ahead) > 60000) throw new Error(`the reloaded page's clock is ${ahead} ms off`);
      const keptFile = path.join(work, 'kept.hs');
      fs.writeFileSync(keptFile, Buffer.from(await cdp.evaluate(page, kStoredTable)));
      const keptScores = expected('kept-scores', keptFile, 7, 12, ['space@2', '3@5']);
      if (Buffer.compare(fs.readFileSync(keptFile).subarray(0, 15), want) !== 0) throw new Error('the table read back differs');
      await tapCell(page, 12, 40);
      await waitFor(page, menu, 10000);
      await tapCell(page, 16, 40);  // "3. Hoogste scores bekijken"
      await waitFor(page, keptScores, 10000);
    });

    await check('with the server gone dark, the page starts from the service worker\'s cache and a game plays', async () => {
      await cdp.poll(() => cdp.evaluate(page, `navigator.serviceWorker.controller !== null`), 10000, 'the service worker in control');
      await page.close();
      page = await cdp.openPage(browser, true);
      await asPhone();
      goDark(true);
      await load();
      await tapKey(page, ' ');
      await waitFor(page, menu, 10000);
      await tapCell(page, 14, 40);
      await waitFor(page, game, 10000, outsideField);
      await flipsOnly('3', () => tapCell(page, 8, 40));
    });

    await check('a rebuilt site is picked up on the next visit, and the old cache dropped', async () => {
      const oldCaches = await cdp.evaluate(page, 'caches.keys()');
      const index = path.join(site, 'index.html');
      fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace('<title>ZWERPEL</title>', '<title>ZWERPEL (nieuw)</title>'));
      execFileSync(cmake, [`-DSITE_DIR=${site}`, `-DTEMPLATE=${kServiceWorkerTemplate}`, '-P', kMakeServiceWorker]);
      goDark(false);
      await page.send('Page.navigate', { url });
      await cdp.poll(() => cdp.evaluate(page, `document.title === 'ZWERPEL (nieuw)'`), 15000, 'the new page').catch(async (error) => {
        throw new Error(error.message + ': ' + await cdp.evaluate(page, `navigator.serviceWorker.getRegistration().then(async (r) =>
          JSON.stringify({ active: r && r.active && r.active.scriptURL, waiting: !!(r && r.waiting), installing: !!(r && r.installing), caches: await caches.keys() }))`));
      });
      await waitFor(page, title, 15000);
      const caches = await cdp.evaluate(page, 'caches.keys()');
      if (caches.length !== 1 || oldCaches.includes(caches[0])) throw new Error(`caches ${oldCaches} before, ${caches} after`);
    });
  } finally {
    await browser.close();
    server.close();
  }
}

main().then(() => {
  console.log('cells compared: ' + compared.join(', '));
  const passed = summary('touch e2e');
  if (keep === work) fs.rmSync(work, { recursive: true, force: true });
  process.exit(passed ? 0 : 1);
}, (error) => {
  console.log('touch e2e: ' + (error.stack || error));
  process.exit(1);
});
