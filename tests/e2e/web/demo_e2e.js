// Demos in the page, in headless Chromium on real time: a game played in
// the page is shared as a link and replays natively to the same score; the
// link opened in a fresh profile plays the same frames as the native replay
// (the players' digests); a game recorded in the terminal (a stored demo)
// plays in the page to the native frames; the share button copies the link
// through the clipboard, and that link plays the same game in a fresh
// profile; the page keeps its games in ZWERPEL.DEM in IndexedDB, and choice
// 3 plays a kept entry's game; the controls on the page; a broken link shows
// one line.
//
//   node demo_e2e.js SITE_DIR ZWERPEL TERMINAL_DEMO
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { execFileSync } = require('child_process');
const cdp = require('../../../drive/cdp.js');
const { checks } = require('../../../drive/report.js');
const { serve } = require('../../../scripts/serve-web.js');
const { storedFile } = require('./screens.js');

const [site, program, terminalDemo] = process.argv.slice(2);
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zwerpel-web-demo-'));
const { check, summary } = checks({ chained: true });

const screenText = (page) => cdp.evaluate(page, "document.getElementById('screen-text').textContent");
const row = async (page, n) => ((await screenText(page)).split('\n')[n - 1] || '');
const shows = (page, text, ms, what) => cdp.poll(async () => (await screenText(page)).includes(text), ms, what || text);

// The demo's bytes out of a link's fragment.
function demoOfLink(link) {
  const at = link.indexOf('#demo=');
  if (at < 0) throw new Error('no #demo= in ' + link);
  return zlib.inflateSync(Buffer.from(link.slice(at + 6), 'base64url'));
}

// The score a demo says its game ended with (docs/demo-format.md).
function demoScore(bytes) {
  let at = 9 + 1 + bytes[9];
  const varint = () => {
    let value = 0, shift = 0, b;
    do { b = bytes[at++]; value += (b & 0x7f) * 2 ** shift; shift += 7; } while (b & 0x80);
    return value;
  };
  varint();  // start tick
  varint();  // end tick
  at += 1;   // how it ended
  const z = varint();
  return z % 2 ? -(z + 1) / 2 : z / 2;
}

// The demos a ZWERPEL.DEM holds (kept_games.hpp), as { last, score, name, demo }.
function keptGames(bytes) {
  if (bytes.toString('latin1', 0, 4) !== 'ZWKG' || bytes[4] !== 1) throw new Error('not a ZWERPEL.DEM');
  const games = [];
  let at = 6;
  for (let i = 0; i < bytes[5]; ++i) {
    const last = bytes[at] === 1, score = bytes.readInt32LE(at + 1), nameSize = bytes[at + 5];
    const name = bytes.toString('latin1', at + 6, at + 6 + nameSize);
    at += 6 + nameSize;
    const size = bytes.readUInt32LE(at);
    games.push({ last, score, name, demo: bytes.subarray(at + 4, at + 4 + size) });
    at += 4 + size;
  }
  return games;
}

// A ZWERPEL.DEM that keeps `demo` for the entry `name` with `score`.
function keptGamesFile(name, score, demo) {
  const head = Buffer.alloc(6 + 6 + name.length);
  head.write('ZWKG', 0, 'latin1');
  head[4] = 1;
  head[5] = 1;
  head.writeInt32LE(score, 7);
  head[11] = name.length;
  head.write(name, 12, 'latin1');
  const size = Buffer.alloc(4);
  size.writeUInt32LE(demo.length);
  return Buffer.concat([head, size, demo]);
}

// A ZWERPEL.HS whose rank 1 is `name` with `score`, the other five empty.
function tableFile(name, score) {
  const bytes = Buffer.alloc(114);
  for (let rank = 0; rank < 6; ++rank) bytes.write(' '.repeat(15), rank * 19, 'latin1');
  bytes.write(name, 0, 'latin1');
  bytes.writeInt32LE(score, 15);
  return bytes;
}

