// The page by touch and pointer: taps and clicks on the picture, the key
// strip, and the typing field that brings up a phone's keyboard while the
// name editor is open. Every key goes to the program through ZW.sendKey or
// ZW.tap, the same key entry the keyboard uses.
'use strict';

(function () {
  const root = document.documentElement;
  const canvas = document.getElementById('screen');
  const typing = document.getElementById('typing');
  const strip = document.getElementById('keys');

  // The strip shows on a touch screen (a coarse pointer, or from the first
  // touch on) and goes away again when a keyboard is used.
  function touchMode(on) {
    if (root.classList.contains('touch') === on) return;
    root.classList.toggle('touch', on);
    ZW.fit();
  }
  const coarse = window.matchMedia('(pointer: coarse)');
  touchMode(coarse.matches);
  coarse.addEventListener('change', function () { touchMode(coarse.matches); });
  // The strip that a first touch brings moves the picture: it comes once the
  // touch has been acted on, so the touch lands on the cell that was under
  // the finger.
  window.addEventListener('pointerdown', function (event) {
    if (event.pointerType === 'touch' || event.pointerType === 'pen') setTimeout(function () { touchMode(true); }, 0);
  }, true);
  // A key on the strip's own focused button (a keyboard or switch access
  // working the strip) keeps it.
  window.addEventListener('keydown', function (event) {
    if (event.target !== typing && !strip.contains(event.target) && event.isTrusted) touchMode(false);
  }, true);

  // A touch, a pen or a mouse's main button on the picture: its cell's key,
  // read on the picture as it stood at that moment. While the name editor
  // is open the tap brings back the phone's keyboard instead (a phone opens
  // it only for a focus given in answer to a touch).
  canvas.addEventListener('pointerdown', function (event) {
    if (event.pointerType === 'mouse' && event.button !== 0) return;
    const box = canvas.getBoundingClientRect();
    // A mouse press may focus the picture; a touch neither focuses nor
    // becomes a mouse press.
    if (event.pointerType !== 'mouse') event.preventDefault();
    if (editorOpen) typing.focus({ preventScroll: true });
    else ZW.tap(event.clientX, event.clientY, box);
  });

  // The strip's keys act as they are pressed, and take no focus from the
  // typing field. A click presses them too: Enter or the space bar on a
  // focused key, or assistive technology, click without a press. The click
  // that ends a press is that same key, and is passed over.
  let pressed = null;  // the key a pointer pressed, until its click
  function act(button) {
    button.classList.add('down');
    setTimeout(function () { button.classList.remove('down'); }, 120);
    ZW.sendKey(button.dataset.key, false);
  }
  strip.addEventListener('pointerdown', function (event) {
    const button = event.target.closest('button');
    if (!button) return;
    event.preventDefault();
    if (button.id === 'fullscreen-key') return;  // full screen needs the click's activation
    pressed = button;
    act(button);
  });
  strip.addEventListener('click', function (event) {
    const button = event.target.closest('button');
    if (!button) return;
    const ofPress = pressed === button && event.detail !== 0;
    pressed = null;
    if (button.id === 'fullscreen-key') {
      if (document.fullscreenElement) document.exitFullscreen();
      else root.requestFullscreen().catch(function () {});
      return;
    }
    if (!ofPress) act(button);
  });
  if (document.fullscreenEnabled && root.requestFullscreen) document.getElementById('fullscreen-key').hidden = false;

  // The typing field mirrors what was typed into it since the editor
  // opened. After each change (a key, a finished or running composition,
  // an autocorrection) the difference goes to the editor: a Backspace for
  // each character no longer there, then the new ones. A composition's
  // steps and its end are all changes of one value, so nothing is typed
  // twice. Characters code page 437 lacks are not the editor's, and get no
  // Backspace either.
  let editorOpen = false;
  let mirror = [];  // { character, taken } for each character of the field

  function follow() {
    const now = Array.from(typing.value);
    let same = 0;
    while (same < mirror.length && same < now.length && mirror[same].character === now[same]) ++same;
    for (let i = mirror.length - 1; i >= same; --i) if (mirror[i].taken) ZW.sendKey('Backspace', false);
    mirror.length = same;
    for (let i = same; i < now.length; ++i) mirror.push({ character: now[i], taken: ZW.sendKey(now[i], false) });
  }
  typing.addEventListener('input', function () { if (editorOpen) follow(); });
  typing.addEventListener('compositionend', function () { if (editorOpen) follow(); });

  // The field is there (focusable, and in the tab order) only while the
  // editor is open: elsewhere it would take keys and focus for nothing.
  ZW.editing = function (open) {
    editorOpen = open;
    typing.value = '';
    mirror = [];
    typing.hidden = !open;
    if (open) {
      typing.focus({ preventScroll: true });
    } else if (document.activeElement === typing || document.activeElement === document.body) {
      canvas.focus({ preventScroll: true });
    }
  };
})();
