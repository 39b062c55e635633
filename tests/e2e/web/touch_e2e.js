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
const cdp = require('./cdp.js');
const { kCellW, kCellH, sameCell, mismatches, countCells, forRun } = require('./screens.js');
const { serve } = require('../../../scripts/serve-web.js');

const [builtSite, tool, font, shipped, cmake] = process.argv.slice(2);
const kMakeServiceWorker = path.join(__dirname, '../../../src/platform/web/make_sw.cmake');
const kServiceWorkerTemplate = path.join(__dirname, '../../../src/platform/web/site/sw.js.in');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zwerpel-touch-e2e-'));
const keep = process.env.ZWERPEL_E2E_KEEP || work;
const { expected, glyphs } = forRun(tool, font, work);
let passed = 0, failed = 0;
const compared = [];

async function check(what, body) {
  try {
    await body();
    ++passed;
    console.log('  ok    ' + what);
  } catch (error) {
    ++failed;
    console.log('  FAIL  ' + what + ': ' + error.message);
  }
}

// The canvas's own 720 x 400 pixels, as RGB, or null while the page loads.
async function picture(page) {
  const data = await cdp.evaluate(page, `(() => {
    const canvas = document.getElementById('screen');
    if (!canvas || typeof Module === 'undefined' || !Module.calledRun) return null;
    const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const parts = [];
    for (let i = 0; i < rgba.length; i += 4 * 4096) {
      let chunk = '';
      for (let j = i; j < Math.min(rgba.length, i + 4 * 4096); j += 4)
        chunk += String.fromCharCode(rgba[j], rgba[j + 1], rgba[j + 2]);
      parts.push(chunk);
    }
    return btoa(parts.join(''));
  })()`).catch(() => null);
  return data ? { width: 720, height: 400, rgb: Buffer.from(data, 'base64') } : null;
}

