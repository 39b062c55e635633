// The browser page end to end, as a player meets it: Debian's Chromium loads
// the site from 127.0.0.1 with every other request blocked, keys go in as
// keyboard events, and the canvas's pixels on screenshots are compared with
// what the renderer draws for the same screens under the headless platform
// (expected_screen). Only cells that depend neither on the moment nor on
// chance are compared; every wait polls for the very picture it then checks.
//
//   node web_e2e.js SITE_DIR EXPECTED_SCREEN FONT SHIPPED_TABLE [SUITE]
//
// SUITE is one suite's name (loading, sound, menu, game, scores, storage, ending),
// run alone in a browser of its own; without it, all of them in that order.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const cdp = require('../../../drive/cdp.js');
const { checks } = require('../../../drive/report.js');
const { kCellW, kCellH, sameCell, forRun, canvasShot, waiter, outsideField, playToNameEditor, kStoredTable, kStoredGames, kKeepZeroTable, kRemoveTable } = require('./screens.js');
const { kAudioRecorder } = require('./page_recorder.js');
const { serve } = require('../../../scripts/serve-web.js');

const [site, tool, font, shipped, chosen] = process.argv.slice(2);
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zwerpel-web-e2e-'));
const { check, summary } = checks();
const compared = [];  // screens matched, with the number of cells compared
const { expected, glyphs, common } = forRun(tool, font, work);

// Waits until the canvas shows `want` in every compared cell.
const waitFor = waiter(canvasShot, process.env.ZWERPEL_E2E_KEEP || work, compared);

// The recorded sound of the page, as page_recorder.js notes it.
const audioOf = (page) => cdp.evaluate(page, 'JSON.stringify(zwerpelAudio)').then(JSON.parse);

// Presses each of `keys` ([key, modifiers]) with the browser kept from
// acting on them, and returns what the page did with each ("KEY kept" or
// "KEY left", comma-separated) once all have been seen.
async function pressedAndHeld(page, keys) {
  await cdp.evaluate(page, 'zwerpelKeys.length = 0; zwerpelHoldKeys = true');
  try {
    for (const [key, modifiers] of keys) await cdp.press(page, key, { modifiers });
    let list = '';
    return await cdp.poll(async () => {
      list = await cdp.evaluate(page, 'zwerpelKeys.join()');
      return list.split(',').length === keys.length && list;
    }, 5000, 'the keys').catch((error) => { throw new Error(`${error.message}; seen: ${list}`); });
  } finally {
    await cdp.evaluate(page, 'zwerpelHoldKeys = false');
  }
}

// A fresh start of the page, on its menu.
async function toMenu(run) {
  await run.reload();
  await cdp.press(run.page, ' ');
  await waitFor(run.page, run.want.menu, 10000);
}

// Every suite is given the run: its page (a suite may open another tab in
// its place), openTab, reload (to the title), the expected screens `want`,
// and `outside`, the requests that went elsewhere than 127.0.0.1.
async function loading(run) {
  await check('the page loads from 127.0.0.1 alone and shows the title', async () => {
    await run.reload();
    if (run.outside.length) throw new Error('requests outside 127.0.0.1: ' + run.outside.join(' '));
  });
  await check('a larger window shows the picture at the largest whole scale that fits, every pixel a sharp block', async () => {
    const { page } = run;
    await page.send('Emulation.setDeviceMetricsOverride', { width: 1600, height: 1000, deviceScaleFactor: 1, mobile: false });
    try {
      await cdp.poll(() => cdp.evaluate(page, `document.getElementById('screen').getBoundingClientRect().width === 1440`),
                     5000, 'the canvas at scale 2');
      await waitFor(page, run.want.title, 10000);
    } finally {
      await page.send('Emulation.clearDeviceMetricsOverride');
    }
    await cdp.poll(() => cdp.evaluate(page, `document.getElementById('screen').getBoundingClientRect().width === 720`),
                   5000, 'the canvas back at scale 1');
  });

  await check('a program file that does not download leaves a line that says so, not a blank page', async () => {
    // A copy of the site without its data file, from a server of its own
    // (another origin, so no offline copy of the whole site stands in).
    const broken = path.join(work, 'site-without-data');
    fs.cpSync(site, broken, { recursive: true });
    fs.rmSync(path.join(broken, 'zwerpel.data'));
    const { server, port } = await serve(broken, 0);
    const tab = await run.openTab(true);
    try {
      await tab.send('Page.navigate', { url: `http://127.0.0.1:${port}/` });
      await cdp.poll(() => cdp.evaluate(tab, `(() => { const m = document.getElementById('message');
        return m !== null && !m.hidden && m.textContent.startsWith('ZWERPEL kan niet starten'); })()`), 15000, 'the line');
    } finally {
      await tab.close();
      server.close();
    }
  });
}

