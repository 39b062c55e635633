// Figures for the browser build: download sizes, page load to the first
// frame (from the network, and from the service worker's cache), and
// Chromium's CPU while the page animates the title and the menu, runs a game
// and waits on a still screen, each less an empty page's in the same run and
// split by kind of process (renderer, GPU/compositor, audio service,
// browser, other); then the same on an emulated phone (390 x 844 and 844 x
// 390 CSS px at 3 device pixels each, touch), played by taps. Given the
// site of an earlier page and the tree it was built from (bench/
// previous_site.sh), the first frame and the bytes of a first visit are
// measured for both pages in the same run, each served by its own tree's
// server.
//
//   node bench/web_bench.js SITE_DIR [PREVIOUS_SITE_DIR PREVIOUS_TREE]
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const cdp = require('../drive/cdp.js');
const { serve } = require('../scripts/serve-web.js');

const [site, previousSite, previousTree] = process.argv.slice(2);
const kWindowS = 10;
const kLoads = 7;
// Loads of each page for the comparison of the two, taken in turns.
const kComparedLoads = 15;
const kTicksPerSecond = 100;  // USER_HZ of /proc/PID/stat

const kReferencePage = `<canvas id=c width=720 height=400></canvas><script>
const context = c.getContext('2d', { alpha: false });
const image = context.createImageData(720, 400);
let n = 0;
setInterval(() => {
  for (let k = 0; k < 5; ++k) {
    image.data.fill(++n & 255);
    context.putImageData(image, 0, 0, (n * 9) % 720, k * 16, 9, 16);
  }
}, 100);
</script>`;

// For scale: the same picture changes as the page makes them, on a bare
// desynchronized canvas at the game's pace (two ticks, 109.9 ms); and an
// AudioContext that runs with nothing to play, as the page's does for 2 s
// after every tone.
const kDesynchronizedPage = kReferencePage.replace("{ alpha: false }", "{ alpha: false, desynchronized: true }")
  .replace('}, 100);', '}, 2 / 18.2065 * 1000);');
const kAudioPage = '<script>const context = new AudioContext();</script>';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Which part of Chromium a process is, from its command line (Chromium
// rewrites its argv into one line, so the options are split on spaces).
function processKind(pid) {
  let line = '';
  try { line = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8'); } catch (e) { return 'other'; }
  const type = /--type=(\S+)/.exec(line);
  if (!type) return 'browser';
  if (type[1] === 'renderer') return 'renderer';
  if (type[1] === 'gpu-process') return 'GPU';
  if (/--utility-sub-type=audio\./.test(line)) return 'audio';
  return 'other';
}

// CPU ticks used so far by `pid` and every process below it, by process.
function treeTicks(pid) {
  const parents = new Map();
  const ticks = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(+entry, +fields[1]);
      ticks.set(+entry, +fields[11] + +fields[12]);
    } catch (e) { /* the process ended meanwhile */ }
  }
  const tree = new Map();
  for (const [p, t] of ticks) {
    let q = p;
    while (q > 1 && q !== pid) q = parents.get(q) || 0;
    if (q === pid) tree.set(p, t);
  }
  return tree;
}

// Chromium's CPU over the next window, in per cent of one core, in all and
// by kind of process. A process that ends meanwhile (a renderer left behind
// by a navigation) drops out; one that starts counts from zero.
async function cpuPercent(pid) {
  const before = treeTicks(pid);
  const start = process.hrtime.bigint();
  await sleep(kWindowS * 1000);
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  const percent = (ticks) => (ticks / kTicksPerSecond / seconds) * 100;
  let used = 0;
  const kinds = new Map();
  for (const [p, t] of treeTicks(pid)) {
    const ticks = t - (before.get(p) || 0);
    used += ticks;
    const kind = processKind(p);
    kinds.set(kind, (kinds.get(kind) || 0) + ticks);
  }
  const parts = ['renderer', 'GPU', 'audio', 'browser', 'other'].map((k) => `${k} ${percent(kinds.get(k) || 0).toFixed(1)}`);
  return { value: percent(used), parts: parts.join(', ') };
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function touch(page, selector) {
  const r = JSON.parse(await cdp.evaluate(page, `JSON.stringify(document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect())`));
  await page.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: r.left + r.width / 2, y: r.top + r.height / 2 }] });
  await page.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