// A page expression that puts `files` ({ NAME: Buffer }) into the kept
// folder as another tab would have kept them; resolves true once IndexedDB
// has them.
const keepFiles = (files) => `new Promise((done) => FS.syncfs(true, () => {
  ${Object.entries(files).map(([name, bytes]) => `FS.writeFile('/scores/${name}', new Uint8Array(${JSON.stringify(Array.from(bytes))}));`).join('\n  ')}
  FS.syncfs(false, (error) => done(!error)); }))`;

// A left click in the middle of the element `selector`, as a mouse gives it.
async function click(page, selector) {
  const box = JSON.parse(await cdp.evaluate(page, `(() => { const e = document.querySelector(${JSON.stringify(selector)});
    e.scrollIntoView({ block: 'center' }); const r = e.getBoundingClientRect();
    return JSON.stringify({ x: r.left + r.width / 2, y: r.top + r.height / 2 }); })()`));
  for (const type of ['mouseMoved', 'mousePressed', 'mouseReleased'])
    await page.send('Input.dispatchMouseEvent', { type, x: box.x, y: box.y, button: type === 'mouseMoved' ? 'none' : 'left',
                                                  buttons: type === 'mousePressed' ? 1 : 0, clickCount: 1 });
}

const hiddenReplayKeys = (page) => cdp.evaluate(page, "['+', '.'].map((k) => document.querySelector(`#keys [data-key=\"${k}\"]`).hidden).join()");

// The native replay's result line (player.hpp's result_line), flat out.
function nativeResult(demoFile) {
  const report = path.join(work, 'report');
  fs.rmSync(report, { force: true });
  execFileSync(program, ['--timedemo', demoFile], { env: { ...process.env, ZWERPEL_REPLAY_REPORT: report } });
  return fs.readFileSync(report, 'utf8').trim();
}

// Opens `url` in a fresh profile and plays its demo at 16x to its end: the
// page's result line.
async function pageResult(url) {
  const browser = await cdp.launch(800, 600);
  try {
    const page = await cdp.openPage(browser, false);
    await page.send('Page.navigate', { url });
    await shows(page, 'HERHALING', 15000, 'the replay\'s status line');
    for (let i = 0; i < 4; ++i) await cdp.press(page, '+');
    return await cdp.poll(() => cdp.evaluate(page, 'ZW.replayResult || null'), 120000, 'the end of the replay');
  } finally {
    await browser.close();
  }
}

