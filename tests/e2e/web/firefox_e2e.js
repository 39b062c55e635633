// The browser page end to end in a second engine: Debian's Firefox ESR,
// headless, driven over WebDriver BiDi. The main suite of the Chromium test
// as a player meets it: the page loads from 127.0.0.1 alone, takes its keys
// and leaves the browser its own, plays a game to its end and keeps the
// score across a reload, plays without IndexedDB, and starts from its
// service worker with the server gone dark. The canvas's own pixels are compared cell by cell with what
// the renderer draws under the headless platform. Firefox has no virtual
// time: a script put in before the page's own runs the page's clock and
// timers twenty times as fast, so a whole game takes seconds.
//
//   node firefox_e2e.js SITE_DIR EXPECTED_SCREEN FONT SHIPPED_TABLE [SUITE]
//
// SUITE is one suite's name (loading, keys, scores, storage, offline), run alone in a
// browser of its own; without it, all of them in that order.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const bidi = require('../../../drive/bidi.js');
const { checks } = require('../../../drive/report.js');
const { sameCell, kCellW, kCellH, forRun, waiter, outsideField, playToNameEditor, kStoredTable, kStoredGames, kKeepZeroTable } = require('./screens.js');
const { kAudioRecorder } = require('./page_recorder.js');
const { serve } = require('../../../scripts/serve-web.js');

const [site, tool, font, shipped, chosen] = process.argv.slice(2);
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zwerpel-firefox-e2e-'));
const keep = process.env.ZWERPEL_E2E_KEEP || work;
const { check, summary } = checks();
const compared = [];
const { expected, glyphs, common } = forRun(tool, font, work);

