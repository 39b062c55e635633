// Demos in the page: a link whose fragment holds a game (#demo=, the demo
// compressed in zlib's form and written in base64url) plays it; a demo
// file dropped on the page or opened plays it the same way; after a game
// the page offers its link, through the phone's share sheet where there is
// one, else copied to the clipboard. The program does the playing
// (web_main.cpp, --replay); this file only moves the bytes.
'use strict';

(function () {
  const kPrefix = '#demo=';
  // A demo is never larger than this (demo_file.hpp), so neither is what a
  // link unpacks to.
  const kMaxDemoBytes = 1 << 20;
  const kDemoPath = '/demo.zdm';

  function toBase64url(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; ++i) text += String.fromCharCode(bytes[i]);
    return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  function fromBase64url(text) {
    if (!/^[A-Za-z0-9_-]+$/.test(text) || text.length % 4 === 1) throw new Error('not base64url');
    const plain = atob(text.replace(/-/g, '+').replace(/_/g, '/') + '==='.slice((text.length + 3) % 4));
    return Uint8Array.from(plain, function (c) { return c.charCodeAt(0); });
  }

  function pack(bytes) {
    const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate'));
    return new Response(stream).arrayBuffer().then(function (buffer) { return new Uint8Array(buffer); });
  }

  // Unpacks at most one byte more than a demo may have: a link that claims
  // more is cut off there, and the program refuses it with its line.
  async function unpack(bytes) {
    const reader = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate')).getReader();
    const parts = [];
    let size = 0;
    for (;;) {
      const step = await reader.read();
      if (step.done) break;
      parts.push(step.value);
      size += step.value.length;
      if (size > kMaxDemoBytes) {
        reader.cancel();
        break;
      }
    }
    const out = new Uint8Array(Math.min(size, kMaxDemoBytes + 1));
    let at = 0;
    for (const part of parts) {
      const take = Math.min(part.length, out.length - at);
      out.set(part.subarray(0, take), at);
      at += take;
    }
    return out;
  }

  // Plays `bytes` (a demo file) through a link of its own.
  function playFile(file) {
    file.arrayBuffer().then(function (buffer) { return pack(new Uint8Array(buffer)); }).then(function (packed) {
      location.hash = kPrefix + toBase64url(packed);
      location.reload();
    }, function () {
      ZW.message('Dit bestand is niet te lezen.');
    });
  }

  // The world table's games play this way too (world_table.js).
  ZW.playDemo = playFile;

  const fragment = location.hash.startsWith(kPrefix) ? location.hash.slice(kPrefix.length) : null;
  if (fragment !== null) {
    // The game plays once: afterwards the page comes back without it.
    history.replaceState(null, '', location.pathname + location.search);
    Module.arguments = ['--replay', kDemoPath];
    Module.preRun.push(function () {
      addRunDependency('demo-link');
      let packed = null;
      try {
        packed = fromBase64url(fragment);
      } catch (error) {
        packed = null;
      }
      (packed ? unpack(packed) : Promise.reject(new Error('not base64url'))).then(function (demo) {
        FS.writeFile(kDemoPath, demo);
      }, function () {
        // An empty file: the program then starts as usual.
        FS.writeFile(kDemoPath, new Uint8Array(0));
        ZW.message('Deze link bevat geen leesbare demo: het stuk na #demo= is beschadigd.');
      }).then(function () { removeRunDependency('demo-link'); });
    });
  }

  // The replay's own keys on the strip, beside Space and Esc: there while a
  // game plays again (a link's, or one the table kept, picked in choice 3).
  const strip = document.getElementById('keys');
  const before = strip.querySelector('[data-key=" "]');
  const replayKeys = ['+', '.'].map(function (key) {
    const button = document.createElement('button');
    button.type = 'button';
    button.dataset.key = key;
    button.textContent = key;
    button.setAttribute('aria-label', key === '+' ? 'Sneller' : 'Een tik verder');
    button.hidden = true;
    strip.insertBefore(button, before);
    return button;
  });
  ZW.replayBegins = function () { for (const button of replayKeys) button.hidden = false; };
  ZW.replayEnds = function () { for (const button of replayKeys) button.hidden = true; };

  // The footer's buttons: share the last game, open a demo file.
  const footer = document.querySelector('footer');
  const share = document.createElement('button');
  share.type = 'button';
  share.id = 'share';
  share.hidden = true;
  footer.appendChild(share);
  const chooser = document.createElement('input');
  chooser.type = 'file';
  chooser.accept = '.zdm,application/octet-stream';
  chooser.hidden = true;
  footer.appendChild(chooser);
  const open = document.createElement('button');
  open.type = 'button';
  open.id = 'open-demo';
  open.textContent = 'Demo openen';
  footer.appendChild(open);
  open.addEventListener('click', function () { chooser.click(); });
  chooser.addEventListener('change', function () { if (chooser.files.length > 0) playFile(chooser.files[0]); });
  document.addEventListener('dragover', function (event) { event.preventDefault(); });
  document.addEventListener('drop', function (event) {
    event.preventDefault();
    if (event.dataTransfer.files.length > 0) playFile(event.dataTransfer.files[0]);
  });

  // A phone shares through its own sheet; elsewhere the link is copied.
  const sheet = typeof navigator.share === 'function' && window.matchMedia('(pointer: coarse)').matches;
  const kShareText = sheet ? 'Deel dit spel' : 'Kopieer de link van dit spel';

  ZW.gameBegins = function () { share.hidden = true; };
  ZW.gameEnded = function () {
    share.textContent = kShareText;
    share.hidden = false;
  };

  // The link of the last game (with the name typed for it, if it entered the
  // table), or null when no game was recorded.
  ZW.demoLink = function () {
    const size = Module._zwerpel_demo_prepare();
    if (size <= 0) return Promise.resolve(null);
    const pointer = Module._zwerpel_demo_data();
    const bytes = HEAPU8.slice(pointer, pointer + size);
    return pack(bytes).then(function (packed) {
      return location.origin + location.pathname + location.search + kPrefix + toBase64url(packed);
    });
  };

  share.addEventListener('click', async function () {
    share.blur();
    document.getElementById('screen').focus({ preventScroll: true });
    const url = await ZW.demoLink();
    if (url === null) return;
    ZW.shareLink = url;
    if (sheet) {
      try {
        await navigator.share({ title: 'ZWERPEL', text: 'Een spel ZWERPEL', url: url });
        return;
      } catch (error) {
        if (error.name === 'AbortError') return;
      }
    }
    try {
      await navigator.clipboard.writeText(url);
      share.textContent = 'Link gekopieerd';
    } catch (error) {
      window.prompt('De link van dit spel:', url);
    }
  });
})();
