// The browser page on a phone, end to end: Debian's Chromium emulates a
// phone (a small mobile viewport at three device pixels per CSS pixel, touch
// events) upright and lying, from 320 CSS px up, the page is played by taps
// alone (Input.dispatchTouchEvent on the picture and the key strip, Input.
// insertText and an IME composition for the name), then played again from
// the service worker's cache with the server stopped, and a rebuilt site is
// picked up on the next visit. The picture is read from the canvas itself (a
// phone shows it at a scale that is no whole number) and compared cell by
// cell with what the renderer draws under the headless platform, as the
// keyboard test does.
//
//   node touch_e2e.js SITE_DIR EXPECTED_SCREEN FONT SHIPPED_TABLE CMAKE [SUITE]
//
// SUITE is one suite's name (layout, taps, pointers, scores, offline,
// update), run alone in a browser of its own; without it, all of them in
// that order.
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const cdp = require('../../../drive/cdp.js');
const { checks } = require('../../../drive/report.js');
const { kCellW, kCellH, sameCell, forRun, waiter, outsideField, besideName, playToNameEditor, kStoredTable, kStoredGames,
        kKeepZeroTable } = require('./screens.js');
const { picture, saveScreenshot, touch, tapCell, tapKey, layout, checkLayout } = require('./phone.js');
const { serve } = require('../../../scripts/serve-web.js');

const [builtSite, tool, font, shipped, cmake, chosen] = process.argv.slice(2);
const kMakeServiceWorker = path.join(__dirname, '../../../src/platform/web/make_sw.cmake');
const kServiceWorkerTemplate = path.join(__dirname, '../../../src/platform/web/site/sw.js.in');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zwerpel-touch-e2e-'));
const keep = process.env.ZWERPEL_E2E_KEEP || work;
const { expected, glyphs, common } = forRun(tool, font, work);
const { check, summary } = checks();
const compared = [];

// The field's deflectors (column, row of the field), by row key.
const kDeflectors = { 1: [20, 33], 2: [13, 45], 3: [3, 23, 38], 4: [7, 53], 5: [28, 43], 6: [18, 50],
                      7: [11, 35], 8: [25, 55], 9: [5, 48], 0: [15, 40], '-': [9, 30] };
const kRowKeys = '1234567890-';
// Phones upright and lying, from the smallest the page is made for.
const kUpright = [[320, 568], [360, 640], [390, 844]];
const kLying = [[568, 320], [640, 360], [844, 390]];

// Phone screenshots to look at, kept where ZWERPEL_E2E_KEEP names.
async function look(page, name) {
  if (process.env.ZWERPEL_E2E_KEEP) console.log('        screenshot ' + await saveScreenshot(page, keep, name));
}

// A failure keeps a screenshot of the whole phone.
const waitFor = waiter(picture, keep, compared, (page, error, file) => saveScreenshot(page, keep, path.basename(file, '.png')));

// The page as a phone of width x height CSS px shows it.
const phone = (page, width, height) => page.send('Emulation.setDeviceMetricsOverride',
  { width, height, deviceScaleFactor: 3, mobile: true, screenOrientation: width < height
    ? { type: 'portraitPrimary', angle: 0 } : { type: 'landscapePrimary', angle: 90 } });

// Whether the page shows the very layout checkLayout asks for.
const fits = async (page) => { try { checkLayout(await layout(page)); return true; } catch (e) { return false; } };

// The slant of every deflector now: '/', '\' or '?' where the snake or the
// monster covers it.
async function slantsNow(page, slants) {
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
}

// Taps `tap` and waits until the row of `key` shows its slants flipped once
// and every other row as it was (cells the snake covers aside): a key that
// came twice would flip the row back.
async function flipsOnly(run, key, tap) {
  const now = () => slantsNow(run.page, run.want.slants);
  const flip = (s) => s.replace(/[/\\]/g, (ch) => (ch === '/' ? '\\' : '/'));
  const before = await cdp.poll(async () => { const s = await now(); return !s[key].includes('?') && s; }, 10000, `row ${key} in view`);
  await tap();
  await cdp.poll(async () => {
    const after = await now();
    return kRowKeys.split('').every((k) => {
      const want = k === key ? flip(before[k]) : before[k];
      return after[k].split('').every((ch, i) => ch === '?' || want[i] === '?' || ch === want[i]);
    }) && !after[key].includes('?');
  }, 5000, `row ${key} flipped alone from ${JSON.stringify(before)}`);
}

