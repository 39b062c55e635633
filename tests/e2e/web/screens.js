// What the browser tests compare the page's picture with, and how they read
// it: the renderer's pictures of the program's screens under the headless
// platform (expected_screen), the canvas read back at scale 1
// ({ width, height, rgb } with three bytes a pixel), cell-by-cell comparison
// of the two, waits for a screen, and a game played to its name editor on
// the browser's virtual clock.
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const cdp = require('../../../drive/cdp.js');

const kCellW = 9, kCellH = 16, kWidth = 720, kHeight = 400;

function readPpm(file) {
  const bytes = fs.readFileSync(file);
  const header = bytes.toString('latin1', 0, 20).match(/^P6\n(\d+) (\d+)\n255\n/);
  return { width: +header[1], height: +header[2], rgb: bytes.subarray(header[0].length) };
}

// The makers of expected screens for one run: `tool` is expected_screen,
// `font` the PSF font, `work` the run's folder for the pictures.
function forRun(tool, font, work) {
  // What the page must show: the renderer's picture and the cells to compare.
  // `games`, when given, is the ZWERPEL.DEM kept beside the table.
  function expected(name, table, from, to, keys, games) {
    const out = path.join(work, name);
    execFileSync(tool, [...(games ? ['--games', games] : []), font, table, out, String(from), String(to), ...keys]);
    const mask = fs.readFileSync(out + '.mask', 'utf8').trim().split('\n');
    return { name, picture: readPpm(out + '.ppm'), blinkOff: readPpm(out + '.off.ppm'), mask };
  }

  function glyphs(cells) {
    const out = path.join(work, 'glyphs');
    execFileSync(tool, ['--glyphs', font, out, ...cells]);
    return readPpm(out + '.ppm');
  }
  // The screens both browser tests go through, from the shipped table and
  // from a table of six zero scores (which any score enters).
  function common(shipped) {
    const zeroTable = path.join(work, 'zero.hs');
    fs.writeFileSync(zeroTable, Buffer.alloc(114));
    return {
      zeroTable,
      title: expected('title', shipped, 4, 8, []),
      menu: expected('menu', shipped, 5, 9, ['space@2']),
      instructions: expected('instructions', shipped, 7, 10, ['space@2', '2@5']),
      game: expected('game', shipped, 9, 12, ['space@2', '1@5']),
      gameOver: expected('game-over', zeroTable, -1, 100000, ['space@2', '1@5']),
      editor: expected('name-editor', zeroTable, -1, 100000, ['space@2', '1@5', 'x@5000']),
    };
  }
  return { expected, glyphs, common };
}

function sameCell(shot, sx, sy, picture, px, py) {
  for (let y = 0; y < kCellH; ++y) {
    const a = ((sy + y) * shot.width + sx) * 3;
    const b = ((py + y) * picture.width + px) * 3;
    if (shot.rgb.compare(picture.rgb, b, b + kCellW * 3, a, a + kCellW * 3) !== 0) return false;
  }
  return true;
}

// Cells of the mask (within `area`, rows and columns 1-based) that differ.
function mismatches(shot, want, area) {
  const bad = [];
  for (let r = 1; r <= 25; ++r) {
    for (let c = 1; c <= 80; ++c) {
      const kind = want.mask[r - 1][c - 1];
      if (kind === '0' || (area && !area(r, c))) continue;
      const x = (c - 1) * kCellW, y = (r - 1) * kCellH;
      // A blinking cell may be caught in either phase.
      if (!sameCell(shot, x, y, want.picture, x, y) && !(kind === '2' && sameCell(shot, x, y, want.blinkOff, x, y)))
        bad.push(r + ',' + c);
    }
  }
  return bad;
}

function countCells(want, area) {
  let n = 0;
  for (let r = 1; r <= 25; ++r)
    for (let c = 1; c <= 80; ++c) if (want.mask[r - 1][c - 1] !== '0' && (!area || area(r, c))) ++n;
  return n;
}

