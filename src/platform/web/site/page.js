// The page around the program: the canvas, the keys, the sound, the kept
// high scores and the end of the program. zwerpel.js (the compiled program)
// calls into ZW; ZW calls the program only through its exported key entry.
'use strict';

var ZW = (function () {
  const canvas = document.getElementById('screen');
  // desynchronized: the picture goes out without waiting for the page's
  // compositing, which in Chromium costs about half the CPU per frame.
  const context = canvas.getContext('2d', { alpha: false, desynchronized: true });
  const image = context.createImageData(canvas.width, canvas.height);
  const message = document.getElementById('message');

  // The program's clock counts from local midnight of the day it started.
  const midnight = new Date();
  midnight.setHours(0, 0, 0, 0);
  const originMs = Date.now() - midnight.getTime() - performance.now();

  let wake = null;      // resolves the program's key wait
  let ended = false;
  let drawn = false;
  let audio = null;     // { context, gain, lastEnd, lastEndNs, idle }
  let keyed = false;    // whether a key has reached the program

  const stage = document.getElementById('stage');
  const screenText = document.getElementById('screen-text');
  const announcements = document.getElementById('announcements');
  // The screen's text changes with every step of a game: the element beside
  // the picture takes it at most this often (and the last one always).
  const kTextEveryMs = 500;
  let textWaiting = null, textTimer = null;
  // Announcements kept in their live region, the newest last.
  const kAnnouncementsKept = 4;
  const typing = document.getElementById('typing');

  // The picture as large as it fits: at the largest whole-number scale where
  // one fits, every pixel a sharp block. Where none does (a phone), at the
  // largest size that fits with its aspect kept; there a picture pixel that
  // gets fewer than two screen pixels is smoothed (nearest-neighbour would
  // drop whole strokes of the letters: "=" shown as "-", "E" as "C"), and one
  // that gets two or more stays sharp (its blocks then differ in width by at
  // most one of those screen pixels).
  function fit() {
    const width = stage.clientWidth, height = stage.clientHeight;
    const exact = Math.min(width / canvas.width, height / canvas.height);
    const whole = Math.floor(exact);
    const scale = whole >= 1 || !(exact > 0) ? Math.max(1, whole) : exact;
    canvas.classList.toggle('smooth', scale < 1 && scale * (window.devicePixelRatio || 1) < 2);
    canvas.style.width = canvas.width * scale + 'px';
    canvas.style.height = canvas.height * scale + 'px';
    // Whole-pixel offsets, so every picture pixel covers whole page pixels;
    // never less than 0, where the product of a fitted scale and the size
    // comes out a rounding error above the room it fills.
    canvas.style.left = Math.max(0, Math.floor((width - canvas.width * scale) / 2)) + 'px';
    canvas.style.top = Math.max(0, Math.floor((height - canvas.height * scale) / 2)) + 'px';
  }

  // Browsers allow sound only after a gesture: the first key press starts it.
  function startAudio() {
    if (audio || typeof AudioContext === 'undefined') return;
    try {
      const ctx = new AudioContext();
      const gain = ctx.createGain();
      gain.gain.value = 0.08;
      gain.connect(ctx.destination);
      audio = { context: ctx, gain: gain, lastEnd: 0, lastEndNs: -1, idle: null };
    } catch (e) {
      audio = null;  // no sound device: the game plays on silently
      return;
    }
    // A key that sounds nothing (the space on the title) starts the context
    // too: it sleeps 2 s later unless a tone comes first.
    sleepAfter(0);
  }

  // A running AudioContext costs a few per cent of a core even when silent,
  // so the context sleeps 2 s after `seconds` from now (the end of its last
  // tone); a tone wakes it again.
  function sleepAfter(seconds) {
    if (audio.idle !== null) clearTimeout(audio.idle);
    audio.idle = setTimeout(function () { audio.idle = null; audio.context.suspend(); },
                            seconds * 1000 + 2000);
  }

  // Hands the program one key by its KeyboardEvent.key name, through the
  // one key entry; returns whether the program took it (it takes only the
  // keys the screen shown uses). A direct call: ccall would hand back a
  // promise while the program sleeps.
  function sendKey(key, ctrl) {
    if (ended) {
      location.reload();
      return false;
    }
    startAudio();
    if (typeof Module._zwerpel_key !== 'function') return false;  // still loading
    const name = Module._zwerpel_key_name();
    Module.stringToUTF8(key, name, 64);
    if (Module._zwerpel_key(name, ctrl ? 1 : 0) !== 1) return false;
    keyed = true;
    if (wake) wake();
    return true;
  }

  // Whether a keydown in the typing field is left to the field: what it
  // types (and a Backspace that deletes in it) reaches the program through
  // the field's input events instead, composed or not, once.
  function typedInField(event) {
    if (event.target !== typing) return false;
    if (event.isComposing || event.keyCode === 229 || event.key === 'Process' || event.key === 'Unidentified') return true;
    if (event.ctrlKey || event.metaKey) return false;
    if (event.key === 'Backspace') return typing.value !== '';
    return Array.from(event.key).length === 1;
  }

  // Enter and the space bar on a focused button press that button.
  function pressesButton(event) {
    return event.target instanceof HTMLButtonElement && (event.key === 'Enter' || event.key === ' ');
  }

  function onKey(event) {
    if (ended) {
      event.preventDefault();
      location.reload();
      return;
    }
    // The browser's own shortcuts with Alt or Meta (Alt+Left ...) stay the
    // browser's; with Ctrl the program takes only what the screen uses
    // (the name editor's Ctrl+Y). AltGr types characters.
    const altGraph = event.getModifierState && event.getModifierState('AltGraph');
    if ((event.altKey || event.metaKey) && !altGraph) return;
    if (typedInField(event) || pressesButton(event)) return;
    if (sendKey(event.key, event.ctrlKey && !altGraph)) event.preventDefault();
  }

  // A tap on the picture at page point (x, y), with the picture's place
  // `box` at the moment of the touch: the key its cell offers on the screen
  // shown, if any (the program reads the cell).
  function tap(x, y, box) {
    if (ended) {
      location.reload();
      return false;
    }
    startAudio();
    if (typeof Module._zwerpel_tap !== 'function') return false;
    const px = Math.floor((x - box.left) * canvas.width / box.width);
    const py = Math.floor((y - box.top) * canvas.height / box.height);
    if (px < 0 || py < 0 || px >= canvas.width || py >= canvas.height) return false;
    if (Module._zwerpel_tap(px, py) !== 1) return false;
    keyed = true;
    if (wake) wake();
    return true;
  }

  document.addEventListener('keydown', onKey);
  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);
  // The stage changes size with the key strip and a turned screen too.
  if (typeof ResizeObserver === 'function') new ResizeObserver(fit).observe(stage);
  document.getElementById('fullscreen').addEventListener('click', function (event) {
    event.currentTarget.blur();
    canvas.focus();
    if (document.documentElement.requestFullscreen) document.documentElement.requestFullscreen();
  });
  fit();
  canvas.focus();

  // The site's files are kept by a service worker, so the page starts and
  // plays without a network. A new build's worker takes over on the next
  // visit; the page then loads again from the new files, unless a key has
  // reached the program already (a game is not broken off for it). The
  // worker is registered once the program's own files have come, so that
  // its copies are those the page loaded, revalidated, not a second download
  // that races the first.
  function keepOffline() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    const kept = navigator.serviceWorker.controller !== null;
    navigator.serviceWorker.addEventListener('controllerchange', function () {
      if (kept && !keyed && !ended) location.reload();
    });
    navigator.serviceWorker.register('sw.js').catch(function (error) {
      console.warn('zwerpel: no offline copy', error);
    });
  }

  return {
    keepOffline: keepOffline,
    // Set before the program starts: whether the scores folder is IndexedDB's.
    scoresKept: false,
    sendKey: sendKey,
    tap: tap,
    fit: fit,
    // Set by touch.js: the name editor opened (true) or closed.
    editing: function () {},

    nowNs: function () { return (originMs + performance.now()) * 1e6; },

    // Copies the program's pixels (0x00RRGGBB) of one rectangle to the canvas.
    draw: function (heap, first, x, y, w, h) {
      const data = image.data;
      const width = canvas.width;
      for (let row = y; row < y + h; ++row) {
        let source = first + row * width + x;
        let target = (row * width + x) * 4;
        for (let column = 0; column < w; ++column, ++source, target += 4) {
          const pixel = heap[source];
          data[target] = (pixel >> 16) & 255;
          data[target + 1] = (pixel >> 8) & 255;
          data[target + 2] = pixel & 255;
          data[target + 3] = 255;
        }
      }
      context.putImageData(image, 0, 0, x, y, w, h);
      if (!drawn) {
        drawn = true;
        performance.mark('zwerpel-first-frame');  // read by the benchmarks
      }
    },

    // The screen's lines, for assistive technology.
    screenText: function (lines) {
      textWaiting = lines;
      if (textTimer !== null) return;
      screenText.textContent = lines;
      textWaiting = null;
      textTimer = setTimeout(function later() {
        textTimer = null;
        if (textWaiting !== null) ZW.screenText(textWaiting);
      }, kTextEveryMs);
    },

    // A change worth saying, added to the polite live region (an addition
    // is read even when its words are the same as the last one's).
    announce: function (text) {
      const line = document.createElement('p');
      line.textContent = text;
      announcements.appendChild(line);
      while (announcements.childNodes.length > kAnnouncementsKept) announcements.removeChild(announcements.firstChild);
    },

    message: function (text) {
      message.textContent = text;
      message.hidden = false;
    },

    wait: function (ms) {
      return new Promise(function (resolve) {
        let timer = null;
        wake = function () { wake = null; if (timer !== null) clearTimeout(timer); resolve(); };
        if (ms >= 0) timer = setTimeout(wake, ms);
      });
    },

    // One tone of the schedule: a square wave from its start for its
    // duration. A tone that starts where the last one ended is joined to it
    // on the audio clock, so the two play back to back without a gap.
    tone: function (startNs, durationNs, nowNs, pitch) {
      if (!audio) return;
      const ctx = audio.context;
      if (ctx.state === 'suspended') ctx.resume();
      let start = ctx.currentTime + Math.max(0, (startNs - nowNs) / 1e9);
      if (startNs === audio.lastEndNs && audio.lastEnd > ctx.currentTime) start = audio.lastEnd;
      const end = start + durationNs / 1e9;
      const oscillator = ctx.createOscillator();
      oscillator.type = 'square';
      oscillator.frequency.value = pitch;
      oscillator.connect(audio.gain);
      oscillator.start(start);
      oscillator.stop(end);
      audio.lastEnd = end;
      audio.lastEndNs = startNs + durationNs;
      sleepAfter(end - ctx.currentTime);
    },

    // Writes the scores folder to IndexedDB (populate false) or reads it in
    // from there (true). Resolves true when that worked.
    syncScores: function (populate) {
      return new Promise(function (resolve) {
        FS.syncfs(populate === true, function (error) {
          if (error) {
            console.warn(populate ? 'zwerpel: de bewaarde scores zijn niet te lezen; laad de pagina opnieuw'
                                  : 'zwerpel: de scores zijn niet bewaard; kijk of de browser deze site gegevens laat opslaan',
                         error);
          }
          resolve(!error);
        });
      });
    },

    ended: function () {
      // A page that could not start keeps its reason in view; a key would
      // only meet the same fault again.
      if (!message.hidden) return new Promise(function () {});
      ended = true;
      context.fillStyle = '#000';
      context.fillRect(0, 0, canvas.width, canvas.height);
      ZW.message('Einde programma \u2014 druk op een toets om opnieuw te beginnen');
      return new Promise(function () {});
    },
  };
})();