// Every suite is given the run: its page (a suite may open another tab in
// its place), newPage (a tab of the same profile, as a phone), load (the
// title in the run's page), the expected screens `want`, the site's folder,
// its address and the server's record of what it sent.

async function layoutSuite(run) {
  await check('upright: the title fits whole beside the key strip, nothing scrolls, the manifest has its icons', async () => {
    await run.load();
    checkLayout(await layout(run.page));
    const manifest = await run.page.send('Page.getAppManifest');
    if (manifest.errors.length) throw new Error('manifest: ' + JSON.stringify(manifest.errors));
    const parsed = JSON.parse(manifest.data);
    const icons = parsed.icons.map((icon) => `${icon.sizes} ${icon.purpose}`).sort().join(', ');
    if (parsed.display !== 'fullscreen' || !parsed.start_url || !parsed.theme_color || !parsed.background_color ||
        icons !== '192x192 any, 192x192 maskable, 512x512 any, 512x512 maskable')
      throw new Error('manifest: ' + manifest.data);
    for (const icon of parsed.icons) {
      const png = fs.readFileSync(path.join(run.site, icon.src));
      const side = Number(icon.sizes.split('x')[0]);
      const image = cdp.decodePng(png);
      if (image.width !== side || image.height !== side) throw new Error(`${icon.src} is not ${icon.sizes}`);
      // A maskable icon may be cut to the centred circle of 80 %: nothing
      // but its black may lie outside it.
      if (icon.purpose === 'maskable') {
        for (let y = 0; y < side; ++y)
          for (let x = 0; x < side; ++x)
            if (Math.hypot(x + 0.5 - side / 2, y + 0.5 - side / 2) > 0.4 * side && image.rgb.readUIntBE((y * side + x) * 3, 3) !== 0)
              throw new Error(`${icon.src} draws at ${x},${y}, outside the circle a phone keeps`);
      }
    }
    await look(run.page, 'phone-upright-title');
  });

  await check('turned to lie without a reload, the picture fits again', async () => {
    const { page } = run;
    await cdp.evaluate(page, 'window.zwerpelSameDocument = true');
    await phone(page, 844, 390);
    await cdp.poll(() => fits(page), 5000, 'the picture re-fitted');
    if (!(await cdp.evaluate(page, 'window.zwerpelSameDocument === true'))) throw new Error('the page was loaded again');
    await waitFor(page, run.want.title, 5000);
    await look(page, 'phone-lying-title');
  });

  await check('from 320 px up, upright and lying, every key of the strip is on screen, 44 x 44 or more, beside the whole picture', async () => {
    const { page } = run;
    for (const [width, height] of [...kUpright, ...kLying]) {
      await phone(page, width, height);
      await cdp.poll(() => fits(page), 5000, `the layout at ${width} x ${height}`).catch(async (error) => {
        await look(page, `phone-${width}x${height}`);
        try {
          checkLayout(await layout(page));
        } catch (wrong) {
          throw new Error(`at ${width} x ${height}: ${wrong.message}`);
        }
        throw error;
      });
    }
    await phone(page, 320, 568);
    await cdp.poll(() => fits(page), 5000, 'the layout at 320 x 568');
    await look(page, 'phone-320-upright');
  });

  await check('a pinch on the black margin leaves the page at its own scale', async () => {
    const { page } = run;
    await phone(page, 360, 640);
    await cdp.poll(() => fits(page), 5000, 'the layout at 360 x 640');
    const p = (await layout(page)).picture;
    if (p.top < 20) throw new Error('no margin above the picture to pinch');
    await page.send('Input.synthesizePinchGesture', { x: p.left + p.width / 2, y: p.top / 2, scaleFactor: 2.5, relativeSpeed: 300, gestureSourceType: 'default' });
    const scale = await cdp.evaluate(page, 'visualViewport.scale');
    if (scale !== 1) throw new Error(`the page zoomed to ${scale}`);
    await waitFor(page, run.want.title, 5000);
  });
}