// Polls `grab()` (the page's picture at scale 1, or null while there is
// none) until it shows `want` in every compared cell within `area`, for at
// most `ms` times the patience factor. Returns the picture; else throws an
// error that carries the last picture seen as `shot`.
async function waitForScreen(grab, want, ms, area, patience) {
  let bad = [];
  let shot = null;
  const deadline = Date.now() + ms * patience;
  for (;;) {
    shot = (await grab()) || shot;
    bad = shot ? mismatches(shot, want, area) : ['no picture'];
    if (bad.length === 0) return shot;
    if (Date.now() > deadline) break;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  const error = new Error(`${want.name}: ${bad.length} of ${countCells(want, area)} cells differ (first: ${bad.slice(0, 8).join(' ')})`);
  error.shot = shot;
  throw error;
}

// At a whole-number scale k every picture pixel covers k x k page pixels of
// one colour. Returns the picture at scale 1, or null where a block is not
// of one colour (a blurred or uneven scale).
function unscale(shot, k) {
  const width = shot.width / k, height = shot.height / k;
  if (!Number.isInteger(width) || !Number.isInteger(height)) return null;
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const first = ((y * k) * shot.width + x * k) * 3;
      for (let dy = 0; dy < k; ++dy)
        for (let dx = 0; dx < k; ++dx)
          if (shot.rgb.compare(shot.rgb, first, first + 3, ((y * k + dy) * shot.width + x * k + dx) * 3,
                               ((y * k + dy) * shot.width + x * k + dx) * 3 + 3) !== 0) return null;
      shot.rgb.copy(rgb, (y * width + x) * 3, first, first + 3);
    }
  }
  return { width, height, rgb, png: shot.png };
}

// The canvas's area of the page at scale 1, or null while the page is still
// loading or when the canvas is not shown at a whole-number scale.
async function canvasShot(page) {
  const rect = await cdp.evaluate(page, `(() => { const canvas = document.getElementById('screen');
    return canvas && JSON.stringify(canvas.getBoundingClientRect()); })()`).catch(() => null);
  if (!rect) return null;
  const { x, y, width, height } = JSON.parse(rect);
  const shot = await cdp.screenshot(page, { x, y, w: width, h: height });
  const k = width / kWidth;
  if (!Number.isInteger(k) || height !== kHeight * k) return null;
  return k === 1 ? shot : unscale(shot, k);
}

// The run's wait for a screen: `waitFor(page, want, ms, area)` polls
// `grab(page)` until it shows `want` (see waitForScreen) and notes the cells
// compared in `compared`; a failure names the picture kept in `keep`, which
// `keepFailure(page, error, file)` writes (by default the last picture seen)
// and returns the name of.
function waiter(grab, keep, compared, keepFailure = keepLastPicture) {
  return async function waitFor(page, want, ms, area) {
    try {
      const shot = await waitForScreen(() => grab(page), want, ms, area, cdp.kPatience);
      compared.push(`${want.name} ${countCells(want, area)}`);
      return shot;
    } catch (error) {
      const file = await keepFailure(page, error, path.join(keep, 'failed-' + want.name + '.png')).catch(() => 'none');
      throw new Error(`${error.message}; screenshot ${file}`);
    }
  };
}

async function keepLastPicture(page, error, file) {
  if (error.shot) fs.writeFileSync(file, error.shot.png);
  return file;
}

// The frame and the status line are the same in every game; the field's
// dots go as the snake goes, and the snake and the monster may stand on any
// cell of it, its ring of slants (rows 5 and 17, columns 11 and 67) too.
const outsideField = (r, c) => r <= 4 || r >= 18 || c <= 10 || c >= 68;
// The numbers of the dots left and of the score (row 22, columns 42-46 and
// 66-70) are those of the game the page played: one steered by row keys
// can reach a thousand points, which the scripted games the expected screen
// comes from never do, so even their blank leading places say nothing.
const counterNumber = (r, c) => r === 22 && ((c >= 42 && c <= 46) || (c >= 66 && c <= 70));
// At the end: that but the counters' numbers, and the message in the middle
// of the field.
const gameOverArea = (r, c) => (outsideField(r, c) && !counterNumber(r, c)) || (r === 12 && c >= 29 && c <= 49);
// Rank 1 of a table of zero scores, where the name is typed.
const besideName = (r) => r !== 14;

