// scripts/serve-web.js as make serve-web starts it, met with requests a
// browser would never send: each gets its 4xx answer and the server goes on
// serving; nothing outside the site is read; the site's files go out with
// their types.
//
//   node tests/scripts/serve_web_test.js [ZWERPEL_SERVER]
//
// Given the path of zwerpel-server, the same requests go to it instead, as
// make serve-web starts it.
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');

const kServer = path.join(__dirname, '..', '..', 'scripts', 'serve-web.js');
const kProgram = process.argv[2] || null;
const kPatience = Number(process.env.E2E_PATIENCE || 4);
let passed = 0, failed = 0;

// A site folder, and a secret beside it that no request may reach.
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zwerpel-serve-'));
const site = path.join(work, 'site');
const kSecret = 'SECRET-OUTSIDE-THE-SITE';
fs.mkdirSync(path.join(site, 'sub'), { recursive: true });
fs.writeFileSync(path.join(work, 'secret.txt'), kSecret);
const kFiles = {
  'index.html': 'text/html; charset=utf-8',
  'page.js': 'text/javascript; charset=utf-8',
  'sw.js': 'text/javascript; charset=utf-8',
  'zwerpel.css': 'text/css; charset=utf-8',
  'zwerpel.webmanifest': 'application/manifest+json',
  'zwerpel.wasm': 'application/wasm',
  'zwerpel.data': 'application/octet-stream',
  'icon-192.png': 'image/png',
  'icon.svg': 'image/svg+xml',
};
for (const name of Object.keys(kFiles)) fs.writeFileSync(path.join(site, name), 'file ' + name);
fs.writeFileSync(path.join(site, 'sub', 'index.html'), 'file sub');

// One request exactly as written (no client tidies the target), answered
// with { status, headers, body }, or null when the connection failed.
function raw(port, requestText) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1');
    const chunks = [];
    const timer = setTimeout(() => socket.destroy(), 10000 * kPatience);
    socket.on('connect', () => socket.write(requestText));
    socket.on('data', (chunk) => chunks.push(chunk));
    socket.on('error', () => {});
    socket.on('close', () => {
      clearTimeout(timer);
      const text = Buffer.concat(chunks).toString('latin1');
      const m = text.match(/^HTTP\/1\.[01] (\d{3})/);
      if (!m) return resolve(null);
      const [head, ...rest] = text.split('\r\n\r\n');
      const headers = {};
      for (const line of head.split('\r\n').slice(1)) {
        const at = line.indexOf(':');
        headers[line.slice(0, at).toLowerCase()] = line.slice(at + 1).trim();
      }
      resolve({ status: Number(m[1]), headers, body: rest.join('\r\n\r\n') });
    });
  });
}

const get = (port, target, method = 'GET') =>
  raw(port, `${method} ${target} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n`);

async function check(what, body) {
  try {
    await body();
    ++passed;
    console.log('  ok    ' + what);
  } catch (error) {
    ++failed;
    console.log('  FAIL  ' + what + ': ' + error.message);
  }
}

function start() {
  const child = kProgram
    ? spawn(kProgram, ['--port', '0', '--db', path.join(work, 'scores.sqlite'), site], { stdio: ['ignore', 'pipe', 'pipe'] })
    : spawn(process.execPath, [kServer, site, '0'], { stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '', err = '';
  child.stderr.on('data', (chunk) => { err += chunk; });
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('no address printed: ' + out + err)), 10000 * kPatience);
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const m = out.match(/http:\/\/127\.0\.0\.1:(\d+)\//);
      if (m) { clearTimeout(timer); resolve({ child, port: Number(m[1]), log: () => err }); }
    });
    child.on('exit', (code) => { clearTimeout(timer); reject(new Error(`the server ended (${code}): ${err}`)); });
  });
}