async function main() {
  const { server, port } = await serve(site, 0);
  const base = `http://127.0.0.1:${port}/`;
  let link = null, copied = null, keptLast = null, pageDemo = null;
  try {
    await check('a game played in the page, broken off, is offered as a link', async () => {
      const browser = await cdp.launch(800, 600);
      try {
        const page = await cdp.openPage(browser, false);
        await page.send('Page.navigate', { url: base });
        await shows(page, 'Druk op de spatiebalk', 15000);
        await cdp.press(page, ' ');
        await shows(page, 'HOOFDMENU', 10000);
        // The table looked at first: the visit's later opens only read
        // under the tabs' shared lock, and the game's keeping must still
        // take the lock for writing.
        await cdp.press(page, '3');
        await shows(page, 'HOOGSTE SCORES', 10000);
        await cdp.press(page, ' ');
        await shows(page, 'HOOFDMENU', 10000);
        await cdp.press(page, '1');
        await shows(page, 'Beurt', 10000);
        // Row keys while the snake runs, each once the field has changed.
        for (const key of '3579-1') {
          const before = await screenText(page);
          await cdp.poll(async () => (await screenText(page)) !== before, 10000, 'the field to move');
          await cdp.press(page, key);
        }
        await cdp.press(page, 'Escape');
        await shows(page, 'HOOFDMENU', 10000);
        await cdp.poll(() => cdp.evaluate(page, "!document.getElementById('share').hidden"), 5000, 'the share button');
        link = await cdp.evaluate(page, 'ZW.demoLink()');
        if (!link || !link.startsWith(base + '#demo=')) throw new Error('link: ' + link);
        // The button as a player uses it: a click, the link on the clipboard.
        await browser.send('Browser.grantPermissions', { origin: base.slice(0, -1),
          permissions: ['clipboardReadWrite', 'clipboardSanitizedWrite'] });
        await page.send('Emulation.setFocusEmulationEnabled', { enabled: true });
        const offered = await cdp.evaluate(page, "document.getElementById('share').textContent");
        if (offered !== 'Kopieer de link van dit spel') throw new Error('the button offers "' + offered + '"');
        await click(page, '#share');
        await cdp.poll(() => cdp.evaluate(page, "document.getElementById('share').textContent === 'Link gekopieerd'"), 10000, 'the link copied');
        copied = await cdp.evaluate(page, 'navigator.clipboard.readText()');
        if (copied !== link) throw new Error(`the clipboard holds ${copied.slice(0, 80)}...`);
        // The game broken off is kept as the last game, in IndexedDB.
        const stored = await cdp.poll(() => cdp.evaluate(page, storedFile('ZWERPEL.DEM')), 10000, 'ZWERPEL.DEM in IndexedDB');
        const last = keptGames(Buffer.from(stored)).filter((game) => game.last);
        if (last.length !== 1) throw new Error(`${last.length} last games kept`);
        keptLast = last[0].demo;
      } finally {
        await browser.close();
      }
    });
    await check('the page\'s game replays natively to its own score', async () => {
      pageDemo = path.join(work, 'page.zdm');
      fs.writeFileSync(pageDemo, demoOfLink(link));
      const native = nativeResult(pageDemo).split(' ');
      const score = demoScore(fs.readFileSync(pageDemo));
      if (native[0] !== 'finished' || Number(native[1]) !== score)
        throw new Error(`native replay: ${native.join(' ')}; the page's game ended with ${score}`);
    });
    await check('the link in a fresh profile plays the native replay\'s frames', async () => {
      const native = nativeResult(pageDemo);
      const inPage = await pageResult(link);
      if (inPage !== native) throw new Error(`page ${inPage}, native ${native}`);
    });
    await check('the page kept the game it shares, and the copied link plays it in a fresh profile', async () => {
      if (Buffer.compare(keptLast, fs.readFileSync(pageDemo)) !== 0) throw new Error('ZWERPEL.DEM keeps another game than the link');
      const native = nativeResult(pageDemo);
      const inPage = await pageResult(copied);
      if (inPage !== native) throw new Error(`page ${inPage}, native ${native}`);
    });
    await check('choice 3 in the page offers a kept entry\'s game, and its digit plays it with the replay keys on the strip', async () => {
      const demo = fs.readFileSync(terminalDemo);
      const score = demoScore(demo);
      const browser = await cdp.launch(800, 600);
      try {
        const page = await cdp.openPage(browser, false);
        await page.send('Page.navigate', { url: base });
        await shows(page, 'Druk op de spatiebalk', 15000);
        const kept = await cdp.evaluate(page, keepFiles({ 'ZWERPEL.HS': tableFile('TERMINAL', score),
                                                           'ZWERPEL.DEM': keptGamesFile('TERMINAL', score, demo) }));
        if (!kept) throw new Error('IndexedDB did not keep the files');
        await cdp.press(page, ' ');
        await shows(page, 'HOOFDMENU', 10000);
        await cdp.press(page, '3');
        await cdp.poll(async () => (await row(page, 24)).trim() === 'Spel terugzien: toets 1', 10000, 'the line on row 24');
        if ((await hiddenReplayKeys(page)) !== 'true,true') throw new Error('the replay keys show before a replay');
        // E2E_SHOTS names a folder for the screens a developer looks at.
        const shot = async (name) => process.env.E2E_SHOTS &&
          fs.writeFileSync(path.join(process.env.E2E_SHOTS, name), (await cdp.screenshot(page, { x: 0, y: 0, w: 800, h: 600 })).png);
        await shot('choice3-table.png');
        await cdp.press(page, '1');
        await shows(page, 'HERHALING', 10000, 'the replay\'s status line');
        if ((await hiddenReplayKeys(page)) !== 'false,false') throw new Error('the replay keys are not on the strip');
        await shot('choice3-replay.png');
        for (let i = 0; i < 4; ++i) await cdp.press(page, '+');
        const inPage = await cdp.poll(() => cdp.evaluate(page, 'ZW.replayResult || null'), 120000, 'the end of the replay');
        const native = nativeResult(terminalDemo);
        if (inPage !== native) throw new Error(`page ${inPage}, native ${native}`);
        await cdp.press(page, ' ');
        await cdp.poll(async () => (await row(page, 24)).trim() === 'Spel terugzien: toets 1', 10000, 'the table again');
        if ((await hiddenReplayKeys(page)) !== 'true,true') throw new Error('the replay keys stay after the replay');
      } finally {
        await browser.close();
      }
    });
    await check('a game recorded in the terminal plays in the page to the native frames', async () => {
      const terminalLink = execFileSync(program, ['--link', terminalDemo, base]).toString().trim();
      const native = nativeResult(terminalDemo);
      const inPage = await pageResult(terminalLink);
      if (inPage !== native) throw new Error(`page ${inPage}, native ${native}`);
      if (!native.startsWith('finished ')) throw new Error('native: ' + native);
    });
    await check('the controls in the page: pause, step, speeds, Esc', async () => {
      const browser = await cdp.launch(800, 600);
      try {
        const page = await cdp.openPage(browser, false);
        await page.send('Page.navigate', { url: link });
        await shows(page, 'HERHALING  1x', 15000);
        await cdp.press(page, ' ');
        await shows(page, 'HERHALING  pauze 1x', 5000);
        const tick = async () => Number((await row(page, 25)).match(/tik (\d+)\//)[1]);
        const before = await tick();
        await cdp.press(page, '.');
        await cdp.poll(async () => (await tick()) === before + 1, 5000, 'one tick on');
        await cdp.press(page, '-');
        await shows(page, 'pauze 1/2x', 5000);
        await cdp.press(page, '+');
        await cdp.press(page, '+');
        await shows(page, 'pauze 2x', 5000);
        // The strip holds the replay's keys too.
        const strip = await cdp.evaluate(page, "['+', '.', ' ', 'Escape'].every((k) => document.querySelector(`#keys [data-key=\"${k}\"]`))");
        if (!strip) throw new Error('the key strip lacks a replay key');
        await cdp.press(page, 'Escape');
        await cdp.poll(() => cdp.evaluate(page, "document.getElementById('message').textContent.startsWith('Einde programma')"),
                       5000, 'the end of the replay');
      } finally {
        await browser.close();
      }
    });
    await check('a broken link and a foreign demo each show one line', async () => {
      const broken = link.slice(0, link.length - 12) + '!!!!';
      const foreign = base + '#demo=' + zlib.deflateSync(Buffer.concat([Buffer.from('ZWDM\x09'), Buffer.alloc(20)])).toString('base64url');
      const cases = [
        [broken, 'Deze link bevat geen leesbare demo: het stuk na #demo= is beschadigd.'],
        [foreign, 'Deze demo heeft formaat 9; dit programma leest alleen formaat 1.'],
      ];
      for (const [url, line] of cases) {
        const browser = await cdp.launch(800, 600);
        try {
          const page = await cdp.openPage(browser, false);
          await page.send('Page.navigate', { url });
          await cdp.poll(() => cdp.evaluate(page, "document.getElementById('message').textContent"), 15000, 'a line');
          const shown = await cdp.evaluate(page, "document.getElementById('message').textContent");
          if (shown !== line) throw new Error(`"${shown}" for ${url.slice(0, 60)}...`);
          // The game is there beneath it, not a blank page.
          await shows(page, 'Druk op de spatiebalk', 15000, 'the title beneath the line');
        } finally {
          await browser.close();
        }
      }
    });
  } finally {
    server.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
  process.exit(summary('demo_e2e') ? 0 : 1);
}

main().catch((error) => {
  console.log('demo_e2e: ' + error.stack);
  process.exit(1);
});