async function sound(run) {
  await check('sound starts at the first key: a square wave at the divisor pitch, asleep after 2 s of silence', async () => {
    await run.reload();
    const { page } = run;
    if ((await audioOf(page)).contexts !== 0) throw new Error('an AudioContext before any key');
    await cdp.press(page, 'x');  // any key but the space sounds on the title
    const first = await cdp.poll(async () => { const a = await audioOf(page); return a.tones.length === 1 && a.tones[0].stop && a; },
                                 5000, 'the first tone');
    const tone = first.tones[0];
    const pitch = 1193182 / Math.floor(1193182 / 200);
    if (first.contexts !== 1 || tone.type !== 'square' || Math.abs(tone.frequency - pitch) > 1e-3 ||
        Math.abs(tone.stop - tone.start - 1 / 18.2065) > 1e-6)
      throw new Error('the tone was ' + JSON.stringify(first));
    const asleep = await cdp.poll(async () => { const a = await audioOf(page); return a.state === 'suspended' && a; },
                                  10000, 'the context to sleep');
    // The page sets its timer from the audio clock and stamps the tone with
    // the page's clock; the two are a few milliseconds apart. 2 s against
    // an immediate sleep is the difference that matters.
    if (asleep.suspendedAt - tone.at < 1950) throw new Error(`asleep ${asleep.suspendedAt - tone.at} ms after the tone`);
    await cdp.press(page, 'y');
    await cdp.poll(async () => { const a = await audioOf(page); return a.state === 'running' && a.tones.length === 2; },
                   5000, 'the context to wake for the next tone');
  });
  await check('a first key that sounds nothing still lets the context sleep 2 s later', async () => {
    await toMenu(run);
    const asleep = await cdp.poll(async () => { const a = await audioOf(run.page); return a.state === 'suspended' && a; },
                                  10000, 'the context to sleep');
    if (asleep.contexts !== 1 || asleep.tones.length !== 0) throw new Error('the audio was ' + JSON.stringify(asleep));
    if (asleep.suspendedAt - asleep.startedAt < 1950) throw new Error(`asleep ${asleep.suspendedAt - asleep.startedAt} ms after the start`);
  });
}

async function menu(run) {
  const { want } = run;
  await check('the space bar leads to the menu', () => toMenu(run));
  await check('assistive technology gets the screen\'s lines and a polite word of the menu, once', async () => {
    const { page } = run;
    const lines = await cdp.poll(async () => { const t = await screenText(page); return t.includes('Maak Uw keuze') && t; },
                                 5000, 'the menu in the screen\'s text');
    const rows = lines.split('\n');
    // The menu's stars twinkle anywhere on the rows beside its lines, so only the line's own columns are compared.
    if (rows.length !== 25 || rows[13].slice(29, 46) !== '1. Zwerpel spelen') throw new Error('the lines: ' + JSON.stringify(rows.slice(10, 20)));
    const said = await cdp.evaluate(page, `(() => { const region = document.getElementById('announcements');
      return region.getAttribute('aria-live') + ': ' + Array.from(region.children).map((p) => p.textContent).join(' | '); })()`);
    if (!said.startsWith('polite: ') || said.split('HOOFDMENU').length !== 2 || !said.includes('9. Einde programma. Maak Uw keuze'))
      throw new Error('announced ' + said);
  });
  await check('the game takes only the keys the menu uses and leaves the browser its own', async () => {
    const { page } = run;
    // [key, modifiers, what the page must do with it]
    // (Ctrl+T and Ctrl+W never reach a page: the browser keeps them.)
    const keys = [['F5', [], 'left'], ['r', ['Ctrl'], 'left'], ['l', ['Ctrl'], 'left'],
                  ['f', ['Ctrl'], 'left'], ['p', ['Ctrl'], 'left'], ['s', ['Ctrl'], 'left'],
                  ['d', ['Ctrl'], 'left'], ['y', ['Ctrl'], 'left'], ['ArrowDown', [], 'left'], ['PageDown', [], 'left'],
                  ['Shift', [], 'left'], ['Backspace', [], 'kept'], ['x', [], 'kept']];
    const seen = await pressedAndHeld(page, keys);
    const wanted = keys.map(([key, modifiers, what]) => [...modifiers.map((m) => (m === 'Ctrl' ? 'Control' : m)), key].join('+') + ' ' + what).join();
    if (seen !== wanted) throw new Error(seen);
    await waitFor(page, want.menu, 10000);
  });
  await check('Tab moves the focus between the picture and the page\'s button, where Enter presses the button', async () => {
    const { page } = run;
    const focused = () => cdp.evaluate(page, 'document.activeElement && document.activeElement.id');
    await cdp.evaluate(page, `window.zwerpelClicks = 0; document.getElementById('fullscreen').addEventListener('click', () => ++window.zwerpelClicks);
      document.getElementById('screen').focus(); zwerpelKeys.length = 0; true`);
    for (const [key, modifiers, id] of [['Tab', [], 'fullscreen'], ['Tab', ['Shift'], 'screen'], ['Tab', [], 'fullscreen']]) {
      await cdp.press(page, key, { modifiers });
      await cdp.poll(async () => (await focused()) === id, 5000, `${id} focused after ${[...modifiers, key].join('+')}`);
    }
    await cdp.press(page, 'Enter');
    await cdp.poll(() => cdp.evaluate(page, 'window.zwerpelClicks === 1'), 5000, 'the button pressed');
    await cdp.evaluate(page, 'document.fullscreenElement ? document.exitFullscreen().then(() => true, () => true) : true');
    const seen = await cdp.evaluate(page, 'zwerpelKeys.join()');
    if (seen !== 'Tab left,Shift+Tab left,Tab left,Enter left') throw new Error('the keys went ' + seen);
    await waitFor(page, want.menu, 10000);
  });
  for (const [what, choice, screen] of [['choice 2 shows the instructions, a key goes back', '2', want.instructions],
                                        ['choice 3 shows the shipped table', '3', want.shippedScores]]) {
    await check(what, async () => {
      await cdp.press(run.page, choice);
      await waitFor(run.page, screen, 10000);
      await cdp.press(run.page, ' ');
      await waitFor(run.page, want.menu, 10000);
    });
  }
}

