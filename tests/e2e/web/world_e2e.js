// The world table in the page, in headless Chromium against zwerpel-server
// (SQLite in a per-run folder): a game played out, the question after it
// answered yes, the score in the server's table and in the page's world
// table, its game watched back to that score; a game sent without a network
// waits and goes at the next visit; a page from a plain static host shows
// nothing of a world table. With ZWERPEL_SHOTS=DIR the world table's
// picture is written there as world-table.png.
//
//   node world_e2e.js SITE_DIR ZWERPEL_SERVER
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const http = require('http');
const { spawn } = require('child_process');
const cdp = require('../../../drive/cdp.js');
const { checks } = require('../../../drive/report.js');
const { serve } = require('../../../scripts/serve-web.js');

const [site, serverProgram] = process.argv.slice(2);
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zwerpel-web-world-'));
const { check, summary } = checks({ chained: true });

const screenText = (page) => cdp.evaluate(page, "document.getElementById('screen-text').textContent");
const shows = (page, text, ms) => cdp.poll(async () => (await screenText(page)).includes(text), ms, text);
const worldText = (page) => cdp.evaluate(page, "document.getElementById('world-text').textContent");

function startServer() {
  const child = spawn(serverProgram, ['--port', '0', '--db', path.join(work, 'scores.sqlite'), site],
                      { stdio: ['ignore', 'pipe', 'pipe'], env: { ...process.env, XDG_STATE_HOME: work } });
  let out = '', err = '';
  child.stderr.on('data', (chunk) => { err += chunk; });
  return new Promise((resolve, reject) => {
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const m = out.match(/http:\/\/127\.0\.0\.1:(\d+)\//);
      if (m) resolve({ child, port: Number(m[1]) });
    });
    child.on('exit', (code) => reject(new Error(`the server ended (${code}): ${err}`)));
  });
}

function getJson(port, url) {
  return new Promise((resolve, reject) => {
    http.get({ host: '127.0.0.1', port, path: url }, (answer) => {
      let body = '';
      answer.on('data', (chunk) => { body += chunk; });
      answer.on('end', () => { try { resolve(JSON.parse(body)); } catch (error) { reject(error); } });
    }).on('error', reject);
  });
}

// Opens `url` in a new tab of `browser` and waits for the title and for the
// page's look for a server.
async function openAt(browser, url) {
  const page = await cdp.openPage(browser, true);
  await page.send('Page.navigate', { url });
  await shows(page, 'Druk op de spatiebalk', 15000);
  await cdp.poll(() => cdp.evaluate(page, 'ZW.world && ZW.world.checked'), 10000, 'the look for a server');
  return page;
}

// From the title, a game played out on the virtual clock (a row key now and
// then, as a player would) until the program says it has ended; returns the
// score the question names.
async function playOut(page) {
  await cdp.press(page, ' ');
  await shows(page, 'HOOFDMENU', 10000);
  await cdp.press(page, '1');
  await shows(page, 'Beurt', 10000);
  const rowKeys = '1234567890-';
  let ended = false;
  for (let step = 0; step < 2400 && !ended; ++step) {
    if (step % 4 === 3) await cdp.press(page, rowKeys[(step >> 2) % rowKeys.length]);
    await cdp.advanceVirtualTime(page, 5000);
    ended = await cdp.evaluate(page, "!document.getElementById('share').hidden");
  }
  await page.send('Emulation.setVirtualTimePolicy', { policy: 'advance' });
  const question = await cdp.poll(() => cdp.evaluate(page,
    "document.getElementById('world-ask') && document.getElementById('world-ask').textContent"), 5000, 'the question');
  const m = question.match(/Je score van (\d+) naar de wereldtabel sturen\?/);
  if (!m) throw new Error('the question: ' + question);
  if (process.env.ZWERPEL_SHOTS) {
    const shot = await cdp.screenshot(page, { x: 0, y: 0, w: 800, h: 640 });
    fs.writeFileSync(path.join(process.env.ZWERPEL_SHOTS, 'world-question.png'), shot.png);
  }
  return Number(m[1]);
}

// Answers the question yes under `name`.
function sayYes(page, name) {
  return cdp.evaluate(page, `(() => { document.getElementById('world-name').value = ${JSON.stringify(name)};
    document.getElementById('world-yes').click(); return true; })()`);
}

const pendingCount = (page) => cdp.evaluate(page, "JSON.parse(localStorage.getItem('zwerpel-world-pending') || '[]').length");