const kClockFactor = 20;
const kFastClock = `
  const realNow = performance.now.bind(performance);
  const start = realNow();
  performance.now = () => start + (realNow() - start) * ${kClockFactor};
  const realSetTimeout = window.setTimeout.bind(window);
  window.setTimeout = (callback, ms, ...rest) => realSetTimeout(callback, (Number(ms) || 0) / ${kClockFactor}, ...rest);
`;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The canvas's own 720 x 400 pixels, as RGB, or null while the page loads.
async function picture(page) {
  const data = await bidi.evaluate(page, `(() => {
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

// A failure keeps the last picture seen, as a PPM.
const waitFor = waiter(picture, keep, compared, async (page, error, file) => {
  if (!error.shot) return 'none';
  const ppm = file.replace(/\.png$/, '.ppm');
  fs.writeFileSync(ppm, Buffer.concat([Buffer.from('P6\n720 400\n255\n'), error.shot.rgb]));
  return ppm;
});

const poll = async (probe, ms, what) => {
  const deadline = Date.now() + ms * bidi.kPatience;
  let last = null;
  for (;;) {
    try {
      const value = await probe();
      if (value) return value;
    } catch (error) {
      last = error;
    }
    if (Date.now() > deadline) throw new Error('timed out waiting for ' + what + (last ? ` (last: ${last.message})` : ''));
    await sleep(50);
  }
};

async function toMenu(run) {
  await run.load();
  await bidi.press(run.page, ' ');
  await waitFor(run.page, run.want.menu, 10000);
}

async function loading(run) {
  await check('Firefox: the page loads from 127.0.0.1 alone and shows the title', async () => {
    await run.load();
    if (run.outside.length) throw new Error('requests outside 127.0.0.1: ' + run.outside.join(' '));
  });
}

// The slants of row 6 (row key "1", columns 30 and 43), as '/' and '\', or
// null while the picture does not show both.
async function slantsNow(page, slants) {
  const shot = await picture(page);
  if (!shot) return null;
  const slant = (column) =>
    sameCell(shot, (column - 1) * kCellW, 5 * kCellH, slants, 0, 0) ? '/'
      : sameCell(shot, (column - 1) * kCellW, 5 * kCellH, slants, kCellW, 0) ? '\\' : null;
  const a = slant(30), b = slant(43);
  return a && b ? a + b : null;
}

async function keys(run) {
  const { want } = run;
  await check('Firefox: the menu takes its keys and leaves the browser F5, Ctrl+R, Tab and the keys that scroll', async () => {
    await toMenu(run);
    const { page } = run;
    await bidi.evaluate(page, 'zwerpelKeys.length = 0, zwerpelHoldKeys = true');
    const list = [['F5', []], ['r', ['Ctrl']], ['l', ['Ctrl']], ['Tab', []], ['ArrowDown', []], ['PageDown', []], ['Backspace', []], ['x', []]];
    for (const [key, modifiers] of list) await bidi.press(page, key, { modifiers });
    const seen = await poll(async () => {
      const got = await bidi.evaluate(page, 'zwerpelKeys.filter((k) => !/^(Control|Shift) /.test(k)).join()');
      return got.split(',').length === list.length && got;
    }, 5000, 'the keys');
    await bidi.evaluate(page, 'zwerpelHoldKeys = false');
    const wanted = 'F5 left,Control+r left,Control+l left,Tab left,ArrowDown left,PageDown left,Backspace kept,x kept';
    if (seen !== wanted) throw new Error(seen);
    await waitFor(page, want.menu, 10000);
  });
  await check('Firefox: choice 2 shows the instructions and choice 3 the shipped table', async () => {
    for (const [choice, screen] of [['2', want.instructions], ['3', want.shippedScores]]) {
      await bidi.press(run.page, choice);
      await waitFor(run.page, screen, 10000);
      await bidi.press(run.page, ' ');
      await waitFor(run.page, want.menu, 10000);
    }
  });
  await check('Firefox: choice 1 starts a game whose row key 1 flips the slants of its row; Esc breaks off', async () => {
    const { page } = run;
    const flipped = (s) => s.replace(/./g, (ch) => (ch === '/' ? '\\' : '/'));
    await bidi.press(page, '1');
    await waitFor(page, want.game, 10000, outsideField);
    const before = await poll(() => slantsNow(page, want.slants), 5000, 'the slants of row 1');
    await bidi.press(page, '1');
    await poll(async () => (await slantsNow(page, want.slants)) === flipped(before), 5000, 'row 1 flipped from ' + before);
    await bidi.press(page, 'Escape');
    await waitFor(page, want.menu, 10000);
  });
}

async function scores(run) {
  const { want } = run;
  await check('Firefox: a whole game to the name editor, the name saved, and the score there after a reload', async () => {
    await toMenu(run);
    const { page } = run;
    if (!(await bidi.evaluate(page, kKeepZeroTable))) throw new Error('the zero table was not kept');
    await bidi.press(page, '1');
    await waitFor(page, want.game, 10000, outsideField);
    const rowKeys = '1234567890-';
    await playToNameEditor(page, {
      grab: picture, waitFor, gameOver: want.gameOver, editor: want.editor,
      rowKey: (n) => bidi.press(page, rowKeys[n % rowKeys.length]), answer: () => bidi.press(page, ' '),
      advance: (ms) => sleep(ms / kClockFactor), realTime: () => {} });
    // Ctrl+Y clears whatever a row key left in the name.
    await bidi.press(page, 'y', { modifiers: ['Ctrl'] });
    for (const key of ['F', 'O', 'X', 'Enter']) await bidi.press(page, key);
    const kept = await poll(async () => {
      const bytes = await bidi.evaluate(page, kStoredTable);
      return bytes && Buffer.from(bytes).toString('latin1', 0, 3) === 'FOX' ? bytes : null;
    }, 10000, 'FOX kept at rank 1');
    const keptFile = path.join(work, 'kept.hs');
    fs.writeFileSync(keptFile, Buffer.from(kept));
    const gamesFile = path.join(work, 'kept.dem');
    fs.writeFileSync(gamesFile, Buffer.from(await bidi.evaluate(page, kStoredGames)));
    const keptScores = expected('kept-scores', keptFile, 7, 12, ['space@2', '3@5'], gamesFile);
    await toMenu(run);
    await bidi.press(run.page, '3');
    await waitFor(run.page, keptScores, 10000);
  });
}

async function offline(run) {
  await check('Firefox: with the server gone dark, the page starts from the service worker\'s cache and plays', async () => {
    await run.load();
    await poll(() => bidi.evaluate(run.page, 'navigator.serviceWorker.controller !== null'), 15000, 'the service worker in control');
    run.goDark(true);
    try {
      await toMenu(run);
      await bidi.press(run.page, '1');
      await waitFor(run.page, run.want.game, 10000, outsideField);
    } finally {
      run.goDark(false);
    }
  });
}

// A browser without IndexedDB, as some private modes are: the page plays,
// shows the shipped table, and a save says so instead of seeming to keep.
async function storage(run) {
  const { want } = run;
  await check('Firefox without IndexedDB: the game plays, the shipped table shows, a save says "Disk fout"', async () => {
    const page = await bidi.openPage(run.browser, true);
    try {
      await run.browser.send('script.addPreloadScript', { functionDeclaration: '() => { delete window.indexedDB; }', contexts: [page.context] });
      await page.navigate(run.url);
      await waitFor(page, want.title, 15000);
      if (await bidi.evaluate(page, 'typeof indexedDB !== "undefined"')) throw new Error('the page still has IndexedDB');
      await bidi.press(page, ' ');
      await waitFor(page, want.menu, 10000);
      await bidi.press(page, '3');
      await waitFor(page, want.shippedScores, 10000);
      await bidi.press(page, ' ');
      await waitFor(page, want.menu, 10000);
      await bidi.evaluate(page, `(FS.writeFile('/scores/ZWERPEL.HS', new Uint8Array(114)), true)`);
      await bidi.press(page, '1');
      await waitFor(page, want.game, 10000, outsideField);
      const rowKeys = '1234567890-';
      await playToNameEditor(page, {
        grab: picture, waitFor, gameOver: want.gameOver, editor: want.editor,
        rowKey: (n) => bidi.press(page, rowKeys[n % rowKeys.length]), answer: () => bidi.press(page, ' '),
        advance: (ms) => sleep(ms / kClockFactor), realTime: () => {} });
      for (const key of ['F', 'O', 'X', 'Enter']) await bidi.press(page, key);
      await waitFor(page, want.diskFault, 10000, (r) => r !== 16);
      await poll(async () => (await bidi.evaluate(page, `document.getElementById('screen-text').textContent`)).includes('Disk fout'),
                 5000, '"Disk fout" in the box');
    } finally {
      await page.close();
    }
  });
}

const kSuites = { loading, keys, scores, storage, offline };

async function main(suites) {
  const want = Object.assign(common(shipped), {
    shippedScores: expected('shipped-scores', shipped, 7, 12, ['space@2', '3@5']),
    // The file-error box, but for its line of text (row 16).
    diskFault: expected('file-error', '-', -1, 100000, ['space@2', '3@5']),
    slants: glyphs(['47:14:0', '92:14:0']),
  });
  const { server, port } = await serve(site, 0);
  let dark = false;
  server.on('connection', (socket) => { if (dark) socket.destroy(); });
  const browser = await bidi.launch(800, 600);
  const outside = [];
  try {
    await bidi.beforeEveryPage(browser, kFastClock + kAudioRecorder);
    await browser.send('session.subscribe', { events: ['network.beforeRequestSent'] });
    browser.on((message) => {
      if (message.method !== 'network.beforeRequestSent') return;
      const { hostname, protocol } = new URL(message.params.request.url);
      if (/^https?:$/.test(protocol) && hostname !== '127.0.0.1') outside.push(message.params.request.url);
    });
    const url = `http://127.0.0.1:${port}/`;
    const run = { browser, want, outside, url, page: await bidi.openPage(browser, false) };
    run.goDark = (on) => { dark = on; if (on) server.closeAllConnections(); };
    run.load = async () => {
      await run.page.navigate(url);
      await waitFor(run.page, want.title, 15000);
    };
    for (const [name, suite] of suites) {
      console.log('firefox: ' + name);
      await suite(run);
    }
  } finally {
    await browser.close();
    server.close();
  }
}

const suites = Object.entries(kSuites).filter(([name]) => !chosen || name === chosen);
if (suites.length === 0) {
  console.log(`firefox e2e: no suite ${chosen} (${Object.keys(kSuites).join(', ')})`);
  process.exit(2);
}
main(suites).then(() => {
  console.log('cells compared: ' + compared.join(', '));
  const passed = summary('firefox e2e');
  if (keep === work) fs.rmSync(work, { recursive: true, force: true });
  process.exit(passed ? 0 : 1);
}, (error) => {
  console.log('firefox e2e: ' + (error.stack || error));
  process.exit(1);
});