async function taps(run) {
  const { want } = run;
  await check('taps on the strip and on the picture reach the title, the menu and the instructions', async () => {
    await run.load();
    await tapKey(run.page, ' ');
    await waitFor(run.page, want.menu, 10000);
    await tapCell(run.page, 15, 40);  // the menu's line "2. Instrukties"
    await waitFor(run.page, want.instructions, 10000);
    await tapCell(run.page, 12, 20);  // "Druk op een toets"
    await waitFor(run.page, want.menu, 10000);
  });

  await check('in a game a tap on a row, or on its label, flips that row alone; a strip key gives its key once, tapped, by Enter or clicked; Esc on the strip breaks off', async () => {
    const { page } = run;
    await tapKey(page, '1');
    await waitFor(page, want.game, 10000, outsideField);
    await flipsOnly(run, '1', () => tapCell(page, 6, 40));
    await flipsOnly(run, '-', () => tapCell(page, 16, 8));
    await flipsOnly(run, '5', () => tapCell(page, 10, 70));
    await flipsOnly(run, '9', () => tapKey(page, '9'));
    // A focused key pressed by Enter, and one clicked as assistive
    // technology does, each give their key once; the strip stays.
    await flipsOnly(run, '7', async () => {
      await cdp.evaluate(page, `document.querySelector('#keys button[data-key="7"]').focus(); true`);
      await cdp.press(page, 'Enter');
    });
    await flipsOnly(run, '8', () => cdp.evaluate(page, `document.querySelector('#keys button[data-key="8"]').click(); true`));
    if (!(await cdp.evaluate(page, `document.documentElement.classList.contains('touch')`))) throw new Error('the strip went away');
    await tapKey(page, 'Escape');
    await waitFor(page, want.menu, 10000);
    await look(page, 'phone-menu');
  });
}

// Pointers the page did not expect at its start: a first touch on a phone
// that did not report a coarse pointer, and a desktop's mouse.
async function pointers(run) {
  const { want } = run;
  await check('a first touch where no coarse pointer was reported acts on the cell under the finger, though the strip then moves the picture', async () => {
    const page = await run.newPage({ touch: false });
    try {
      await phone(page, 360, 640);
      await page.send('Page.navigate', { url: run.url });
      await waitFor(page, want.title, 15000);
      if (await cdp.evaluate(page, `document.documentElement.classList.contains('touch')`)) throw new Error('touch mode before any touch');
      const before = (await layout(page)).picture;
      await tapCell(page, 20, 40);  // the title's picture: the space bar, where row 25 would be Esc
      await waitFor(page, want.menu, 10000);
      const after = (await layout(page)).picture;
      if (after.top === before.top) throw new Error('the picture did not move: the fault is not reproduced');
    } finally {
      await page.close();
    }
  });
  await check('a mouse click on the picture acts as a tap: the title, a menu line, "Druk op een toets", a field row', async () => {
    const page = await run.newPage({ desktop: true });
    try {
      await page.send('Page.navigate', { url: run.url });
      await waitFor(page, want.title, 15000);
      const click = async (row, column) => {
        const r = JSON.parse(await cdp.evaluate(page, `JSON.stringify(document.getElementById('screen').getBoundingClientRect())`));
        const x = r.left + (column - 0.5) * kCellW * r.width / 720, y = r.top + (row - 0.5) * kCellH * r.height / 400;
        for (const type of ['mousePressed', 'mouseReleased'])
          await page.send('Input.dispatchMouseEvent', { type, x, y, button: 'left', buttons: type === 'mousePressed' ? 1 : 0, clickCount: 1 });
      };
      await click(20, 40);
      await waitFor(page, want.menu, 10000);
      await click(15, 35);  // "2. Instrukties"
      await waitFor(page, want.instructions, 10000);
      await click(12, 20);
      await waitFor(page, want.menu, 10000);
      await click(14, 35);  // "1. Zwerpel spelen"
      await waitFor(page, want.game, 10000, outsideField);
      await flipsOnly({ page, want }, '4', () => click(9, 40));
      await cdp.press(page, 'Escape');
      await waitFor(page, want.menu, 10000);
      if (await cdp.evaluate(page, `document.documentElement.classList.contains('touch')`)) throw new Error('a mouse brought the strip');
    } finally {
      await page.close();
    }
  });
}