// The phone rows: an empty page as the baseline, the title, a game started
// by taps on the key strip upright, and the game turned to lie. Each row is
// [what, figure, baseline] (null for the baseline itself).
async function phoneRows(page, pid, url) {
  const phone = (width, height) => page.send('Emulation.setDeviceMetricsOverride',
    { width, height, deviceScaleFactor: 3, mobile: true });
  await phone(390, 844);
  await page.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  await page.send('Page.navigate', { url: 'about:blank' });
  await sleep(2000);
  const empty = await cpuPercent(pid);
  await page.send('Page.navigate', { url });
  await cdp.poll(() => cdp.evaluate(page, `performance.getEntriesByName('zwerpel-first-frame').length > 0`).catch(() => false),
                 15000, 'the first frame');
  await sleep(1000);
  const title = await cpuPercent(pid);
  await touch(page, '#keys button[data-key=" "]');
  await sleep(1000);
  await touch(page, '#keys button[data-key="1"]');
  await sleep(3000);
  const game = await cpuPercent(pid);
  await phone(844, 390);
  await sleep(1000);
  const lying = await cpuPercent(pid);
  await page.send('Emulation.clearDeviceMetricsOverride');
  await page.send('Emulation.setTouchEmulationEnabled', { enabled: false });
  return [
    ['390x844, empty page', empty, null],
    ['390x844, title animating', title, empty.value],
    ['390x844, game running', game, empty.value],
    ['844x390, game running', lying, empty.value],
  ];
}

// Bytes the server sent (headers and bodies) while `during` ran, and how
// many answers were whole files (200) and how many "not modified" (304).
async function served(server, during) {
  const sockets = new Set();
  const statuses = { 200: 0, 304: 0 };
  const onConnection = (socket) => sockets.add(socket);
  const onRequest = (request, response) => response.on('finish', () => { statuses[response.statusCode] = (statuses[response.statusCode] || 0) + 1; });
  server.on('connection', onConnection);
  server.on('request', onRequest);
  try {
    await during();
  } finally {
    server.off('connection', onConnection);
    server.off('request', onRequest);
  }
  let bytes = 0;
  for (const socket of sockets) bytes += socket.bytesWritten;
  return { bytes, statuses };
}

// A first visit in a fresh profile, until the service worker has taken its
// copies and controls the page: the bytes it cost.
async function firstVisit(server, url) {
  const browser = await cdp.launch(800, 600);
  try {
    return await served(server, async () => {
      const page = await cdp.openPage(browser);
      await page.send('Page.navigate', { url });
      await cdp.poll(() => cdp.evaluate(page, `performance.getEntriesByName('zwerpel-first-frame').length > 0`).catch(() => false),
                     15000, 'the first frame');
      await cdp.poll(() => cdp.evaluate(page, 'navigator.serviceWorker.controller !== null').catch(() => false), 15000, 'the service worker');
      // The worker's own requests are answered by now; a moment more for
      // any the page makes after (its manifest's icons).
      await sleep(1000);
    });
  } finally {
    await browser.close();
  }
}

// Load to the first frame of `url`, past every cache (the HTTP cache off,
// past the service worker), in `page`: the time in ms.
async function firstFrame(page, url) {
  const frame = () => cdp.evaluate(page, `(() => { const m = performance.getEntriesByName('zwerpel-first-frame');
    return m.length ? m[0].startTime : 0; })()`).catch(() => 0);
  await page.send('Page.navigate', { url: 'about:blank' });
  await page.send('Page.navigate', { url });
  return cdp.poll(frame, 15000, 'the first frame');
}