// The slants of row 6 (row key "1", columns 30 and 43), as '/' and '\', or
// null while the canvas does not show both.
async function slantsNow(page, slants) {
  const shot = await canvasShot(page);
  if (!shot) return null;
  const slant = (column) =>
    sameCell(shot, (column - 1) * kCellW, 5 * kCellH, slants, 0, 0) ? '/'
      : sameCell(shot, (column - 1) * kCellW, 5 * kCellH, slants, kCellW, 0) ? '\\' : null;
  const a = slant(30), b = slant(43);
  return a && b ? a + b : null;
}

async function game(run) {
  await check('choice 1 starts a game whose row key 1 flips the slants of its row', async () => {
    await toMenu(run);
    const { page, want } = run;
    const now = () => slantsNow(page, want.slants);
    const flipped = (s) => s.replace(/./g, (ch) => (ch === '/' ? '\\' : '/'));
    await cdp.press(page, '1');
    await waitFor(page, want.game, 10000, outsideField);
    const before = await cdp.poll(now, 5000, 'the slants of row 1');
    await cdp.press(page, '1');
    await cdp.poll(async () => (await now()) === flipped(before), 5000, 'row 1 flipped from ' + before);
    await cdp.press(page, '1');
    await cdp.poll(async () => (await now()) === before, 5000, 'row 1 flipped back to ' + before);
    await cdp.press(page, 'Escape');
    await waitFor(page, want.menu, 10000);
  });
}

async function scores(run) {
  const { want } = run;
  await check('a finished game asks for the name, and the saved score is there after a reload', async () => {
    await toMenu(run);
    // A table of six zero scores, so that any score gets in, kept where
    // the save reads the table again.
    await cdp.evaluate(run.page, kKeepZeroTable);
    const kept = await playAndSave(run.page, want);
    // The rest in a new tab on the real clock: the same browser profile,
    // so the same IndexedDB.
    await run.page.close();
    run.page = await run.openTab(true);
    await run.reload();
    // The table IndexedDB holds for the new tab, as the renderer shows it.
    const keptFile = path.join(work, 'kept.hs');
    fs.writeFileSync(keptFile, Buffer.from(await cdp.evaluate(run.page, kStoredTable)));
    if (Buffer.compare(fs.readFileSync(keptFile), Buffer.from(kept)) !== 0) throw new Error('the table kept is not the one saved');
    // The game kept beside it: row 24 offers it, as in every front end.
    const gamesFile = path.join(work, 'kept.dem');
    fs.writeFileSync(gamesFile, Buffer.from(await cdp.evaluate(run.page, kStoredGames)));
    const keptScores = expected('kept-scores', keptFile, 7, 12, ['space@2', '3@5'], gamesFile);
    await cdp.press(run.page, ' ');
    await waitFor(run.page, want.menu, 10000);
    await cdp.press(run.page, '3');
    await waitFor(run.page, keptScores, 10000);
  });
  await check('a removed table gives the file-error box', async () => {
    await cdp.evaluate(run.page, kRemoveTable);
    await toMenu(run);
    await cdp.press(run.page, '3');
    await waitFor(run.page, want.missing, 10000);
  });
}

