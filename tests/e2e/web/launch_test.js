// The browser clients' start of Chromium (DevTools) and Firefox (BiDi),
// when the browser cannot start or cannot be reached: the failure names the
// program and repeats what it said on its standard error (a sandbox it
// cannot use, a missing library), rather than a bare "read ECONNRESET". Fake browsers, chosen as the tests choose a
// browser (ZWERPEL_CHROMIUM, ZWERPEL_FIREFOX), stand in for the broken ones.
//
//   node tests/e2e/web/launch_test.js
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zwerpel-launch-'));
let passed = 0, failed = 0;

function fake(name, body) {
  const file = path.join(work, name);
  fs.writeFileSync(file, '#!/bin/sh\n' + body + '\n', { mode: 0o755 });
  return file;
}

// Each case: the client (drive/cdp.js for Chromium, drive/bidi.js for
// Firefox), the fake browser, and what the failure must say.
const kCases = [
  ['a browser that ends at once with its reason', 'cdp',
   fake('no-sandbox', 'echo "[1:1:FATAL:zygote_host_impl_linux.cc(127)] No usable sandbox!" >&2; exit 1'),
   [/No usable sandbox!/, /status 1/]],
  ['a browser that closes its pipes and ends later', 'cdp',
   fake('closes-pipes', 'exec 3>&- 4>&-; echo "cannot open display" >&2; sleep 1; exit 3'),
   [/cannot open display/, /status 3/]],
  ['a browser killed by a signal', 'cdp',
   fake('killed', 'echo "about to crash" >&2; kill -SEGV $$'),
   [/about to crash/, /signal SIGSEGV/]],
  ['a browser program that is not there', 'cdp',
   path.join(work, 'no-such-chromium'),
   [/no-such-chromium cannot be started/, /ENOENT/]],
  ['Firefox that ends before it listens, with its reason', 'bidi',
   fake('firefox-gone', 'echo "Error: no DISPLAY environment variable specified" >&2; exit 1'),
   [/no DISPLAY environment variable/, /status 1/]],
  ['Firefox that says where it listens, where nothing does', 'bidi',
   fake('firefox-lies', 'echo "WebDriver BiDi listening on ws://127.0.0.1:9" >&2; exec sleep 30'),
   [/ECONNREFUSED|refused/]],
  ['a Firefox program that is not there', 'bidi',
   path.join(work, 'no-such-firefox'),
   [/no-such-firefox cannot be started/, /ENOENT/]],
];

// Runs the client's launch in a process of its own (each client reads its
// browser's path once, at load) and returns what it printed.
function launchWith(client, browser) {
  const script = `require(${JSON.stringify(path.join(__dirname, '..', '..', '..', 'drive', client + '.js'))}).launch(100, 100)
    .then((b) => b.close().then(() => { console.log('STARTED'); process.exit(0); }),
          (e) => { console.log('FAILED ' + e.message); process.exit(0); });`;
  return execFileSync(process.execPath, ['-e', script], {
    env: Object.assign({}, process.env, { ZWERPEL_CHROMIUM: browser, ZWERPEL_FIREFOX: browser }), encoding: 'utf8', timeout: 60000,
  });
}

for (const [what, client, browser, wanted] of kCases) {
  let said = '';
  try {
    said = launchWith(client, browser);
  } catch (error) {
    said = 'the client itself failed: ' + (error.stdout || '') + (error.stderr || error.message);
  }
  const missing = wanted.filter((pattern) => !pattern.test(said));
  if (said.startsWith('FAILED ') && missing.length === 0) {
    ++passed;
    console.log('  ok    ' + what);
  } else {
    ++failed;
    console.log(`  FAIL  ${what}: missing ${missing.join(' ')} in: ${said.trim()}`);
  }
}

fs.rmSync(work, { recursive: true, force: true });
console.log(`launch: ${passed} passed, ${failed} failed`);
process.exit(failed === 0 && passed > 0 ? 0 : 1);
