#!/usr/bin/env node
// Serves a folder over HTTP on 127.0.0.1 only. As a program it prints the
// address and serves until stopped:
//   node scripts/serve-web.js DIR [PORT]      (PORT 0 or none: a free port)
// The browser tests require() it and serve on a free port of their own.
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
};

function serve(root, port) {
  const base = path.resolve(root);
  const server = http.createServer(function (request, response) {
    const name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    const file = path.join(base, name.endsWith('/') ? name + 'index.html' : name);
    if (file !== base && !file.startsWith(base + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    fs.readFile(file, function (error, bytes) {
      if (error) {
        response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
        return;
      }
      response.writeHead(200, {
        'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-store',
      });
      response.end(bytes);
    });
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
    console.error('usage: serve-web.js SITE_DIR [PORT] (the folder must hold index.html; run make web first)');
    process.exit(2);
  }
  serve(root, Number(process.argv[3] || 0)).then(function (served) {
    console.log('ZWERPEL is served at http://127.0.0.1:' + served.port + '/ (Ctrl+C stops)');
  }, function (error) {
    console.error('serve-web: ' + error.message);
    process.exit(1);
  });
}
