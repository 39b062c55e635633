// Debian's Chromium, headless, driven over the DevTools protocol through a
// pipe (--remote-debugging-pipe): no WebSocket library and no network port.
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');

const kChromium = process.env.ZWERPEL_CHROMIUM || '/usr/bin/chromium';
// How long a request may go unanswered (a busy machine answers in seconds).
const kAnswerMs = 60000;
// Every deadline only bounds a failure; a loaded machine may be many times
// slower, so they are stretched by this factor.
const kPatience = Number(process.env.E2E_PATIENCE || 4);

// Chromium's last words on its standard error, kept for every failure that
// follows: a browser that cannot start (no usable sandbox, a missing
// library) says why only there.
const kLogChars = 4000;

class Browser {
  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
    this.buffer = Buffer.alloc(0);
    this.exited = false;
    this.ending = null;  // how the process ended, once it has
    this.stderr = '';
    child.stderr.on('data', (chunk) => { this.stderr = (this.stderr + chunk).slice(-kLogChars); });
    child.stdio[4].on('data', (chunk) => this.receive(chunk));
    // A browser gone at once closes the pipes under a request: the error is
    // that of the process, reported when it ends (or by the request's timer).
    for (const stream of [child.stdio[3], child.stdio[4]]) stream.on('error', () => {});
    child.on('exit', (code, signal) => {
      this.exited = true;
      this.ending = signal ? 'signal ' + signal : 'status ' + code;
      for (const { reject } of this.pending.values()) reject(this.failure('chromium ended'));
      this.pending.clear();
    });
  }

  log() { return this.stderr; }

  // An error that says what failed and what Chromium said last.
  failure(what) {
    const said = this.stderr.trim();
    const ending = this.ending ? ` (${this.ending})` : '';
    return new Error(`${what}${ending}; ${kChromium} said: ${said ? '\n' + said : '(nothing on its standard error)'}`);
  }

  receive(chunk) {
    this.buffer = Buffer.concat([this.buffer, chunk]);
    let end;
    while ((end = this.buffer.indexOf(0)) >= 0) {
      const message = JSON.parse(this.buffer.subarray(0, end).toString('utf8'));
      this.buffer = this.buffer.subarray(end + 1);
      if (message.id !== undefined && this.pending.has(message.id)) {
        const { resolve, reject, method } = this.pending.get(message.id);
        this.pending.delete(message.id);
        if (message.error) reject(new Error(method + ': ' + message.error.message));
        else resolve(message.result);
      } else if (message.method) {
        for (const listener of this.listeners) listener(message);
      }
    }
  }

  send(method, params, sessionId) {
    if (this.exited) return Promise.reject(this.failure(`chromium ended before ${method}`));
    const id = this.nextId++;
    const message = { id, method, params: params || {} };
    if (sessionId) message.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      // An answer that never comes fails the check that waits for it, with
      // the request named, rather than the whole run at CTest's limit.
      const timer = setTimeout(() => {
        this.pending.delete(id);
        reject(this.failure(`no answer to ${method} within ${kAnswerMs / 1000} s`));
      }, kAnswerMs);
      const settle = (done) => (value) => { clearTimeout(timer); done(value); };
      this.pending.set(id, { resolve: settle(resolve), reject: settle(reject), method });
      this.child.stdio[3].write(JSON.stringify(message) + '\0');
    });
  }

  on(listener) { this.listeners.push(listener); }

  async close() {
    // A process that never started has nothing to end.
    if (!this.exited && this.child.pid !== undefined) {
      const gone = new Promise((resolve) => this.child.once('exit', resolve));
      this.send('Browser.close').catch(() => {});
      const timer = setTimeout(() => this.child.kill('SIGKILL'), 5000);
      await gone;
      clearTimeout(timer);
    }
    fs.rmSync(this.profile, { recursive: true, force: true });
  }
}

