// The page on an emulated phone, for the touch test: the canvas's own
// pixels (the page shows them at a scale that is no whole number), taps on
// the picture's cells and on the key strip, and the page's geometry.
'use strict';
const fs = require('fs');
const path = require('path');
const cdp = require('../../../drive/cdp.js');
const { kCellW, kCellH } = require('./screens.js');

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

// A screenshot of the whole page, written to `folder`.
async function saveScreenshot(page, folder, name) {
  const { data } = await page.send('Page.captureScreenshot', { format: 'png' });
  const file = path.join(folder, name + '.png');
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

module.exports = { picture, saveScreenshot, touch, tapCell, tapKey, layout, checkLayout };