// From the menu, a game played out on the virtual clock to the name editor,
// the name WEB typed and saved; returns the table's bytes once IndexedDB
// holds them, where the next tab reads them (the page's file system has
// them a moment before).
async function playAndSave(page, want) {
  await cdp.press(page, '1');
  await waitFor(page, want.game, 10000, outsideField);
  const rowKeys = '1234567890-';
  await playToNameEditor(page, {
    grab: canvasShot, waitFor, gameOver: want.gameOver, editor: want.editor,
    rowKey: (n) => cdp.press(page, rowKeys[n % rowKeys.length]), answer: () => cdp.press(page, ' ') });
  // A Q, then Ctrl+Y, which clears the whole name (a row key may stand in
  // it too): the name saved is WEB only when the editor took Ctrl+Y. Its
  // other keys are the game's there; F5 and Tab stay the browser's.
  await cdp.press(page, 'Q');
  const seen = await pressedAndHeld(page, [['y', ['Ctrl']], ['Home', []], ['End', []], ['F5', []], ['Tab', []]]);
  if (seen !== 'Control+y kept,Home kept,End kept,F5 left,Tab left') throw new Error('in the editor the keys went ' + seen);
  for (const key of ['W', 'E', 'B', 'Enter']) await cdp.press(page, key);
  return cdp.poll(async () => {
    const bytes = await cdp.evaluate(page, kStoredTable);
    return bytes && Buffer.from(bytes).toString('latin1', 0, 3) === 'WEB' ? bytes : null;
  }, 10000, 'WEB kept at rank 1');
}

async function ending(run) {
  await check('choice 9 ends the program with a line, and a key starts it again', async () => {
    await toMenu(run);
    const { page } = run;
    await cdp.press(page, '9');
    await cdp.poll(() => cdp.evaluate(page, `(() => { const m = document.getElementById('message');
      return m !== null && !m.hidden && m.textContent.startsWith('Einde programma'); })()`), 10000, 'the closing line');
    // The key reloads the page: the next request goes to the new document
    // once it has loaded (one sent meanwhile may never be answered).
    const before = page.events.length;
    await cdp.press(page, ' ', { unload: true });
    await cdp.poll(() => page.events.slice(before).some((e) => e.method === 'Page.loadEventFired'),
                   15000, 'the page loaded again');
    await waitFor(page, run.want.title, 15000);
  });
}

// A tab of its own whose page has `script` run before its own scripts.
async function tabWith(run, script) {
  const tab = await run.openTab(true);
  await tab.send('Page.addScriptToEvaluateOnNewDocument', { source: script });
  return tab;
}

// The screen's lines as the page gives them to assistive technology.
const screenText = (page) => cdp.evaluate(page, `document.getElementById('screen-text').textContent`);