// Starts Chromium with a fresh profile in a per-run folder and a window of
// width x height CSS pixels at one device pixel each.
async function launch(width, height) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zwerpel-chromium-'));
  const args = [
    '--headless', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--no-first-run', '--no-default-browser-check', '--disable-default-apps',
    '--disable-extensions', '--mute-audio', '--autoplay-policy=no-user-gesture-required',
    '--force-device-scale-factor=1', '--hide-scrollbars', `--window-size=${width},${height}`,
    '--user-data-dir=' + profile, '--remote-debugging-pipe',
    // No name is looked up at all (127.0.0.1 needs none): Chromium would
    // otherwise ask the system's resolver for its services' hosts.
    '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1', 'about:blank',
  ];
  if (process.getuid && process.getuid() === 0) args.unshift('--no-sandbox');
  // Chromium keeps crash reports, dconf's cache and a sound server's runtime
  // files under HOME and the XDG folders: all of them go into the profile,
  // so a run leaves the tester's home as it was.
  const env = { ...process.env, HOME: profile, XDG_CONFIG_HOME: path.join(profile, 'config'),
    XDG_CACHE_HOME: path.join(profile, 'cache'), XDG_DATA_HOME: path.join(profile, 'data') };
  const child = spawn(kChromium, args, { env, stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
  const browser = new Browser(child, profile);
  try {
    await new Promise((resolve, reject) => {
      child.once('error', (error) => reject(new Error(`${kChromium} cannot be started (ZWERPEL_CHROMIUM chooses another): ${error.message}`)));
      child.once('spawn', resolve);
    });
    // Started is not yet reachable: the first answer shows that it is.
    await browser.send('Browser.getVersion');
  } catch (error) {
    await browser.close();
    throw error;
  }
  return browser;
}

// The page target of a fresh browser (or a new tab), attached in flat mode.
async function openPage(browser, newTab) {
  const { targetInfos } = await browser.send('Target.getTargets');
  let target = newTab ? undefined : targetInfos.find((t) => t.type === 'page');
  if (!target) target = { targetId: (await browser.send('Target.createTarget', { url: 'about:blank' })).targetId };
  const { sessionId } = await browser.send('Target.attachToTarget', { targetId: target.targetId, flatten: true });
  const page = {
    sessionId,
    targetId: target.targetId,
    close: () => browser.send('Target.closeTarget', { targetId: target.targetId }),
    send: (method, params) => browser.send(method, params, sessionId),
    events: [],
  };
  browser.on((message) => { if (message.sessionId === sessionId) page.events.push(message); });
  await page.send('Page.enable');
  await page.send('Runtime.enable');
  return page;
}

async function evaluate(page, expression) {
  const reply = await page.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
  if (reply.exceptionDetails) throw new Error('page: ' + (reply.exceptionDetails.exception?.description || reply.exceptionDetails.text));
  return reply.result.value;
}

// Decodes an 8-bit RGB or RGBA PNG (what Chromium's screenshots are) into
// { width, height, rgb } with three bytes a pixel.
function decodePng(png) {
  let at = 8;
  let width = 0, height = 0, channels = 0;
  const data = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at);
    const type = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || (body[9] !== 2 && body[9] !== 6) || body[12] !== 0) throw new Error('unexpected PNG format');
      channels = body[9] === 6 ? 4 : 3;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? pixels[y * stride + x - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      let p;
      switch (filter) {
        case 0: p = 0; break;
        case 1: p = a; break;
        case 2: p = b; break;
        case 3: p = (a + b) >> 1; break;
        case 4: {
          const pa = Math.abs(b - c), pb = Math.abs(a - c), pc = Math.abs(a + b - 2 * c);
          p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          break;
        }
        default: throw new Error('bad PNG filter ' + filter);
      }
      pixels[y * stride + x] = (line[x] + p) & 255;
    }
  }
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; ++i) pixels.copy(rgb, i * 3, i * channels, i * channels + 3);
  return { width, height, rgb };
}

// A screenshot of the page's area x, y, w, h (CSS pixels), decoded.
async function screenshot(page, clip) {
  const { data } = await page.send('Page.captureScreenshot', {
    format: 'png', clip: { x: clip.x, y: clip.y, width: clip.w, height: clip.h, scale: 1 }, captureBeyondViewport: false,
  });
  const png = Buffer.from(data, 'base64');
  const image = decodePng(png);
  image.png = png;
  return image;
}

