// Two tabs of one browser profile, as a player who keeps the game open
// twice: both play a game to the name editor against the same kept table,
// A saves, then B saves, and the kept table (IndexedDB) holds both names;
// each tab's choice 3 then shows that stored table. A tab that finds the
// table locked by another for too long shows the file-error box.
//
//   node tabs_e2e.js SITE_DIR EXPECTED_SCREEN FONT SHIPPED_TABLE [SUITE]
//
// SUITE is one suite's name (saving, locked), run alone in a browser of its
// own; without it, both in that order.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const cdp = require('../../../drive/cdp.js');
const { checks } = require('../../../drive/report.js');
const screens = require('./screens.js');
const { serve } = require('../../../scripts/serve-web.js');

const [site, tool, font, shipped, chosen] = process.argv.slice(2);
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zwerpel-web-tabs-'));
const keep = process.env.ZWERPEL_E2E_KEEP || work;
// Each check builds on the state the one before left: after a failure the
// rest are skipped.
const { check, summary } = checks({ chained: true });
const { expected, common } = screens.forRun(tool, font, work);
const waitFor = screens.waiter(screens.canvasShot, keep, []);

// The table as IndexedDB keeps it, or null when it is not there.
function keptBytes(page) {
  return cdp.evaluate(page, screens.kStoredTable).then((bytes) => (bytes ? Buffer.from(bytes) : null));
}

// ZWERPEL.DEM as IndexedDB keeps it, written to a file for the renderer;
// undefined when it is not there.
async function keptGamesFile(page, name) {
  const bytes = await cdp.evaluate(page, screens.kStoredGames);
  if (!bytes) return undefined;
  const file = path.join(work, name);
  fs.writeFileSync(file, Buffer.from(bytes));
  return file;
}

// The six entries of a table's bytes, as "NAME=SCORE".
function entries(bytes) {
  const list = [];
  for (let rank = 0; rank < 6; ++rank) {
    const record = bytes.subarray(rank * 19, rank * 19 + 19);
    list.push(record.toString('latin1', 0, 15).replace(/[\0 ]+$/, '') + '=' + record.readInt32LE(15));
  }
  return list;
}

// Both tabs A and B play a game to the name editor; A saves, then B.
async function saving(run) {
  const typeName = async (page, name) => {
    await page.send('Emulation.setVirtualTimePolicy', { policy: 'advance' });
    for (const key of [...name, 'Enter']) await cdp.press(page, key);
  };
  await check('both tabs play a game of their own to the name editor', async () => {
    for (const page of [run.a, run.b]) {
      await cdp.press(page, '1');
      await waitFor(page, run.want.game, 10000, screens.outsideField);
      const rowKeys = '1234567890-';
      const early = await screens.playToNameEditor(page, {
        grab: screens.canvasShot, waitFor, gameOver: run.want.gameOver, editor: run.want.editor,
        rowKey: (n) => cdp.press(page, rowKeys[n % rowKeys.length]), answer: () => cdp.press(page, ' ') });
      if (early) {
        // A row key may already stand in the name: End, then Backspace over all 15.
        await cdp.press(page, 'End');
        for (let i = 0; i < 15; ++i) await cdp.press(page, 'Backspace');
      }
      // The tab stands still while the other plays.
      await page.send('Emulation.setVirtualTimePolicy', { policy: 'pause' });
    }
  });
  let kept = null;
  await check('A saves, then B saves, and the kept table holds both names', async () => {
    await typeName(run.a, 'AAA');
    await cdp.poll(async () => { const bytes = await keptBytes(run.a); return bytes && entries(bytes).some((e) => e.startsWith('AAA=')); },
                   10000, 'AAA kept');
    await typeName(run.b, 'BBB');
    let last = null;
    try {
      kept = await cdp.poll(async () => {
        last = await keptBytes(run.b);
        const list = last ? entries(last) : [];
        return list.some((e) => e.startsWith('BBB=')) && list.some((e) => e.startsWith('AAA=')) ? last : null;
      }, 10000, 'AAA and BBB kept');
    } catch (error) {
      throw new Error(error.message + '; kept: ' + (last ? entries(last).join(', ') : 'nothing'));
    }
    const list = entries(kept);
    const named = list.filter((e) => /^(AAA|BBB)=[1-9]/.test(e));
    if (named.length !== 2 || list.filter((e) => e === '=0').length !== 4) throw new Error('kept: ' + list.join(', '));
  });
  await check('each tab\'s choice 3 shows the stored table, with both names', async () => {
    const keptFile = path.join(work, 'kept.hs');
    fs.writeFileSync(keptFile, kept);
    run.keptScores = expected('kept-scores', keptFile, 7, 12, ['space@2', '3@5'], await keptGamesFile(run.a, 'kept.dem'));
    for (const page of [run.a, run.b]) {
      // The table the save showed, then the menu.
      await cdp.press(page, ' ');
      await waitFor(page, run.want.menu, 10000);
      await cdp.press(page, '3');
      await waitFor(page, run.keptScores, 10000);
    }
  });
}