async function main() {
  const server = await start();
  let ended = null;
  server.child.on('exit', (code, signal) => { ended = `status ${code} signal ${signal}: ${server.log()}`; });
  const alive = async () => {
    const home = await get(server.port, '/');
    if (ended || !home || home.status !== 200 || home.body !== 'file index.html')
      throw new Error('the server no longer serves' + (ended ? ' (it ended with ' + ended + ')' : ''));
  };
  try {
    // Target, and the answers allowed: none may be 200, none may show the secret.
    const bad = [
      ['//', [400, 404]],
      ['/%', [400]],
      ['/%zz', [400]],
      ['/%E0%A4%A', [400]],
      ['/../secret.txt', [400, 404]],
      ['/../../../../etc/passwd', [400, 404]],
      ['/%2e%2e/secret.txt', [400, 404]],
      ['/%2E%2E%2Fsecret.txt', [400, 404]],
      ['/sub/..%2f..%2fsecret.txt', [400, 404]],
      ['/..%5csecret.txt', [400, 404]],
      ['/sub/%2e%2e/%2e%2e/secret.txt', [400, 404]],
      ['/index.html%00.png', [400, 404]],
      ['/%00', [400, 404]],
      ['*', [400, 404]],
      ['http://127.0.0.1/../secret.txt', [400, 404]],
      ['/nothing-here', [404]],
    ];
    await check('every malformed, outside or unknown target gets its 4xx, and the server serves on', async () => {
      const wrong = [];
      for (const [target, allowed] of bad) {
        const reply = await get(server.port, target);
        if (!reply || !allowed.includes(reply.status) || reply.body.includes(kSecret))
          wrong.push(`${target} -> ${reply ? reply.status + ' ' + JSON.stringify(reply.body.slice(0, 40)) : 'no answer'}`);
        await alive().catch((error) => wrong.push(`after ${target}: ${error.message}`));
        if (ended) break;
      }
      if (wrong.length) throw new Error(wrong.join('; '));
    });
    await check('a request that is not HTTP gets a 400, and the server serves on', async () => {
      const reply = await raw(server.port, 'NOT HTTP AT ALL\r\n\r\n');
      if (!reply || reply.status !== 400) throw new Error('answered ' + (reply && reply.status));
      await alive();
    });
    await check('other methods than GET and HEAD get 405; HEAD sends the head alone', async () => {
      const post = await get(server.port, '/', 'POST');
      if (!post || post.status !== 405) throw new Error('POST answered ' + (post && post.status));
      const head = await get(server.port, '/page.js', 'HEAD');
      if (!head || head.status !== 200 || head.body !== '' || head.headers['content-type'] !== kFiles['page.js'])
        throw new Error('HEAD answered ' + JSON.stringify(head));
      await alive();
    });
    await check('the site\'s files go out with their types and validators, each to be revalidated before use', async () => {
      const wrong = [];
      for (const [name, type] of Object.entries(kFiles)) {
        const reply = await get(server.port, '/' + name);
        if (!reply || reply.status !== 200 || reply.body !== 'file ' + name || reply.headers['content-type'] !== type ||
            reply.headers['cache-control'] !== 'no-cache' || !/^"[^"]+"$/.test(reply.headers.etag || '') ||
            Number.isNaN(Date.parse(reply.headers['last-modified'] || '')))
          wrong.push(`${name}: ${reply ? reply.status + ' ' + reply.headers['content-type'] + ' ' + reply.headers['cache-control'] : 'no answer'}`);
      }
      const folder = await get(server.port, '/sub/');
      if (!folder || folder.status !== 200 || folder.body !== 'file sub') wrong.push('/sub/ does not give its index.html');
      const query = await get(server.port, '/page.js?v=2');
      if (!query || query.status !== 200 || query.body !== 'file page.js') wrong.push('/page.js?v=2 is not page.js');
      if (wrong.length) throw new Error(wrong.join('; '));
    });
    await check('a copy still current gets 304 without its bytes; a changed file comes whole with a new validator', async () => {
      const wrong = [];
      const first = await get(server.port, '/page.js');
      const ask = (headers) => raw(server.port, `GET /page.js HTTP/1.1\r\nHost: 127.0.0.1\r\n${headers}Connection: close\r\n\r\n`);
      // Each case: the request's validators and the status they must get.
      const cases = [
        [`If-None-Match: ${first.headers.etag}\r\n`, 304],
        [`If-None-Match: "other", W/${first.headers.etag}\r\n`, 304],
        ['If-None-Match: "other"\r\n', 200],
        [`If-Modified-Since: ${first.headers['last-modified']}\r\n`, 304],
        ['If-Modified-Since: Thu, 01 Jan 1970 00:00:00 GMT\r\n', 200],
        // The tag decides where both are sent.
        [`If-None-Match: "other"\r\nIf-Modified-Since: ${first.headers['last-modified']}\r\n`, 200],
      ];
      for (const [headers, status] of cases) {
        const reply = await ask(headers);
        if (!reply || reply.status !== status || (status === 304 && reply.body !== ''))
          wrong.push(`${headers.trim()} -> ${reply ? reply.status + ' ' + JSON.stringify(reply.body) : 'no answer'}`);
      }
      fs.writeFileSync(path.join(site, 'page.js'), 'file page.js, rebuilt');
      const changed = await ask(`If-None-Match: ${first.headers.etag}\r\n`);
      if (!changed || changed.status !== 200 || changed.body !== 'file page.js, rebuilt' || changed.headers.etag === first.headers.etag)
        wrong.push('the rebuilt file: ' + JSON.stringify(changed));
      fs.writeFileSync(path.join(site, 'page.js'), 'file page.js');
      if (wrong.length) throw new Error(wrong.join('; '));
    });
  } finally {
    server.child.kill();
  }
}

main().then(() => {
  console.log(`serve-web: ${passed} passed, ${failed} failed`);
  fs.rmSync(work, { recursive: true, force: true });
  process.exit(failed === 0 && passed > 0 ? 0 : 1);
}, (error) => {
  console.log('serve-web: ' + (error.stack || error));
  fs.rmSync(work, { recursive: true, force: true });
  process.exit(1);
});