// Key presses as a keyboard makes them, for Input.dispatchKeyEvent.
const kKeys = {
  Enter: { code: 'Enter', keyCode: 13, text: '\r' },
  Escape: { code: 'Escape', keyCode: 27 },
  Backspace: { code: 'Backspace', keyCode: 8 },
  Tab: { code: 'Tab', keyCode: 9 },
  ArrowUp: { code: 'ArrowUp', keyCode: 38 },
  ArrowDown: { code: 'ArrowDown', keyCode: 40 },
  ArrowLeft: { code: 'ArrowLeft', keyCode: 37 },
  ArrowRight: { code: 'ArrowRight', keyCode: 39 },
  PageDown: { code: 'PageDown', keyCode: 34 },
  End: { code: 'End', keyCode: 35 },
  F5: { code: 'F5', keyCode: 116 },
  Home: { code: 'Home', keyCode: 36 },
  Shift: { code: 'ShiftLeft', keyCode: 16 },
};

// The modifier bits of Input.dispatchKeyEvent.
const kModifiers = { Alt: 1, Ctrl: 2, Meta: 4, Shift: 8 };

// Presses and lets go of `key`, each step answered before the next;
// `modifiers` names the keys held with it ('Ctrl', 'Shift' ...), which type
// no text with a letter but for Shift. With `{ unload: true }` for a key
// that ends the document (the restart after the program's end reloads the
// page in its keydown handler): the renderer that would answer may be gone
// first, so no answer is waited for and the caller waits for what the key
// brings instead.
async function press(page, key, { unload = false, modifiers = [] } = {}) {
  let event = kKeys[key];
  if (!event) {
    const upper = key.toUpperCase();
    const code = /[a-z]/i.test(key) ? 'Key' + upper : /[0-9]/.test(key) ? 'Digit' + key : key === ' ' ? 'Space' : '';
    event = { code, keyCode: upper.charCodeAt(0), text: key };
  }
  const bits = modifiers.reduce((sum, name) => sum | kModifiers[name], 0);
  const text = bits & ~kModifiers.Shift ? undefined : event.text;
  const common = { key, code: event.code, windowsVirtualKeyCode: event.keyCode, nativeVirtualKeyCode: event.keyCode, modifiers: bits };
  const down = page.send('Input.dispatchKeyEvent', Object.assign({ type: text ? 'keyDown' : 'rawKeyDown', text, unmodifiedText: text }, common));
  if (unload) {
    down.catch(() => {});
    page.send('Input.dispatchKeyEvent', Object.assign({ type: 'keyUp' }, common)).catch(() => {});
    return;
  }
  await down;
  await page.send('Input.dispatchKeyEvent', Object.assign({ type: 'keyUp' }, common));
}

// Polls `probe` until it returns a truthy value or `ms` (times the patience
// factor) pass; returns the last value. A probe that throws counts as "not
// yet" (a page still loading, or just navigated, has no element to read and
// no context to evaluate in); a timeout names the last error seen.
async function poll(probe, ms, what) {
  const deadline = Date.now() + ms * kPatience;
  let lastError = null;
  for (;;) {
    try {
      const value = await probe();
      if (value) return value;
      lastError = null;
    } catch (error) {
      lastError = error;
    }
    if (Date.now() > deadline) {
      throw new Error('timed out waiting for ' + what + (lastError ? ' (last: ' + lastError.message + ')' : ''));
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// Lets the page's clock run `ms` milliseconds of virtual time, as fast as
// the page can go, and returns when they have passed.
async function advanceVirtualTime(page, ms) {
  const expired = page.events.length;
  await page.send('Emulation.setVirtualTimePolicy', { policy: 'advance', budget: ms });
  await poll(() => page.events.slice(expired).some((e) => e.method === 'Emulation.virtualTimeBudgetExpired'),
             30000, `the next ${ms / 1000} s of virtual time`);
}

module.exports = { launch, openPage, evaluate, screenshot, decodePng, press, poll, advanceVirtualTime, kPatience };