const loadsNote = (loads) => `min ${Math.min(...loads).toFixed(1)}, max ${Math.max(...loads).toFixed(1)} ms of ${loads.length}`;

// The first frame and a first visit's bytes of this page and of the earlier
// one in the same run: the loads of the two in turns in one tab, so that
// neither gains from coming second; each first visit in a fresh profile.
async function againstPrevious(rows) {
  const pages = [{ name: 'this page', folder: site, serveIt: serve, loads: [] }];
  if (previousSite) {
    pages.push({ name: 'previous page', folder: previousSite, loads: [],
                 serveIt: require(path.resolve(previousTree, 'scripts/serve-web.js')).serve });
  }
  for (const one of pages) {
    const { server, port } = await one.serveIt(one.folder, 0);
    Object.assign(one, { server, url: `http://127.0.0.1:${port}/` });
  }
  const browser = await cdp.launch(800, 600);
  try {
    const page = await cdp.openPage(browser);
    await page.send('Network.enable');
    await page.send('Network.setCacheDisabled', { cacheDisabled: true });
    await page.send('Network.setBypassServiceWorker', { bypass: true });
    for (let i = 0; i < kComparedLoads; ++i)
      for (const one of i % 2 ? [...pages].reverse() : pages) one.loads.push(await firstFrame(page, one.url));
    for (const one of pages) {
      rows.push([`first frame, ${one.name} (no cache, past the worker)`, `median ${median(one.loads).toFixed(1)} ms`, loadsNote(one.loads)]);
      const visit = await firstVisit(one.server, one.url);
      const bytes = fs.readdirSync(one.folder, { recursive: true }).map((f) => path.join(one.folder, f))
        .filter((f) => fs.statSync(f).isFile()).reduce((sum, f) => sum + fs.statSync(f).size, 0);
      rows.push([`first visit, ${one.name}: bytes sent`, `${visit.bytes} B`,
                 `${visit.statuses[200]} whole files, ${visit.statuses[304] || 0} not modified; the site is ${bytes} B`]);
    }
  } finally {
    await browser.close();
    for (const one of pages) one.server.close();
  }
  if (!previousSite) rows.push(['previous page', 'not measured', 'bench/previous_site.sh did not build it (see above)']);
}

