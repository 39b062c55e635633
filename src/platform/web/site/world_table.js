// The world table: the scores kept by the server that served this page
// (zwerpel-server's /api/scores), shown over the picture as a screen of
// 80 x 25 cells in the program's own font and colours, each entry's game
// to be watched through the page's replay; and after a game with a score,
// one question whether to send it there. An answered yes waits in
// localStorage until the server has taken it, so a game played without a
// network is sent at the next visit that has one. A page from a host
// without that server (a plain static host) shows none of this.
'use strict';

(function () {
  const kApi = '/api/scores';
  const kShown = 100;                               // entries asked for
  const kPendingKey = 'zwerpel-world-pending';      // [{ name, demo }] not yet taken
  const kServerKey = 'zwerpel-world-server';        // '1': this origin's server answered once
  const kNameKey = 'zwerpel-world-name';            // the name last sent
  const kColumns = 80, kRows = 25, kCellWidth = 9, kCellHeight = 16;
  const kPalette = ['#000000', '#0000aa', '#00aa00', '#00aaaa', '#aa0000', '#aa00aa', '#aa5500', '#aaaaaa',
                    '#555555', '#5555ff', '#55ff55', '#55ffff', '#ff5555', '#ff55ff', '#ffff55', '#ffffff'];
  // Code page 437 from 128 up, for the names' characters.
  const kHighHalf = 'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0';
  const kUp = 24, kDown = 25;                       // the arrows' codes
  const kListRows = 18;                             // entries on the screen at once
  const kFirstListRow = 5;

  const stage = document.getElementById('stage');
  const picture = document.getElementById('screen');
  // The table's button, the question after a game and the line about a
  // score sent: a bar of their own above the footer (a phone hides the
  // footer, not this bar). Empty, it takes no room.
  const bar = document.createElement('div');
  bar.id = 'world-bar';
  document.body.insertBefore(bar, document.querySelector('footer'));

  const world = {
    checked: false,     // whether the server has been looked for
    present: false,     // whether this page's origin has the server
    open: false,        // whether the world table is shown
    entries: [],
    asked: null,        // the question's element while it is shown
  };
  ZW.world = world;

  // ---- The cells and their picture.

  const overlay = document.createElement('canvas');
  overlay.id = 'world-screen';
  overlay.width = kColumns * kCellWidth;
  overlay.height = kRows * kCellHeight;
  overlay.hidden = true;
  overlay.setAttribute('aria-hidden', 'true');
  stage.appendChild(overlay);
  // Its lines as text, for assistive technology (and the tests).
  const overlayText = document.createElement('pre');
  overlayText.id = 'world-text';
  overlayText.className = 'unseen';
  overlayText.setAttribute('aria-live', 'polite');
  stage.appendChild(overlayText);
  const overlayContext = overlay.getContext('2d', { alpha: false });
  const cells = [];

  function clearCells() {
    cells.length = 0;
    for (let i = 0; i < kColumns * kRows; ++i) cells.push({ code: 32, fg: 7, bg: 0 });
  }

  function codeOf(character) {
    const point = character.codePointAt(0);
    if (point >= 32 && point < 127) return point;
    const high = kHighHalf.indexOf(character);
    return high >= 0 ? 128 + high : 63;  // '?' for what the font has not
  }

  // `text` at row, column (both from 1), in foreground fg on background bg.
  function put(row, column, text, fg, bg) {
    let at = (row - 1) * kColumns + column - 1;
    for (const character of Array.from(text)) {
      if (column > kColumns) break;
      cells[at] = { code: typeof character === 'number' ? character : codeOf(character), fg: fg, bg: bg };
      at += 1;
      column += 1;
    }
  }

  function centred(row, text, fg, bg) { put(row, Math.floor((kColumns - Array.from(text).length) / 2) + 1, text, fg, bg); }

  // The font's glyphs, as the program has them (a PSF1 file of 256 glyphs of 8 x 16).
  let glyphs = null;
  function font() {
    if (glyphs) return glyphs;
    try {
      const bytes = FS.readFile('/site/font.psf');
      if (bytes[0] === 0x36 && bytes[1] === 0x04 && bytes[3] === kCellHeight && bytes.length >= 4 + 256 * kCellHeight)
        glyphs = bytes.subarray(4, 4 + 256 * kCellHeight);
    } catch (error) {
      glyphs = null;
    }
    return glyphs;
  }

  function paint() {
    const image = overlayContext.createImageData(overlay.width, overlay.height);
    const data = image.data;
    const shapes = font();
    for (let row = 0; row < kRows; ++row) {
      for (let column = 0; column < kColumns; ++column) {
        const cell = cells[row * kColumns + column];
        const fg = parseInt(kPalette[cell.fg].slice(1), 16), bg = parseInt(kPalette[cell.bg].slice(1), 16);
        const joins = cell.code >= 192 && cell.code <= 223;
        for (let y = 0; y < kCellHeight; ++y) {
          const bits = shapes ? shapes[cell.code * kCellHeight + y] : 0;
          for (let x = 0; x < kCellWidth; ++x) {
            const on = x < 8 ? (bits >> (7 - x)) & 1 : joins && (bits & 1);
            const colour = on ? fg : bg;
            const at = (((row * kCellHeight + y) * overlay.width) + column * kCellWidth + x) * 4;
            data[at] = colour >> 16;
            data[at + 1] = (colour >> 8) & 255;
            data[at + 2] = colour & 255;
            data[at + 3] = 255;
          }
        }
      }
    }
    overlayContext.putImageData(image, 0, 0);
    let lines = '';
    for (let row = 0; row < kRows; ++row) {
      let line = '';
      for (let column = 0; column < kColumns; ++column) {
        const code = cells[row * kColumns + column].code;
        line += code === kUp ? '↑' : code === kDown ? '↓' : code < 128 ? String.fromCharCode(code) : kHighHalf[code - 128];
      }
      lines += line.replace(/\s+$/, '') + '\n';
    }
    overlayText.textContent = lines;
  }

  // The overlay lies exactly on the picture, at its size and place.
  function follow() {
    for (const property of ['width', 'height', 'left', 'top']) overlay.style[property] = picture.style[property];
    overlay.classList.toggle('smooth', picture.classList.contains('smooth'));
  }
  new MutationObserver(follow).observe(picture, { attributes: true, attributeFilter: ['style', 'class'] });

  // ---- The world table's screen.

  let selected = 0, first = 0, status = '';

  function formatDate(iso) {
    const match = /^(\d{4})-(\d{2})-(\d{2})/.exec(String(iso));
    return match ? match[3] + '-' + match[2] + '-' + match[1] : '';
  }

  function drawTable() {
    clearCells();
    centred(2, 'WERELDTABEL', 15, 0);
    centred(3, 'Elke score is bewezen: de server speelde het spel na', 7, 0);
    if (world.entries.length === 0) {
      centred(12, status || 'Er staan nog geen scores in de wereldtabel', 15, 0);
    } else {
      if (selected < first) first = selected;
      if (selected >= first + kListRows) first = selected - kListRows + 1;
      for (let i = first; i < Math.min(world.entries.length, first + kListRows); ++i) {
        const entry = world.entries[i];
        const row = kFirstListRow + i - first;
        const fg = i === selected ? 0 : 15, bg = i === selected ? 7 : 0;
        const line = String(entry.rank).padStart(4) + '.  ' + Array.from(String(entry.name)).slice(0, 15).join('').padEnd(15) +
                     '  ' + String(entry.score).padStart(7) + '   ' + formatDate(entry.date);
        put(row, 16, ' '.repeat(50), fg, bg);
        put(row, 17, line, fg, bg);
      }
      if (status) centred(kFirstListRow + kListRows + 1, status, 14, 0);
    }
    put(25, 1, ' '.repeat(kColumns), 0, 7);
    const help = [kUp, kDown].concat(Array.from(' kiezen   Enter: spel bekijken   Esc: terug'));
    put(25, Math.floor((kColumns - help.length) / 2) + 1, help, 0, 7);
    paint();
  }

  async function fetchTable() {
    const answer = await fetch(kApi + '?limit=' + kShown, { cache: 'no-store', headers: { Accept: 'application/json' } });
    const type = answer.headers.get('Content-Type') || '';
    if (!answer.ok || !type.includes('application/json')) throw new Error('no world table here');
    const list = await answer.json();
    if (!Array.isArray(list)) throw new Error('no world table here');
    return list.filter(function (entry) {
      return entry && Number.isInteger(entry.rank) && Number.isInteger(entry.id) && typeof entry.name === 'string' &&
             Number.isInteger(entry.score);
    });
  }

  async function openTable() {
    world.open = true;
    selected = 0;
    first = 0;
    status = 'De wereldtabel wordt gehaald...';
    world.entries = [];
    follow();
    overlay.hidden = false;
    drawTable();
    try {
      world.entries = await fetchTable();
      status = '';
    } catch (error) {
      status = 'De wereldtabel is nu niet te bereiken';
    }
    if (world.open) drawTable();
  }

  function closeTable() {
    world.open = false;
    overlay.hidden = true;
    picture.focus({ preventScroll: true });
  }

  async function watch(entry) {
    status = 'Het spel van ' + entry.name + ' wordt gehaald...';
    drawTable();
    try {
      const answer = await fetch(kApi + '/' + entry.id + '/demo', { cache: 'no-store' });
      if (!answer.ok) throw new Error('status ' + answer.status);
      ZW.playDemo(await answer.blob());
    } catch (error) {
      status = 'Dit spel is nu niet te halen';
      drawTable();
    }
  }

  // While the table is shown its keys are its own: none reaches the program.
  window.addEventListener('keydown', function (event) {
    if (!world.open) return;
    if (event.target instanceof HTMLButtonElement && (event.key === 'Enter' || event.key === ' ')) return;
    event.stopPropagation();
    event.preventDefault();
    const count = world.entries.length;
    if (event.key === 'Escape') closeTable();
    else if (event.key === 'ArrowDown' && count > 0) { selected = Math.min(count - 1, selected + 1); drawTable(); }
    else if (event.key === 'ArrowUp' && count > 0) { selected = Math.max(0, selected - 1); drawTable(); }
    else if (event.key === 'PageDown' && count > 0) { selected = Math.min(count - 1, selected + kListRows); drawTable(); }
    else if (event.key === 'PageUp' && count > 0) { selected = Math.max(0, selected - kListRows); drawTable(); }
    else if (event.key === 'Enter' && count > 0) watch(world.entries[selected]);
  }, true);

  // A tap on an entry chooses it; a tap on the chosen one watches its game.
  overlay.addEventListener('click', function (event) {
    const box = overlay.getBoundingClientRect();
    const row = Math.floor((event.clientY - box.top) * kRows / box.height) + 1;
    if (row === kRows) { closeTable(); return; }
    const index = first + row - kFirstListRow;
    if (index < first || index >= Math.min(world.entries.length, first + kListRows)) return;
    if (index === selected) watch(world.entries[index]);
    else { selected = index; drawTable(); }
  });

  const button = document.createElement('button');
  button.type = 'button';
  button.id = 'world';
  button.textContent = 'Wereldtabel';
  button.hidden = true;
  bar.appendChild(button);
  button.addEventListener('click', function () {
    button.blur();
    if (world.open) closeTable();
    else openTable();
  });

  // ---- Sending a score: asked once after a game, kept until it is taken.

  function pending() {
    try {
      const list = JSON.parse(localStorage.getItem(kPendingKey) || '[]');
      return Array.isArray(list) ? list : [];
    } catch (error) {
      return [];
    }
  }

  function keepPending(list) {
    try {
      if (list.length > 0) localStorage.setItem(kPendingKey, JSON.stringify(list));
      else localStorage.removeItem(kPendingKey);
      return true;
    } catch (error) {
      return false;
    }
  }

  const line = document.createElement('p');
  line.id = 'world-line';
  line.setAttribute('role', 'status');
  line.hidden = true;
  bar.appendChild(line);
  function say(text) {
    line.textContent = text;
    line.hidden = text === '';
  }

  let sending = false;
  // Sends what waits, first to last. One the server refused (its line is
  // shown) is dropped; one that did not reach it (no network, the server
  // busy) waits for the next try.
  async function sendPending() {
    if (sending) return;
    sending = true;
    try {
      let list = pending();
      while (list.length > 0) {
        const entry = list[0];
        let answer;
        try {
          answer = await fetch(kApi, { method: 'POST', headers: { 'Content-Type': 'application/json' },
                                       body: JSON.stringify(entry), cache: 'no-store' });
        } catch (error) {
          say('Je score wacht tot er een netwerk is; hij wordt dan naar de wereldtabel gestuurd.');
          return;
        }
        if (answer.status === 201 || answer.status === 200) {
          const added = await answer.json().catch(function () { return null; });
          say(added && Number.isInteger(added.rank) ? 'Je score staat op plaats ' + added.rank + ' van de wereldtabel.'
                                                    : 'Je score staat in de wereldtabel.');
        } else if (answer.status === 400 || answer.status === 413 || answer.status === 422) {
          const why = (await answer.text().catch(function () { return ''; })).trim();
          say('De wereldtabel nam je score niet aan: ' + (why || 'status ' + answer.status));
        } else {
          say('Je score wacht; de wereldtabel neemt hem later aan.');
          return;
        }
        list = pending().filter(function (kept) { return kept.demo !== entry.demo; });
        keepPending(list);
        if (world.open) openTable();
      }
    } finally {
      sending = false;
    }
  }
  world.sendPending = sendPending;

  function toBase64(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; ++i) text += String.fromCharCode(bytes[i]);
    return btoa(text);
  }

  // The score a demo's game ended with (its header: magic, format, length,
  // the program's version, the start and end ticks, how it ended, then the
  // score as a signed varint).
  function demoScore(bytes) {
    let at = 9;
    if (bytes.length < at + 1) return 0;
    at += 1 + bytes[at];
    function varint() {
      let value = 0, shift = 0, b;
      do {
        if (at >= bytes.length || shift > 49) return 0;
        b = bytes[at++];
        value += (b & 0x7f) * Math.pow(2, shift);
        shift += 7;
      } while (b & 0x80);
      return value;
    }
    varint();
    varint();
    at += 1;
    const z = varint();
    return z % 2 ? -(z + 1) / 2 : z / 2;
  }

  function lastDemo() {
    if (typeof Module._zwerpel_demo_prepare !== 'function') return null;
    const size = Module._zwerpel_demo_prepare();
    if (size <= 0) return null;
    const pointer = Module._zwerpel_demo_data();
    return HEAPU8.slice(pointer, pointer + size);
  }

  function hideQuestion() {
    if (world.asked) world.asked.remove();
    world.asked = null;
  }

  // The question after a game: a name (the one last sent, as the start) and
  // yes or no. Its keys stay in it; the game's screen keeps its own.
  function ask(score) {
    hideQuestion();
    const form = document.createElement('form');
    form.id = 'world-ask';
    const label = document.createElement('label');
    label.textContent = 'Je score van ' + score + ' naar de wereldtabel sturen? Naam: ';
    const name = document.createElement('input');
    name.type = 'text';
    name.id = 'world-name';
    name.maxLength = 15;
    name.autocomplete = 'off';
    name.spellcheck = false;
    try { name.value = localStorage.getItem(kNameKey) || ''; } catch (error) { name.value = ''; }
    label.appendChild(name);
    const yes = document.createElement('button');
    yes.type = 'submit';
    yes.id = 'world-yes';
    yes.textContent = 'Ja, sturen';
    const no = document.createElement('button');
    no.type = 'button';
    no.id = 'world-no';
    no.textContent = 'Nee';
    form.append(label, yes, no);
    form.addEventListener('keydown', function (event) { event.stopPropagation(); });
    no.addEventListener('click', function () {
      hideQuestion();
      picture.focus({ preventScroll: true });
    });
    form.addEventListener('submit', function (event) {
      event.preventDefault();
      const typed = name.value.trim();
      if (typed === '') {
        say('Vul een naam in voor de wereldtabel.');
        name.focus();
        return;
      }
      // The demo as it is now: with the name typed for it in the table, if
      // it entered there meanwhile.
      const demo = lastDemo();
      hideQuestion();
      picture.focus({ preventScroll: true });
      if (!demo) return;
      try { localStorage.setItem(kNameKey, typed); } catch (error) { /* the name is only a convenience */ }
      const list = pending();
      list.push({ name: typed, demo: toBase64(demo) });
      if (!keepPending(list)) {
        say('De score kan niet bewaard worden om te sturen; deze browser laat de site niets opslaan.');
        return;
      }
      sendPending();
    });
    bar.appendChild(form);
    world.asked = form;
  }

  const earlierBegins = ZW.gameBegins, earlierEnded = ZW.gameEnded;
  ZW.gameBegins = function () {
    if (typeof earlierBegins === 'function') earlierBegins();
    hideQuestion();
  };
  ZW.gameEnded = function () {
    if (typeof earlierEnded === 'function') earlierEnded();
    if (!world.present) return;
    const demo = lastDemo();
    const score = demo ? demoScore(demo) : 0;
    if (score > 0) ask(score);
  };

  // ---- Is there a server?

  function markPresent() {
    world.present = true;
    button.hidden = false;
  }

  async function lookForServer() {
    let known = false;
    try { known = localStorage.getItem(kServerKey) === '1'; } catch (error) { known = false; }
    try {
      await fetchTable();
      try { localStorage.setItem(kServerKey, '1'); } catch (error) { /* asked again next time */ }
      markPresent();
      sendPending();
    } catch (error) {
      // No answer at all (no network: fetch fails with a TypeError) from an
      // origin whose server answered before: the table is still offered, and
      // a score may wait for it.
      if (known && error instanceof TypeError) markPresent();
    }
    world.checked = true;
  }

  window.addEventListener('online', function () { if (world.present) sendPending(); });
  lookForServer();
})();