async function main() {
  const server = await startServer();
  const base = `http://127.0.0.1:${server.port}/`;
  const browser = await cdp.launch(800, 640);
  let score = 0;
  try {
    await check('a game played out is asked about once, and the yes puts it in the server\'s table', async () => {
      const page = await openAt(browser, base);
      if (await cdp.evaluate(page, "document.getElementById('world').hidden")) throw new Error('no world-table button');
      score = await playOut(page);
      await sayYes(page, 'Wereld Één');
      await cdp.poll(() => cdp.evaluate(page, "document.getElementById('world-line').textContent === " +
                                         "'Je score staat op plaats 1 van de wereldtabel.'"), 60000, 'the rank line');
      if ((await pendingCount(page)) !== 0) throw new Error('the score still waits');
      if (await cdp.evaluate(page, "document.getElementById('world-ask') !== null")) throw new Error('asked again');
      const table = await getJson(server.port, '/api/scores');
      if (table.length !== 1 || table[0].name !== 'Wereld Één' || table[0].score !== score)
        throw new Error('the server holds ' + JSON.stringify(table) + ', the game ended with ' + score);
      await page.close();
    });
    await check('the world table shows the entry in the program\'s cells, and its game plays back to its score', async () => {
      const page = await openAt(browser, base);
      await cdp.evaluate(page, "document.getElementById('world').click(), true");
      const wanted = new RegExp(`^ +1\\.  Wereld Één +${score}   \\d\\d-\\d\\d-\\d{4}$`, 'm');
      await cdp.poll(async () => wanted.test(await worldText(page)), 10000, 'the entry in the world table');
      const text = await worldText(page);
      if (!text.includes('WERELDTABEL')) throw new Error('no heading: ' + text);
      // The picture is the font's: the heading's cells are not blank.
      if (process.env.ZWERPEL_SHOTS) {
        const shot = await cdp.screenshot(page, { x: 0, y: 0, w: 800, h: 640 });
        fs.writeFileSync(path.join(process.env.ZWERPEL_SHOTS, 'world-table.png'), shot.png);
      }
      const lit = await cdp.evaluate(page, `(() => {
        const c = document.getElementById('world-screen'), d = c.getContext('2d').getImageData(0, 16, 720, 16).data;
        let n = 0; for (let i = 0; i < d.length; i += 4) if (d[i] === 255 && d[i + 1] === 255 && d[i + 2] === 255) ++n;
        return n; })()`);
      if (lit < 50) throw new Error('the heading row has ' + lit + ' white pixels');
      // The game's keys are the table's meanwhile: Esc closes it and the title stays.
      await cdp.press(page, 'Escape');
      await cdp.poll(() => cdp.evaluate(page, "document.getElementById('world-screen').hidden"), 5000, 'the table closed');
      await shows(page, 'Druk op de spatiebalk', 5000);
      await cdp.evaluate(page, "document.getElementById('world').click(), true");
      await cdp.poll(async () => wanted.test(await worldText(page)), 10000, 'the entry again');
      const before = page.events.length;
      await cdp.press(page, 'Enter', { unload: true });
      await cdp.poll(() => page.events.slice(before).some((e) => e.method === 'Page.loadEventFired'), 15000, 'the replay\'s page');
      await shows(page, 'HERHALING', 15000);
      for (let i = 0; i < 4; ++i) await cdp.press(page, '+');
      const result = await cdp.poll(() => cdp.evaluate(page, 'ZW.replayResult || null'), 180000, 'the end of the replay');
      if (!result.startsWith(`finished ${score} `)) throw new Error('the replay: ' + result);
      await page.close();
    });
    await check('a yes without a network waits, and is sent at the next visit', async () => {
      const page = await openAt(browser, base);
      await page.send('Network.enable');
      await page.send('Network.emulateNetworkConditions', { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
      const second = await playOut(page);
      await sayYes(page, 'Zonder net');
      await cdp.poll(async () => (await pendingCount(page)) === 1 && (await cdp.evaluate(page,
        "document.getElementById('world-line').textContent.startsWith('Je score wacht')")), 10000, 'the score waiting');
      if ((await getJson(server.port, '/api/scores')).length !== 1) throw new Error('sent without a network');
      await page.close();
      const next = await openAt(browser, base);
      await cdp.poll(async () => (await pendingCount(next)) === 0, 60000, 'the waiting score sent');
      const table = await getJson(server.port, '/api/scores');
      if (!table.some((e) => e.name === 'Zonder net' && e.score === second)) throw new Error('the server holds ' + JSON.stringify(table));
      await next.close();
    });
    await check('a waiting score the server refuses is dropped with the server\'s line', async () => {
      const page = await openAt(browser, base);
      // A damaged demo (a bare header with a wrong length) stands in for any refusal.
      await cdp.evaluate(page, `localStorage.setItem('zwerpel-world-pending',
        JSON.stringify([{ name: 'Vals', demo: btoa('ZWDM' + '\\x01' + '\\0'.repeat(20)) }])), true`);
      await page.close();
      const next = await openAt(browser, base);
      await cdp.poll(async () => (await pendingCount(next)) === 0, 60000, 'the refused score dropped');
      const shown = await cdp.evaluate(next, "document.getElementById('world-line').textContent");
      if (!/^De wereldtabel nam je score niet aan: \S/.test(shown)) throw new Error('the line: ' + shown);
      if (process.env.ZWERPEL_SHOTS) console.log('  the refusal: ' + shown);
      if ((await getJson(server.port, '/api/scores')).some((e) => e.name === 'Vals')) throw new Error('stored');
      await next.close();
    });
  } finally {
    await browser.close();
    server.child.kill();
  }
  const statics = await serve(site, 0);
  try {
    await check('a page from a static host shows nothing of a world table', async () => {
      const other = await cdp.launch(800, 640);
      try {
        const page = await openAt(other, `http://127.0.0.1:${statics.port}/`);
        const shown = await cdp.evaluate(page, `(() => {
          const bar = document.getElementById('world-bar');
          return [document.getElementById('world').hidden, bar.offsetHeight, ZW.world.present].join(); })()`);
        if (shown !== 'true,0,false') throw new Error('button hidden, bar height, present: ' + shown);
      } finally {
        await other.close();
      }
    });
  } finally {
    statics.server.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
  process.exit(summary('world_e2e') ? 0 : 1);
}

main().catch((error) => {
  console.log('world_e2e: ' + error.stack);
  process.exit(1);
});