// The page's words when the program cannot start or go on.
var kCannotRun = 'ZWERPEL kan niet starten of verder spelen; laad de pagina opnieuw (de reden staat in de console van de browser)';

// A fault before the program runs: its data file did not download (the
// loader throws from the request's handler, where nothing catches it and
// onAbort is never called). The page would stay blank; it says so instead.
window.addEventListener('error', function () {
  if (!Module.calledRun) ZW.message(kCannotRun);
});

// Whether this browser has IndexedDB (some private modes and embedded
// browsers have none, or refuse it to the page).
function hasIndexedDB() {
  try {
    return typeof indexedDB !== 'undefined' && indexedDB !== null;
  } catch (error) {
    return false;
  }
}

// The program's module: the high scores live in IndexedDB, mounted before
// the program starts and read in when the table is first opened (the
// program asks for it under the tabs' lock, scores_lock.cpp), so the title
// is drawn without waiting for either. Without IndexedDB the folder is one
// in memory, and the program keeps nothing in it (score_files.cpp).
var Module = {
  canvas: document.getElementById('screen'),
  preRun: [function () {
    FS.mkdir('/scores');
    ZW.scoresKept = hasIndexedDB();
    if (ZW.scoresKept) FS.mount(IDBFS, {}, '/scores');
  }],
  // Every file of the program has come by now: the service worker may take
  // its copies, from the browser's cache where they are still valid.
  onRuntimeInitialized: function () { ZW.keepOffline(); },
  print: function (text) { console.log(text); },
  printErr: function (text) { console.warn(text); },
  // The program's files could not be loaded or it stopped on a fault: the
  // page says so rather than stand still.
  onAbort: function () { ZW.message(kCannotRun); },
};