async function main() {
  const rows = [];
  for (const name of ['zwerpel.wasm', 'zwerpel.js', 'zwerpel.data', 'page.js', 'kept_scores.js', 'touch.js', 'sw.js', 'index.html', 'zwerpel.css', 'zwerpel.webmanifest']) {
    const bytes = fs.readFileSync(path.join(site, name));
    rows.push([`size ${name}`, `${bytes.length} B`, `${zlib.gzipSync(bytes, { level: 9 }).length} B gzip -9`]);
  }

  await againstPrevious(rows);
  // ZWERPEL_WEB_BENCH=previous: these rows alone.
  if (process.env.ZWERPEL_WEB_BENCH === 'previous') return print(rows);

  const { server, port } = await serve(site, 0);
  const url = `http://127.0.0.1:${port}/`;
  const browser = await cdp.launch(800, 600);
  try {
    const page = await cdp.openPage(browser);
    await page.send('Network.enable');
    await page.send('Network.setCacheDisabled', { cacheDisabled: true });
    // Past the page's service worker too: every file from the server.
    await page.send('Network.setBypassServiceWorker', { bypass: true });
    const firstFrame = () => cdp.evaluate(page, `(() => { const m = performance.getEntriesByName('zwerpel-first-frame');
      return m.length ? m[0].startTime : 0; })()`).catch(() => 0);

    const loads = [];
    for (let i = 0; i < kLoads; ++i) {
      await page.send('Page.navigate', { url: 'about:blank' });
      await page.send('Page.navigate', { url });
      loads.push(await cdp.poll(firstFrame, 15000, 'the first frame'));
    }
    rows.push(['load to first frame (navigation start, no cache)',
               `median ${median(loads).toFixed(0)} ms`, `min ${Math.min(...loads).toFixed(0)}, max ${Math.max(...loads).toFixed(0)} ms of ${kLoads}`]);
    await page.send('Network.setBypassServiceWorker', { bypass: false });
    await page.send('Page.navigate', { url });
    await cdp.poll(() => cdp.evaluate(page, 'navigator.serviceWorker.controller !== null'), 15000, 'the service worker');
    const kept = [];
    for (let i = 0; i < kLoads; ++i) {
      await page.send('Page.navigate', { url: 'about:blank' });
      await page.send('Page.navigate', { url });
      kept.push(await cdp.poll(firstFrame, 15000, 'the first frame'));
    }
    rows.push(['load to first frame (from the service worker\'s cache)',
               `median ${median(kept).toFixed(0)} ms`, `min ${Math.min(...kept).toFixed(0)}, max ${Math.max(...kept).toFixed(0)} ms of ${kLoads}`]);

    const pid = browser.child.pid;
    await page.send('Page.navigate', { url: 'about:blank' });
    await sleep(2000);
    const empty = await cpuPercent(pid);
    const baseline = empty.value;
    rows.push([`Chromium CPU, empty page (${kWindowS} s)`, `${baseline.toFixed(2)} %`, `baseline (${empty.parts})`]);

    await page.send('Page.navigate', { url });
    await cdp.poll(firstFrame, 15000, 'the first frame');
    await sleep(1000);
    const title = await cpuPercent(pid);
    await cdp.press(page, ' ');
    // The first key starts the sound; the menu sounds no tone, so after 2 s
    // the AudioContext sleeps.
    await sleep(3000);
    const menu = await cpuPercent(pid);
    await cdp.press(page, '1');
    await sleep(3000);
    const game = await cpuPercent(pid);
    await cdp.press(page, 'Escape');
    await sleep(1000);
    await cdp.press(page, '2');
    await sleep(1000);
    const still = await cpuPercent(pid);
    // For scale: what Chromium spends on any canvas that changes five cells
    // ten times a second, as the title does.
    await page.send('Page.navigate', { url: 'data:text/html,' + encodeURIComponent(kReferencePage) });
    await sleep(2000);
    const reference = await cpuPercent(pid);
    await page.send('Page.navigate', { url: 'data:text/html,' + encodeURIComponent(kDesynchronizedPage) });
    await sleep(2000);
    const desynchronized = await cpuPercent(pid);
    await page.send('Page.navigate', { url: 'data:text/html,' + encodeURIComponent(kAudioPage) });
    await sleep(2000);
    const audio = await cpuPercent(pid);
    for (const [what, { value, parts }] of [['title animating', title], ['menu twinkling after the first key', menu], ['game running', game],
                                            ['instructions waiting for a key', still],
                                            ['reference: bare canvas, 5 cells at 10 Hz', reference],
                                            ['reference: desynchronized canvas, 5 cells at 9.1 Hz', desynchronized],
                                            ['reference: a silent running AudioContext', audio]])
      rows.push([`Chromium CPU, ${what}`, `${(value - baseline).toFixed(2)} % above baseline`, `${value.toFixed(2)} % in all (${parts})`]);

    for (const [what, { value, parts }, base] of await phoneRows(page, pid, url)) {
      if (base === null) rows.push([`Chromium CPU, phone ${what}`, `${value.toFixed(2)} %`, `phone baseline (${parts})`]);
      else rows.push([`Chromium CPU, phone ${what}`, `${(value - base).toFixed(2)} % above phone baseline`, `${value.toFixed(2)} % in all (${parts})`]);
    }
  } finally {
    await browser.close();
    server.close();
  }

  print(rows);
}

function print(rows) {
  const width = Math.max(...rows.map((r) => r[0].length));
  console.log('\nBrowser build');
  for (const [what, value, note] of rows) console.log(`  ${what.padEnd(width)}  ${value.padEnd(28)} ${note}`);
}

main().catch((error) => {
  console.error('web_bench: ' + (error.stack || error));
  process.exit(1);
});