// The table as kept now, as the renderer shows it.
async function keptScoresNow(run) {
  const keptFile = path.join(work, 'kept-now.hs');
  fs.writeFileSync(keptFile, (await keptBytes(run.a)) || fs.readFileSync(shipped));
  return expected('kept-now', keptFile, 7, 12, ['space@2', '3@5'], await keptGamesFile(run.a, 'kept-now.dem'));
}

// A tab that finds the table locked by another.
async function locked(run) {
  await check('while another tab holds the table\'s lock, choice 3 waits two seconds, then shows the file-error box; then the table', async () => {
    // A fresh tab, on the real clock (a virtual one runs the wait's timer
    // ahead at once); tab A holds the lock as a tab in its save would.
    const c = await run.openAtMenu(true);
    await cdp.evaluate(run.a, `new Promise((held) => navigator.locks.request('zwerpel-high-scores', () => {
      held(true); return new Promise((letGo) => { window.letGoOfScores = letGo; }); }))`);
    const asked = Date.now();
    await cdp.press(c, '3');
    // The box as a missing table shows it, but for its line of text.
    await waitFor(c, run.want.refused, 10000, (r) => r !== 16);
    const waited = Date.now() - asked;
    if (waited < 1900) throw new Error(`the box came after ${waited} ms, without waiting for the lock`);
    await cdp.evaluate(run.a, 'window.letGoOfScores(); true');
    await cdp.press(c, ' ');
    await waitFor(c, run.want.menu, 10000);
    await cdp.press(c, '3');
    await waitFor(c, run.keptScores || (await keptScoresNow(run)), 10000);
  });
}

const kSuites = { saving, locked };

async function main(suites) {
  const want = Object.assign(common(shipped), { refused: expected('file-error', '-', -1, 100000, ['space@2', '3@5']) });
  const { server, port } = await serve(site, 0);
  const url = `http://127.0.0.1:${port}/`;
  const browser = await cdp.launch(800, 600);
  try {
    const run = { want };
    run.openAtMenu = async (newTab) => {
      const page = await cdp.openPage(browser, newTab);
      await page.send('Page.navigate', { url });
      await waitFor(page, want.title, 15000);
      await cdp.press(page, ' ');
      await waitFor(page, want.menu, 10000);
      return page;
    };
    run.a = await run.openAtMenu(false);
    // A table of six zero scores, kept before the second tab loads, so that
    // both tabs start from it and any score gets in.
    await cdp.evaluate(run.a, screens.kKeepZeroTable);
    run.b = await run.openAtMenu(true);
    for (const [name, suite] of suites) {
      console.log('tabs: ' + name);
      await suite(run);
    }
  } finally {
    await browser.close();
    server.close();
  }
}

const suites = Object.entries(kSuites).filter(([name]) => !chosen || name === chosen);
if (suites.length === 0) {
  console.log(`web tabs e2e: no suite ${chosen} (${Object.keys(kSuites).join(', ')})`);
  process.exit(2);
}
main(suites).then(() => {
  const passed = summary('web tabs e2e');
  fs.rmSync(work, { recursive: true, force: true });
  process.exit(passed ? 0 : 1);
}, (error) => {
  console.log('web tabs e2e: ' + (error.stack || error));
  process.exit(1);
});