async function storage(run) {
  const { want } = run;
  await check('the title comes, and the menu plays, while IndexedDB and the tabs\' lock never answer', async () => {
    const tab = await tabWith(run, `(() => {
      IDBFactory.prototype.open = function () { return {}; };
      navigator.locks.request = function () { return new Promise(() => {}); };
    })();`);
    try {
      await tab.send('Page.navigate', { url: run.url });
      await waitFor(tab, want.title, 15000);
      await cdp.press(tab, ' ');
      await waitFor(tab, want.menu, 10000);
    } finally {
      await tab.close();
    }
  });
  await check('without IndexedDB the game plays, the shipped table shows, a save says "Disk fout" and nothing is kept', async () => {
    const tab = await tabWith(run, 'delete window.indexedDB;');
    try {
      await tab.send('Page.navigate', { url: run.url });
      await waitFor(tab, want.title, 15000);
      if (await cdp.evaluate(tab, 'typeof indexedDB !== "undefined"')) throw new Error('the page still has IndexedDB');
      await cdp.press(tab, ' ');
      await waitFor(tab, want.menu, 10000);
      await cdp.press(tab, '3');
      await waitFor(tab, want.shippedScores, 10000);
      await cdp.press(tab, ' ');
      await waitFor(tab, want.menu, 10000);
      // A table any score enters, in the folder in memory, so that the
      // game ends in the name editor and its save.
      await cdp.evaluate(tab, `FS.writeFile('/scores/ZWERPEL.HS', new Uint8Array(114)); true`);
      await cdp.press(tab, '1');
      await waitFor(tab, want.game, 10000, outsideField);
      const rowKeys = '1234567890-';
      await playToNameEditor(tab, {
        grab: canvasShot, waitFor, gameOver: want.gameOver, editor: want.editor,
        rowKey: (n) => cdp.press(tab, rowKeys[n % rowKeys.length]), answer: () => cdp.press(tab, ' ') });
      for (const key of ['W', 'E', 'B', 'Enter']) await cdp.press(tab, key);
      await waitFor(tab, want.diskFault, 10000, (r) => r !== 16);
      await cdp.poll(async () => (await screenText(tab)).includes('Disk fout'), 5000, '"Disk fout" in the box');
      // Nothing pretends to be kept: the table in memory is as it was.
      const table = await cdp.evaluate(tab, `Array.from(FS.readFile('/scores/ZWERPEL.HS'))`);
      if (table.some((byte) => byte !== 0)) throw new Error('the table in memory changed: ' + Buffer.from(table).toString('latin1'));
      // Nor its game: choice 3 has none to offer.
      if (await cdp.evaluate(tab, `FS.analyzePath('/scores/ZWERPEL.DEM').exists || FS.analyzePath('/scores/ZWERPEL.DEM.new').exists`))
        throw new Error('a game was kept in the folder in memory');
    } finally {
      await tab.close();
    }
  });
}

const kSuites = { loading, sound, menu, game, scores, storage, ending };

// A browser whose every request outside 127.0.0.1 is refused and noted in
// `outside`; tabs that record their sound and keys.
async function startRun(url) {
  const browser = await cdp.launch(800, 600);
  const outside = [];
  browser.on((message) => {
    if (message.method !== 'Fetch.requestPaused') return;
    const send = (method, params) => browser.send(method, params, message.sessionId);
    const { requestId, request } = message.params;
    if (new URL(request.url).hostname === '127.0.0.1') send('Fetch.continueRequest', { requestId }).catch(() => {});
    else {
      outside.push(request.url);
      send('Fetch.failRequest', { requestId, errorReason: 'BlockedByClient' }).catch(() => {});
    }
  });
  const openTab = async (newTab) => {
    const tab = await cdp.openPage(browser, newTab);
    await tab.send('Fetch.enable', { patterns: [{ urlPattern: '*' }] });
    await tab.send('Page.addScriptToEvaluateOnNewDocument', { source: kAudioRecorder });
    return tab;
  };
  const run = { browser, outside, openTab, url, page: await openTab(false) };
  run.reload = async () => {
    await run.page.send('Page.navigate', { url });
    await waitFor(run.page, run.want.title, 15000);
  };
  return run;
}

async function main(suites) {
  const want = Object.assign(common(shipped), {
    shippedScores: expected('shipped-scores', shipped, 7, 12, ['space@2', '3@5']),
    missing: expected('missing-table', '-', -1, 100000, ['space@2', '3@5']),
    // The file-error box, but for its line of text (row 16).
    diskFault: expected('file-error', '-', -1, 100000, ['space@2', '3@5']),
    // Row 6 shows the deflectors of the row key "1", in columns 30 and 43.
    slants: glyphs(['47:14:0', '92:14:0']),
  });
  const { server, port } = await serve(site, 0);
  const run = Object.assign(await startRun(`http://127.0.0.1:${port}/`), { want });
  try {
    for (const suite of suites) {
      console.log('page: ' + suite.name);
      await suite(run);
    }
  } finally {
    await run.browser.close();
    server.close();
  }
}

const suites = chosen ? [kSuites[chosen]].filter(Boolean) : Object.values(kSuites);
if (suites.length === 0) {
  console.log(`web e2e: no suite ${chosen} (${Object.keys(kSuites).join(', ')})`);
  process.exit(2);
}
main(suites).then(() => {
  console.log('cells compared: ' + compared.join(', '));
  const passed = summary('web e2e');
  fs.rmSync(work, { recursive: true, force: true });
  process.exit(passed ? 0 : 1);
}, (error) => {
  console.log('web e2e: ' + (error.stack || error));
  process.exit(1);
});