// Plays the game that `page` has just started to its end on the page's
// virtual clock, which runs as fast as the page can go, in steps of 5 s;
// a snake can run a loop for ever, so `rowKey(n)` presses a row key every
// 20 s, as a player would. Then on to the name editor of rank 1 (`answer()`
// answers "Druk op een toets"): `gameOver` and `editor` are the expected
// screens of a table of zero scores, `editorArea` what of the editor is
// compared. A row key pressed while the last turn is lost waits in the
// buffer and answers the prompt itself, so the editor may come without the
// game-over screen ever being seen, and a later row key may already stand
// in the name: then it returns true. The clock runs on real time after.
// `advance(ms)` lets the page's clock run (by default DevTools' virtual
// time) and `realTime()` puts it back, for a browser with a clock of its own.
async function playToNameEditor(page, { grab, waitFor, rowKey, answer, gameOver, editor, editorArea,
                                        advance = (ms) => cdp.advanceVirtualTime(page, ms),
                                        realTime = () => page.send('Emulation.setVirtualTimePolicy', { policy: 'advance' }) }) {
  let over = false, editing = false;
  // Up to 200 minutes of the page's time: a seed whose snake keeps the
  // monster away for long must not leave the loop before the game is over
  // (the waits after it run on real time, which cannot play a game out).
  for (let step = 0; step < 2400 && !over && !editing; ++step) {
    if (step % 4 === 3) await rowKey(step >> 2);
    await advance(5000);
    const shot = await grab(page);
    over = shot !== null && mismatches(shot, gameOver, gameOverArea).length === 0;
    editing = !over && shot !== null && mismatches(shot, editor, besideName).length === 0;
  }
  await realTime();
  if (!editing) {
    await waitFor(page, gameOver, 10000, gameOverArea);
    await answer();
    await waitFor(page, editor, 10000, editorArea);
  }
  return editing;
}

// A page expression for the bytes of ZWERPEL.HS as IndexedDB holds them
// (where the next tab reads them), or null.
const storedFile = (name) => `new Promise((done) => {
  const open = indexedDB.open('/scores');
  open.onerror = () => done(null);
  open.onsuccess = () => {
    const db = open.result;
    const get = db.transaction('FILE_DATA').objectStore('FILE_DATA').get('/scores/${name}');
    get.onerror = () => { db.close(); done(null); };
    get.onsuccess = () => { db.close(); done(get.result ? Array.from(get.result.contents) : null); };
  };
})`;
const kStoredTable = storedFile('ZWERPEL.HS');
// The same for ZWERPEL.DEM, the games kept beside the table.
const kStoredGames = storedFile('ZWERPEL.DEM');

// Page expressions that put a table of six zero scores (which any score
// enters) into the kept folder, or take the table out of it, as another tab
// would have kept them: the folder read in from IndexedDB, changed, and
// written back. Each resolves true when IndexedDB has it.
const kKeepZeroTable = `new Promise((done) => FS.syncfs(true, () => {
  FS.writeFile('/scores/ZWERPEL.HS', new Uint8Array(114)); FS.syncfs(false, (error) => done(!error)); }))`;
const kRemoveTable = `new Promise((done) => FS.syncfs(true, () => {
  FS.unlink('/scores/ZWERPEL.HS'); FS.syncfs(false, (error) => done(!error)); }))`;

module.exports = { kKeepZeroTable, kRemoveTable, kCellW, kCellH, kWidth, kHeight, readPpm, forRun, sameCell, mismatches, countCells, waitForScreen,
                   canvasShot, waiter, outsideField, gameOverArea, besideName, playToNameEditor, kStoredTable,
                   kStoredGames, storedFile };