async function waitFor(page, want, ms, area) {
  let shot = null, bad = [];
  const deadline = Date.now() + ms * cdp.kPatience;
  for (;;) {
    shot = (await picture(page)) || shot;
    bad = shot ? mismatches(shot, want, area) : ['no picture'];
    if (bad.length === 0) {
      compared.push(`${want.name} ${countCells(want, area)}`);
      return shot;
    }
    if (Date.now() > deadline) break;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  await saveScreenshot(page, 'failed-' + want.name).catch(() => {});
  throw new Error(`${want.name}: ${bad.length} of ${countCells(want, area)} cells differ (first: ${bad.slice(0, 8).join(' ')})`);
}

async function saveScreenshot(page, name) {
  const { data } = await page.send('Page.captureScreenshot', { format: 'png' });
  const file = path.join(keep, name + '.png');
  fs.writeFileSync(file, Buffer.from(data, 'base64'));
  return file;
}

async function touch(page, x, y) {
  await page.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
  await page.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

const rectOf = async (page, selector) =>
  JSON.parse(await cdp.evaluate(page, `JSON.stringify(document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect())`));

// A tap on the middle of the picture's cell (row, column), 1-based.
async function tapCell(page, row, column) {
  const r = await rectOf(page, '#screen');
  await touch(page, r.left + (column - 0.5) * kCellW * r.width / 720, r.top + (row - 0.5) * kCellH * r.height / 400);
}

// A tap on the key strip's key for KeyboardEvent.key `key`.
async function tapKey(page, key) {
  const r = await rectOf(page, `#keys button[data-key="${key}"]`);
  await touch(page, r.left + r.width / 2, r.top + r.height / 2);
}

// The page's geometry: the picture, the strip's keys, and what scrolls.
async function layout(page) {
  return JSON.parse(await cdp.evaluate(page, `JSON.stringify((() => {
    scrollTo(100, 100);
    const box = (e) => { const r = e.getBoundingClientRect(); return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height }; };
    return {
      viewport: { width: innerWidth, height: innerHeight }, scrolled: scrollX + scrollY,
      scroll: { width: document.scrollingElement.scrollWidth, height: document.scrollingElement.scrollHeight },
      picture: box(document.getElementById('screen')),
      keys: Array.from(document.querySelectorAll('#keys button')).filter((b) => !b.hidden).map((b) => Object.assign({ key: b.dataset.key || b.id }, box(b))),
    };
  })())`));
}

// The whole picture on screen at the largest size beside the strip, with
// its aspect, nothing scrolling, every key of the strip 44 x 44 or more,
// on screen and off the picture.
function checkLayout(l) {
  const p = l.picture, v = l.viewport;
  const problems = [];
  if (p.left < 0 || p.top < 0 || p.right > v.width + 0.01 || p.bottom > v.height + 0.01) problems.push('the picture is not all on screen');
  if (Math.abs(p.width / p.height - 720 / 400) > 0.01) problems.push(`the picture is ${p.width} x ${p.height}`);
  if (l.scroll.width > v.width || l.scroll.height > v.height || l.scrolled !== 0) problems.push('the page scrolls');
  if (l.keys.length < 14) problems.push(`${l.keys.length} keys in the strip`);
  let left = Infinity, top = Infinity, right = 0, bottom = 0;
  for (const k of l.keys) {
    if (k.width < 44 || k.height < 44) problems.push(`key ${k.key} is ${k.width} x ${k.height}`);
    if (k.left < 0 || k.top < 0 || k.right > v.width || k.bottom > v.height) problems.push(`key ${k.key} is off screen`);
    if (k.left < p.right && k.right > p.left && k.top < p.bottom && k.bottom > p.top) problems.push(`key ${k.key} covers the picture`);
    left = Math.min(left, k.left); top = Math.min(top, k.top); right = Math.max(right, k.right); bottom = Math.max(bottom, k.bottom);
  }
  // As large as fits beside (or under) the strip: it touches the free
  // area's edges in one direction.
  const freeWidth = left >= p.right ? left : v.width, freeHeight = top >= p.bottom ? top : v.height;
  if (Math.min(freeWidth - p.width, freeHeight - p.height) > 3) problems.push(`the picture (${p.width} x ${p.height}) could be larger in ${freeWidth} x ${freeHeight}`);
  if (problems.length) throw new Error(problems.join('; '));
}

async function main() {
  const zeroTable = path.join(work, 'zero.hs');
  fs.writeFileSync(zeroTable, Buffer.alloc(114));
  const title = expected('title', shipped, 4, 8, []);
  const menu = expected('menu', shipped, 5, 9, ['space@2']);
  const instructions = expected('instructions', shipped, 7, 10, ['space@2', '2@5']);
  const game = expected('game', shipped, 9, 12, ['space@2', '1@5']);
  const gameOver = expected('game-over', zeroTable, -1, 100000, ['space@2', '1@5']);
  const editor = expected('name-editor', zeroTable, -1, 100000, ['space@2', '1@5', 'x@5000']);
  const slants = glyphs(['47:14:0', '92:14:0']);
  // The field's deflectors (column, row of the field), by row key.
  const kDeflectors = { 1: [20, 33], 2: [13, 45], 3: [3, 23, 38], 4: [7, 53], 5: [28, 43], 6: [18, 50],
                        7: [11, 35], 8: [25, 55], 9: [5, 48], 0: [15, 40], '-': [9, 30] };
  const kRowKeys = '1234567890-';
  const outsideField = (r, c) => r <= 4 || r >= 18 || c <= 10 || c >= 68;
  const gameOverArea = (r, c) => outsideField(r, c) || (r === 12 && c >= 29 && c <= 49);

  // The site as built, in a folder of this run's, so that it can be rebuilt.
  const site = path.join(work, 'site');
  fs.cpSync(builtSite, site, { recursive: true });
  let { server, port } = await serve(site, 0);
  const url = `http://127.0.0.1:${port}/`;
  const stopServer = () => { if (server.listening) { server.closeAllConnections(); server.close(); } };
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
      console.log('        screenshot ' + await saveScreenshot(page, 'phone-upright-title'));
    });

    await check('turned to lie without a reload, the picture fits again', async () => {
      await cdp.evaluate(page, 'window.zwerpelSameDocument = true');
      await phone(844, 390);
      await cdp.poll(async () => { const l = await layout(page); return l.picture.height > 300 && l; }, 5000, 'the picture re-fitted');
      checkLayout(await layout(page));
      if (!(await cdp.evaluate(page, 'window.zwerpelSameDocument === true'))) throw new Error('the page was loaded again');
      await waitFor(page, title, 5000);
      console.log('        screenshot ' + await saveScreenshot(page, 'phone-lying-title'));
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
      console.log('        screenshot ' + await saveScreenshot(page, 'phone-lying-menu'));
    });

    await check('a whole game by taps reaches the name editor, a name typed in the phone\'s way is kept after a reload', async () => {
      await phone(390, 844);
      await cdp.evaluate(page, `FS.writeFile('/scores/ZWERPEL.HS', new Uint8Array(114)); true`);
      await tapKey(page, '1');
      await waitFor(page, game, 10000, outsideField);
      // As the keyboard test does: on the virtual clock in steps of 5 s, a
      // row tapped every 20 s to break a loop of the snake.
      const besideName = (r) => r !== 14;
      let over = false, editing = false;
      for (let step = 0; step < 600 && !over && !editing; ++step) {
        if (step % 4 === 3) await tapCell(page, 6 + ((step >> 2) % 11), 40);
        const expired = page.events.length;
        await page.send('Emulation.setVirtualTimePolicy', { policy: 'advance', budget: 5000 });
        await cdp.poll(() => page.events.slice(expired).some((e) => e.method === 'Emulation.virtualTimeBudgetExpired'),
                       30000, 'the next 5 s of the game');
        const shot = await picture(page);
        over = shot !== null && mismatches(shot, gameOver, gameOverArea).length === 0;
        editing = !over && shot !== null && mismatches(shot, editor, besideName).length === 0;
      }
      await page.send('Emulation.setVirtualTimePolicy', { policy: 'advance' });
      if (!editing) {
        await waitFor(page, gameOver, 10000, gameOverArea);
        await tapCell(page, 22, 40);
        await waitFor(page, editor, 10000, besideName);
      }
      await cdp.poll(() => cdp.evaluate(page, `document.activeElement.id === 'typing'`), 5000, 'the typing field focused');
      console.log('        screenshot ' + await saveScreenshot(page, 'phone-upright-editor'));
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
      const stored = await cdp.poll(async () => {
        const bytes = await cdp.evaluate(page, `new Promise((done) => {
          const open = indexedDB.open('/scores');
          open.onerror = () => done(null);
          open.onsuccess = () => {
            const get = open.result.transaction('FILE_DATA').objectStore('FILE_DATA').get('/scores/ZWERPEL.HS');
            get.onerror = () => { open.result.close(); done(null); };
            get.onsuccess = () => { open.result.close(); done(get.result ? Array.from(get.result.contents) : null); };
          };
        })`);
        return bytes && bytes[0] !== 0 && bytes;
      }, 10000, 'the name saved');
      if (Buffer.compare(Buffer.from(stored).subarray(0, 15), want) !== 0)
        throw new Error('the name saved is ' + JSON.stringify(Buffer.from(stored).subarray(0, 15).toString('latin1')));
      await cdp.poll(() => cdp.evaluate(page, `document.activeElement.id !== 'typing'`), 5000, 'the typing field left');
      await load();
      const keptFile = path.join(work, 'kept.hs');
      fs.writeFileSync(keptFile, Buffer.from(await cdp.evaluate(page, `Array.from(FS.readFile('/scores/ZWERPEL.HS'))`)));
      const keptScores = expected('kept-scores', keptFile, 7, 12, ['space@2', '3@5']);
      if (Buffer.compare(fs.readFileSync(keptFile).subarray(0, 15), want) !== 0) throw new Error('the table read back differs');
      await tapCell(page, 12, 40);
      await waitFor(page, menu, 10000);
      await tapCell(page, 16, 40);  // "3. Hoogste scores bekijken"
      await waitFor(page, keptScores, 10000);
    });

    await check('with the server gone, the page starts from the service worker\'s cache and a game plays', async () => {
      await cdp.poll(() => cdp.evaluate(page, `navigator.serviceWorker.controller !== null`), 10000, 'the service worker in control');
      await page.close();
      page = await cdp.openPage(browser, true);
      await asPhone();
      stopServer();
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
      ({ server } = await serve(site, port));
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
    stopServer();
  }
}

main().then(() => {
  console.log('cells compared: ' + compared.join(', '));
  console.log(`touch e2e: ${passed} passed, ${failed} failed`);
  if (keep === work) fs.rmSync(work, { recursive: true, force: true });
  process.exit(failed === 0 && passed > 0 ? 0 : 1);
}, (error) => {
  console.log('touch e2e: ' + (error.stack || error));
  process.exit(1);
});
