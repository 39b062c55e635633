#!/usr/bin/env node
// Serves a folder over HTTP on 127.0.0.1 only. As a program it prints the
// address and serves until stopped:
//   node scripts/serve-web.js DIR [PORT]      (PORT 0 or none: a free port)
// The browser tests require() it and serve on a free port of their own.
// Every request gets an answer, a malformed one 400, and the server serves on;
// only files inside DIR are ever read.
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');
const crypto = require('crypto');

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
  '.txt': 'text/plain; charset=utf-8',
};

// Every file may be kept by the browser, but is checked with the server
// before each use ("no-cache"): a rebuilt site is seen at once, and a file
// the browser already holds costs a "304 Not Modified" instead of its bytes
// (the page's service worker takes its copies so, right after the page has
// loaded them).
const kCacheControl = 'no-cache';

// A strong validator of a file's bytes.
function entityTag(bytes) {
  return '"' + crypto.createHash('sha256').update(bytes).digest('base64url').slice(0, 22) + '"';
}

// Whether a request's validators (If-None-Match, else If-Modified-Since)
// say that its copy of the file is the current one.
function stillFresh(request, tag, modified) {
  const match = request.headers['if-none-match'];
  if (match !== undefined) {
    return match.split(',').some((one) => { const t = one.trim(); return t === '*' || t.replace(/^W\//, '') === tag; });
  }
  const since = Date.parse(request.headers['if-modified-since'] || '');
  return !Number.isNaN(since) && Math.floor(modified / 1000) <= Math.floor(since / 1000);
}

// The file a request's target names inside `base`, or null when the target
// is not a plain path (absolute or "*" forms), cannot be decoded, or names
// anything outside: each segment is decoded alone, and one that is empty
// (but the last), "." or "..", or holds a slash, a backslash or a NUL once
// decoded, is refused.
function fileFor(base, target) {
  if (typeof target !== 'string' || !target.startsWith('/')) return null;
  const raw = target.split(/[?#]/, 1)[0];
  const parts = raw.split('/').slice(1);
  const segments = [];
  for (const [at, part] of parts.entries()) {
    let name;
    try {
      name = decodeURIComponent(part);
    } catch (error) {
      return null;
    }
    if (name === '' && at === parts.length - 1) break;  // a folder: its index.html
    if (name === '' || name === '.' || name === '..' || /[/\\\0]/.test(name)) return null;
    segments.push(name);
  }
  const file = path.join(base, ...segments, raw.endsWith('/') ? 'index.html' : '');
  return file.startsWith(base + path.sep) ? file : null;
}

function answer(response, status, text, head) {
  response.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8', 'Cache-Control': 'no-store' });
  response.end(head ? undefined : text + '\n');
}

function handle(base, request, response) {
  const head = request.method === 'HEAD';
  if (request.method !== 'GET' && !head) {
    response.setHeader('Allow', 'GET, HEAD');
    answer(response, 405, 'method not allowed', head);
    return;
  }
  const file = fileFor(base, request.url);
  if (file === null) {
    answer(response, 400, 'bad request', head);
    return;
  }
  fs.stat(file, function (statError, info) {
    fs.readFile(file, function (error, bytes) {
      if (error || statError) {
        answer(response, 404, 'not found', head);
        return;
      }
      const tag = entityTag(bytes);
      const headers = {
        'Cache-Control': kCacheControl,
        'ETag': tag,
        'Last-Modified': new Date(info.mtimeMs).toUTCString(),
        'X-Content-Type-Options': 'nosniff',
      };
      if (stillFresh(request, tag, info.mtimeMs)) {
        response.writeHead(304, headers);
        response.end();
        return;
      }
      response.writeHead(200, Object.assign(headers, {
        'Content-Type': kTypes[path.extname(file).toLowerCase()] || 'application/octet-stream',
        'Content-Length': bytes.length,
      }));
      response.end(head ? undefined : bytes);
    });
  });
}

function serve(root, port) {
  const base = path.resolve(root);
  const server = http.createServer(function (request, response) {
    try {
      handle(base, request, response);
    } catch (error) {
      // Nothing foreseen lands here; whatever does ends this request alone.
      if (!response.headersSent) answer(response, 500, 'server error', false);
      else response.destroy();
    }
  });
  // A request that is not HTTP at all gets its 400 from here.
  server.on('clientError', function (error, socket) {
    if (socket.writable && !socket.destroyed) socket.end('HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n');
    else socket.destroy();
  });
  return new Promise(function (resolve, reject) {
    server.once('error', reject);
    server.listen(port || 0, '127.0.0.1', function () { resolve({ server: server, port: server.address().port }); });
  });
}

module.exports = { serve: serve };

if (require.main === module) {
  const root = process.argv[2];
  if (!root || !fs.existsSync(path.join(root, 'index.html'))) {
    console.error('gebruik: serve-web.js MAP [POORT]; de map moet index.html bevatten (maak hem eerst met make web)');
    process.exit(2);
  }
  serve(root, Number(process.argv[3] || 0)).then(function (served) {
    console.log('ZWERPEL staat klaar op http://127.0.0.1:' + served.port + '/ (Ctrl+C stopt de server)');
  }, function (error) {
    console.error('serve-web: de poort is niet te openen (' + (error.code || error.message) + '); kies een andere met PORT=...');
    process.exit(1);
  });
}
