// Demos in the page, in headless Chromium on real time: a game played in
// the page is shared as a link and replays natively to the same score; the
// link opened in a fresh profile plays the same frames as the native replay
// (the players' digests); a game recorded in the terminal (a stored demo)
// plays in the page to the native frames; the controls on the page; a
// broken link shows one line.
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
  let link = null, pageDemo = null;
  try {
    await check('a game played in the page, broken off, is offered as a link', async () => {
      const browser = await cdp.launch(800, 600);
      try {
        const page = await cdp.openPage(browser, false);
        await page.send('Page.navigate', { url: base });
        await shows(page, 'Druk op de spatiebalk', 15000);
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
