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
  return { expected, glyphs };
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

module.exports = { kCellW, kCellH, readPpm, forRun, sameCell, mismatches, countCells };
