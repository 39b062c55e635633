// What the browser tests compare the page's picture with: the renderer's
// pictures of the program's screens under the headless platform
// (expected_screen), and cell-by-cell comparison of a picture at scale 1
// ({ width, height, rgb } with three bytes a pixel) against them.
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');

const kCellW = 9, kCellH = 16;

function readPpm(file) {
  const bytes = fs.readFileSync(file);
  const header = bytes.toString('latin1', 0, 20).match(/^P6\n(\d+) (\d+)\n255\n/);
  return { width: +header[1], height: +header[2], rgb: bytes.subarray(header[0].length) };
}

// The makers of expected screens for one run: `tool` is expected_screen,
// `font` the PSF font, `work` the run's folder for the pictures.
function forRun(tool, font, work) {
  // What the page must show: the renderer's picture and the cells to compare.
  function expected(name, table, from, to, keys) {
    const out = path.join(work, name);
    execFileSync(tool, [font, table, out, String(from), String(to), ...keys]);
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

// A page expression for the bytes of ZWERPEL.HS as IndexedDB holds them
// (where the next tab reads them), or null.
const kStoredTable = `new Promise((done) => {
  const open = indexedDB.open('/scores');
  open.onerror = () => done(null);
  open.onsuccess = () => {
    const db = open.result;
    const get = db.transaction('FILE_DATA').objectStore('FILE_DATA').get('/scores/ZWERPEL.HS');
    get.onerror = () => { db.close(); done(null); };
    get.onsuccess = () => { db.close(); done(get.result ? Array.from(get.result.contents) : null); };
  };
})`;

// The checks of one run: `check(what, body)` runs body and prints ok, or
// FAIL with the reason; `tally` counts them.
function checks() {
  const tally = { passed: 0, failed: 0 };
  async function check(what, body) {
    try {
      await body();
      ++tally.passed;
      console.log('  ok    ' + what);
    } catch (error) {
      ++tally.failed;
      console.log('  FAIL  ' + what + ': ' + error.message);
    }
  }
  return { check, tally };
}

module.exports = { checks, kCellW, kCellH, readPpm, forRun, sameCell, mismatches, countCells, waitForScreen, kStoredTable };
