// What a page shows, for browser tests that steer more than one tab: the
// expected pictures from expected_screen, the canvas read back at scale 1,
// the comparison of the two, and a game played to its name editor on the
// browser's virtual clock.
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

// The renderer's picture of a scripted run (expected_screen TOOL with FONT),
// with the mask of cells that depend neither on the moment nor on chance.
function expected(tool, font, work, name, table, from, to, keys) {
  const out = path.join(work, name);
  execFileSync(tool, [font, table, out, String(from), String(to), ...keys]);
  const mask = fs.readFileSync(out + '.mask', 'utf8').trim().split('\n');
  return { name, picture: readPpm(out + '.ppm'), blinkOff: readPpm(out + '.off.ppm'), mask };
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

// The canvas, when the page shows it at scale 1 (a window this suite opens
// is too small for more), else null.
async function canvasShot(page) {
  const rect = await cdp.evaluate(page, `(() => { const canvas = document.getElementById('screen');
    return canvas && JSON.stringify(canvas.getBoundingClientRect()); })()`).catch(() => null);
  if (!rect) return null;
  const { x, y, width, height } = JSON.parse(rect);
  if (width !== kWidth || height !== kHeight) return null;
  return cdp.screenshot(page, { x, y, w: width, h: height });
}

// Waits until the canvas shows `want` in every compared cell of `area`;
// a failure keeps the last screenshot in `keep` and names it.
async function waitFor(page, want, ms, keep, area) {
  let bad = [];
  let shot = null;
  const deadline = Date.now() + ms * cdp.kPatience;
  for (;;) {
    shot = (await canvasShot(page)) || shot;
    bad = shot ? mismatches(shot, want, area) : ['no picture at scale 1'];
    if (bad.length === 0) return shot;
    if (Date.now() > deadline) break;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  const file = path.join(keep, 'failed-' + want.name + '.png');
  if (shot) fs.writeFileSync(file, shot.png);
  throw new Error(`${want.name}: ${bad.length} cells differ (first: ${bad.slice(0, 8).join(' ')}); screenshot ${file}`);
}

// The frame and status line of a game, and the game-over message.
const outsideField = (r, c) => r <= 4 || r >= 18 || c <= 10 || c >= 68;
const gameOverArea = (r, c) => outsideField(r, c) || (r === 12 && c >= 29 && c <= 49);
// Rank 1 of a table of zero scores, where the name is typed.
const besideName = (r) => r !== 14;

// Plays the game that `page` has just started to its end on the page's
// virtual clock, in steps of 5 s with a row key every 20 s (a snake can run
// a loop for ever), and goes on to the name editor of rank 1, emptied. The
// virtual clock is paused again at the end, so that the tab stands still
// while another plays. `gameOver` and `editor` are the expected screens of a
// table of zero scores.
async function playToNameEditor(page, gameOver, editor, keep) {
  const rowKeys = '1234567890-';
  let over = false, editing = false;
  for (let step = 0; step < 600 && !over && !editing; ++step) {
    if (step % 4 === 3) await cdp.press(page, rowKeys[(step >> 2) % rowKeys.length]);
    const expired = page.events.length;
    await page.send('Emulation.setVirtualTimePolicy', { policy: 'advance', budget: 5000 });
    await cdp.poll(() => page.events.slice(expired).some((e) => e.method === 'Emulation.virtualTimeBudgetExpired'),
                   30000, 'the next 5 s of the game');
    const shot = await canvasShot(page);
    over = shot !== null && mismatches(shot, gameOver, gameOverArea).length === 0;
    editing = !over && shot !== null && mismatches(shot, editor, besideName).length === 0;
  }
  await page.send('Emulation.setVirtualTimePolicy', { policy: 'advance' });
  if (editing) {
    // A row key may already stand in the name: End, then Backspace over all 15.
    await cdp.press(page, 'End');
    for (let i = 0; i < 15; ++i) await cdp.press(page, 'Backspace');
  } else {
    await waitFor(page, gameOver, 10000, keep, gameOverArea);
    await cdp.press(page, ' ');
    await waitFor(page, editor, 10000, keep);
  }
  await page.send('Emulation.setVirtualTimePolicy', { policy: 'pause' });
}

module.exports = { expected, mismatches, canvasShot, waitFor, playToNameEditor, outsideField };