async function scores(run) {
  const { want } = run;
  await check('a whole game by taps reaches the name editor, a name typed in the phone\'s way is kept after a reload', async () => {
    await run.load();
    await tapKey(run.page, ' ');
    await waitFor(run.page, want.menu, 10000);
    const { page } = run;
    // Kept in IndexedDB too, where the save reads the table again.
    await cdp.evaluate(page, kKeepZeroTable);
    await tapKey(page, '1');
    await waitFor(page, want.game, 10000, outsideField);
    // As the keyboard test does, a row tapped where a key is pressed there.
    await playToNameEditor(page, { grab: picture, waitFor, gameOver: want.gameOver, editor: want.editor, editorArea: besideName,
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
    const name = Buffer.concat([Buffer.from([0x57, 137, 0x62, 137]), Buffer.alloc(11, 32)]);
    let stored = null;
    await cdp.poll(async () => {
      stored = (await cdp.evaluate(page, kStoredTable)) || stored;
      return stored && Buffer.compare(Buffer.from(stored).subarray(0, 15), name) === 0;
    }, 10000, 'the name saved').catch(() => {});
    if (!stored || Buffer.compare(Buffer.from(stored).subarray(0, 15), name) !== 0)
      throw new Error('the name saved is ' + JSON.stringify(stored && Buffer.from(stored).subarray(0, 15).toString('latin1')));
    await cdp.poll(() => cdp.evaluate(page, `document.activeElement.id !== 'typing'`), 5000, 'the typing field left');
    if (!(await cdp.evaluate(page, `document.getElementById('typing').hidden`))) throw new Error('the typing field stays after the editor');
    // The tab's clock has run on virtual time since the game (minutes to
    // hours ahead) and goes on so after the session ends: a page loaded
    // there now and then has the program's fetches fail (zwerpel.wasm,
    // zwerpel.data), and never starts. A player reloads on real time, so
    // the page is loaded again in a fresh tab of the same profile.
    await page.close();
    run.page = await run.newPage();
    await run.load();
    const ahead = await cdp.evaluate(run.page, 'Date.now()') - Date.now();
    if (Math.abs(ahead) > 60000) throw new Error(`the reloaded page's clock is ${ahead} ms off`);
    const keptFile = path.join(work, 'kept.hs');
    fs.writeFileSync(keptFile, Buffer.from(await cdp.evaluate(run.page, kStoredTable)));
    const gamesFile = path.join(work, 'kept.dem');
    fs.writeFileSync(gamesFile, Buffer.from(await cdp.evaluate(run.page, kStoredGames)));
    const keptScores = expected('kept-scores', keptFile, 7, 12, ['space@2', '3@5'], gamesFile);
    if (Buffer.compare(fs.readFileSync(keptFile).subarray(0, 15), name) !== 0) throw new Error('the table read back differs');
    await tapCell(run.page, 12, 40);
    await waitFor(run.page, want.menu, 10000);
    await tapCell(run.page, 16, 40);  // "3. Hoogste scores bekijken"
    await waitFor(run.page, keptScores, 10000);
  });
}

async function offline(run) {
  const { want } = run;
  await check('a first visit brings each file over the network once: the service worker takes what the page loaded', async () => {
    // A browser of its own, whose profile has never seen the site.
    const fresh = await cdp.launch(800, 600);
    try {
      for (const file of Object.keys(run.served)) delete run.served[file];
      const page = await cdp.openPage(fresh);
      await phone(page, 390, 844);
      await page.send('Page.navigate', { url: run.url });
      await waitFor(page, want.title, 15000);
      await cdp.poll(() => cdp.evaluate(page, `navigator.serviceWorker.controller !== null`), 10000, 'the service worker in control');
      const twice = Object.entries(run.served).filter(([, statuses]) => statuses.filter((s) => s === 200).length > 1);
      if (twice.length) throw new Error('sent whole more than once: ' + twice.map(([file, s]) => `${file} (${s.join(' ')})`).join(', '));
      const files = Object.keys(run.served).sort().join(' ');
      for (const file of ['/', '/zwerpel.wasm', '/zwerpel.data', '/zwerpel.js', '/page.js', '/sw.js'])
        if (!(file in run.served)) throw new Error(`${file} never asked for (${files})`);
    } finally {
      await fresh.close();
    }
  });
  await check('with the server gone dark, the page starts from the service worker\'s cache and a game plays', async () => {
    await run.load();
    await cdp.poll(() => cdp.evaluate(run.page, `navigator.serviceWorker.controller !== null`), 10000, 'the service worker in control');
    await run.page.close();
    run.page = await run.newPage();
    run.goDark(true);
    await run.load();
    await tapKey(run.page, ' ');
    await waitFor(run.page, want.menu, 10000);
    await tapCell(run.page, 14, 40);
    await waitFor(run.page, want.game, 10000, outsideField);
    await flipsOnly(run, '3', () => tapCell(run.page, 8, 40));
  });
}

async function update(run) {
  await check('a rebuilt site is picked up on the next visit, and the old cache dropped', async () => {
    await run.load();
    const { page } = run;
    await cdp.poll(() => cdp.evaluate(page, `navigator.serviceWorker.controller !== null`), 10000, 'the service worker in control');
    const oldCaches = await cdp.evaluate(page, 'caches.keys()');
    const index = path.join(run.site, 'index.html');
    fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace('<title>ZWERPEL</title>', '<title>ZWERPEL (nieuw)</title>'));
    execFileSync(cmake, [`-DSITE_DIR=${run.site}`, `-DTEMPLATE=${kServiceWorkerTemplate}`, '-P', kMakeServiceWorker]);
    run.goDark(false);
    await page.send('Page.navigate', { url: run.url });
    await cdp.poll(() => cdp.evaluate(page, `document.title === 'ZWERPEL (nieuw)'`), 15000, 'the new page').catch(async (error) => {
      throw new Error(error.message + ': ' + await cdp.evaluate(page, `navigator.serviceWorker.getRegistration().then(async (r) =>
        JSON.stringify({ active: r && r.active && r.active.scriptURL, waiting: !!(r && r.waiting), installing: !!(r && r.installing), caches: await caches.keys() }))`));
    });
    await waitFor(page, run.want.title, 15000);
    const caches = await cdp.evaluate(page, 'caches.keys()');
    if (caches.length !== 1 || oldCaches.includes(caches[0])) throw new Error(`caches ${oldCaches} before, ${caches} after`);
  });
}

const kSuites = { layout: layoutSuite, taps, pointers, scores, offline, update };

// The site as built, in a folder of this run's so that it can be rebuilt,
// served on a port of its own; the server notes the status of every answer
// by path (`served`) and can go dark (every connection cut at once) rather
// than away, so that its port, the site's origin, stays this run's.
async function startRun() {
  const site = path.join(work, 'site');
  fs.cpSync(builtSite, site, { recursive: true });
  const { server, port } = await serve(site, 0);
  const served = {};
  let dark = false;
  server.on('connection', (socket) => { if (dark) socket.destroy(); });
  server.on('request', (request, response) => response.on('finish', () => {
    const file = request.url.split('?')[0];
    (served[file] = served[file] || []).push(response.statusCode);
  }));
  const browser = await cdp.launch(800, 600);
  const run = { browser, server, site, served, url: `http://127.0.0.1:${port}/` };
  run.goDark = (on) => { dark = on; if (on) server.closeAllConnections(); };
  // A tab of the run's profile: a phone with touch (by default), a phone
  // whose touch the page was not told of, or a desktop with a mouse.
  run.newPage = async ({ touch = true, desktop = false } = {}) => {
    const page = await cdp.openPage(browser, true);
    if (!desktop) await phone(page, 390, 844);
    if (touch && !desktop) await page.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    return page;
  };
  run.load = async () => {
    await run.page.send('Page.navigate', { url: run.url });
    await waitFor(run.page, run.want.title, 15000);
  };
  // In a tab whose clock has run on DevTools' virtual time (the whole game
  // of the scores suite), Chromium never finished a new service worker's
  // take-over: the later suites use tabs of their own, of the same profile.
  run.page = await run.newPage();
  return run;
}

async function main(suites) {
  const want = Object.assign(common(shipped), { slants: glyphs(['47:14:0', '92:14:0']) });
  const run = Object.assign(await startRun(), { want });
  try {
    for (const [name, suite] of suites) {
      console.log('phone: ' + name);
      await suite(run);
    }
  } finally {
    await run.browser.close();
    run.server.close();
  }
}

const suites = Object.entries(kSuites).filter(([name]) => !chosen || name === chosen);
if (suites.length === 0) {
  console.log(`touch e2e: no suite ${chosen} (${Object.keys(kSuites).join(', ')})`);
  process.exit(2);
}
main(suites).then(() => {
  console.log('cells compared: ' + compared.join(', '));
  const passed = summary('touch e2e');
  if (keep === work) fs.rmSync(work, { recursive: true, force: true });
  process.exit(passed ? 0 : 1);
}, (error) => {
  console.log('touch e2e: ' + (error.stack || error));
  process.exit(1);
});
