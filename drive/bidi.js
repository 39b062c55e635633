// Debian's Firefox ESR, headless, driven over WebDriver BiDi: Firefox's
// --remote-debugging-port speaks it over a WebSocket on 127.0.0.1. The
// small WebSocket client below stands on node's own http upgrade, so no
// library is needed (node before 22 has no WebSocket of its own).
'use strict';
const { spawn } = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');

const kFirefox = process.env.ZWERPEL_FIREFOX || '/usr/bin/firefox-esr';
// How long a command may go unanswered, and how long Firefox may take to
// say where it listens (a busy machine answers in seconds).
const kAnswerMs = 60000;
const kPatience = Number(process.env.E2E_PATIENCE || 4);
const kLogChars = 4000;

// Firefox's preferences for a test profile: nothing but 127.0.0.1 is ever
// reached (every other address goes to a proxy on a closed port of this
// machine, and the services that would call home are off), no first-run
// pages, no updates.
const kPreferences = {
  'network.proxy.type': 1,
  'network.proxy.http': '127.0.0.1',
  'network.proxy.http_port': 9,
  'network.proxy.ssl': '127.0.0.1',
  'network.proxy.ssl_port': 9,
  'network.proxy.socks_remote_dns': true,
  'network.proxy.allow_hijacking_localhost': false,
  'network.captive-portal-service.enabled': false,
  'network.connectivity-service.enabled': false,
  'network.dns.disablePrefetch': true,
  // No name is looked up at all (127.0.0.1 needs none): Firefox would
  // otherwise ask the system's resolver for its services' hosts.
  'network.dns.disabled': true,
  'network.trr.mode': 5,
  'network.prefetch-next': false,
  'app.normandy.enabled': false,
  'app.update.disabledForTesting': true,
  'app.update.auto': false,
  'browser.safebrowsing.malware.enabled': false,
  'browser.safebrowsing.phishing.enabled': false,
  'browser.safebrowsing.downloads.enabled': false,
  'browser.shell.checkDefaultBrowser': false,
  'browser.startup.homepage_override.mstone': 'ignore',
  'browser.aboutwelcome.enabled': false,
  'browser.newtabpage.enabled': false,
  'browser.region.network.url': '',
  'datareporting.healthreport.uploadEnabled': false,
  'datareporting.policy.dataSubmissionEnabled': false,
  'extensions.update.enabled': false,
  'geo.provider.network.url': '',
  'services.settings.server': 'http://127.0.0.1:9/',
  'toolkit.telemetry.enabled': false,
  'toolkit.telemetry.reportingpolicy.firstRun': false,
  'media.autoplay.default': 0,
};

// One WebSocket to `url` (ws://host:port/path), text messages only:
// resolves with { send(text), close(), onMessage, onClose }.
function openSocket(url) {
  const { hostname, port, pathname } = new URL(url);
  const key = crypto.randomBytes(16).toString('base64');
  return new Promise((resolve, reject) => {
    const request = http.request({ host: hostname, port, path: pathname, headers: {
      Connection: 'Upgrade', Upgrade: 'websocket', 'Sec-WebSocket-Version': '13', 'Sec-WebSocket-Key': key,
    } });
    request.on('error', reject);
    request.on('response', (response) => reject(new Error(`${url} answered ${response.statusCode}, not an upgrade`)));
    request.on('upgrade', (response, socket) => {
      const accept = crypto.createHash('sha1').update(key + '258EAFA5-E914-47DA-95CA-C5AB0DC85B11').digest('base64');
      if (response.headers['sec-websocket-accept'] !== accept) {
        socket.destroy();
        reject(new Error(`${url} gave a wrong Sec-WebSocket-Accept`));
        return;
      }
      const ws = { onMessage: () => {}, onClose: () => {} };
      let buffer = Buffer.alloc(0);
      let parts = [];
      // A frame from this end: masked, as a client's must be.
      const frame = (opcode, payload) => {
        const mask = crypto.randomBytes(4);
        const length = payload.length;
        const head = length < 126 ? Buffer.from([0x80 | opcode, 0x80 | length])
          : length < 65536 ? Buffer.from([0x80 | opcode, 0x80 | 126, length >> 8, length & 255])
          : Buffer.concat([Buffer.from([0x80 | opcode, 0x80 | 127]), (() => { const b = Buffer.alloc(8); b.writeBigUInt64BE(BigInt(length)); return b; })()]);
        const body = Buffer.from(payload);
        for (let i = 0; i < body.length; ++i) body[i] ^= mask[i & 3];
        socket.write(Buffer.concat([head, mask, body]));
      };
      socket.on('data', (chunk) => {
        buffer = Buffer.concat([buffer, chunk]);
        for (;;) {
          if (buffer.length < 2) return;
          const fin = (buffer[0] & 0x80) !== 0, opcode = buffer[0] & 0x0f;
          let length = buffer[1] & 0x7f, at = 2;
          if (length === 126) { if (buffer.length < 4) return; length = buffer.readUInt16BE(2); at = 4; }
          else if (length === 127) { if (buffer.length < 10) return; length = Number(buffer.readBigUInt64BE(2)); at = 10; }
          if (buffer.length < at + length) return;
          const payload = buffer.subarray(at, at + length);
          buffer = buffer.subarray(at + length);
          if (opcode === 0x8) { socket.end(); return; }
          if (opcode === 0x9) { frame(0xA, payload); continue; }
          if (opcode === 0xA) continue;
          parts.push(Buffer.from(payload));
          if (fin) {
            const text = Buffer.concat(parts).toString('utf8');
            parts = [];
            ws.onMessage(text);
          }
        }
      });
      socket.on('close', () => ws.onClose());
      socket.on('error', () => {});
      ws.send = (text) => frame(0x1, Buffer.from(text, 'utf8'));
      ws.close = () => { try { frame(0x8, Buffer.alloc(0)); } catch (e) { /* gone already */ } socket.end(); };
      resolve(ws);
    });
    request.end();
  });
}

class Browser {
  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
    this.stderr = '';
    this.exited = false;
    this.ending = null;
    child.stderr.on('data', (chunk) => { this.stderr = (this.stderr + chunk).slice(-kLogChars); });
    child.stdout.on('data', (chunk) => { this.stderr = (this.stderr + chunk).slice(-kLogChars); });
    child.on('exit', (code, signal) => {
      this.exited = true;
      this.ending = signal ? 'signal ' + signal : 'status ' + code;
      for (const { reject } of this.pending.values()) reject(this.failure('firefox ended'));
      this.pending.clear();
    });
  }

  failure(what) {
    const said = this.stderr.trim();
    const ending = this.ending ? ` (${this.ending})` : '';
    return new Error(`${what}${ending}; ${kFirefox} said: ${said ? '\n' + said : '(nothing)'}`);
  }

  attach(ws) {
    this.ws = ws;
    ws.onMessage = (text) => {
      const message = JSON.parse(text);
      if (message.id !== undefined && this.pending.has(message.id)) {
        const { resolve, reject, method } = this.pending.get(message.id);
        this.pending.delete(message.id);
        if (message.type === 'error') reject(new Error(`${method}: ${message.error}: ${message.message}`));
        else resolve(message.result);
      } else if (message.type === 'event') {
        for (const listener of this.listeners) listener(message);
      }
    };
  }

  send(method, params) {
    if (this.exited) return Promise.reject(this.failure(`firefox ended before ${method}`));
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.pending.delete(id);
        reject(this.failure(`no answer to ${method} within ${kAnswerMs / 1000} s`));
      }, kAnswerMs);
      const settle = (done) => (value) => { clearTimeout(timer); done(value); };
      this.pending.set(id, { resolve: settle(resolve), reject: settle(reject), method });
      this.ws.send(JSON.stringify({ id, method, params: params || {} }));
    });
  }

  on(listener) { this.listeners.push(listener); }

  async close() {
    if (!this.exited && this.child.pid !== undefined) {
      const gone = new Promise((resolve) => this.child.once('exit', resolve));
      if (this.ws) this.send('browser.close').catch(() => {});
      else this.child.kill('SIGTERM');
      const timer = setTimeout(() => this.child.kill('SIGKILL'), 10000);
      await gone;
      clearTimeout(timer);
    }
    if (this.ws) this.ws.close();
    fs.rmSync(this.profile, { recursive: true, force: true });
  }
}

// Starts Firefox with a fresh profile in a per-run folder, a window of
// width x height, and a BiDi session on it.
async function launch(width, height) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zwerpel-firefox-'));
  fs.writeFileSync(path.join(profile, 'user.js'),
    Object.entries(kPreferences).map(([name, value]) => `user_pref(${JSON.stringify(name)}, ${JSON.stringify(value)});\n`).join(''));
  // Firefox keeps caches and its crash reporter's files under HOME and the
  // XDG folders: all of them go into the profile, so a run leaves the
  // tester's home as it was.
  const env = { ...process.env, HOME: profile, XDG_CONFIG_HOME: path.join(profile, 'config'),
    XDG_CACHE_HOME: path.join(profile, 'cache'), XDG_DATA_HOME: path.join(profile, 'data'),
    MOZ_CRASHREPORTER_DISABLE: '1' };
  const child = spawn(kFirefox, ['--headless', '--no-remote', '--profile', profile, '--remote-debugging-port', '0',
    `--width=${width}`, `--height=${height}`, 'about:blank'], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  const browser = new Browser(child, profile);
  try {
    await new Promise((resolve, reject) => {
      child.once('error', (error) => reject(new Error(`${kFirefox} cannot be started (ZWERPEL_FIREFOX chooses another): ${error.message}`)));
      child.once('spawn', resolve);
    });
    const url = await new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(browser.failure('no BiDi address')), 30000 * kPatience);
      const look = () => {
        const m = /WebDriver BiDi listening on (ws:\/\/[^\s]+)/.exec(browser.stderr);
        if (m) { clearTimeout(timer); resolve(m[1]); } else if (browser.exited) { clearTimeout(timer); reject(browser.failure('firefox ended')); }
        else setTimeout(look, 50);
      };
      look();
    });
    browser.attach(await openSocket(url.replace(/\/?$/, '/session')));
    await browser.send('session.new', { capabilities: { alwaysMatch: { acceptInsecureCerts: false } } });
    await browser.send('session.subscribe', { events: ['browsingContext.load'] });
  } catch (error) {
    await browser.close();
    throw error;
  }
  return browser;
}

// The top-level browsing context of a fresh browser (or a new tab).
async function openPage(browser, newTab) {
  let context;
  if (newTab) context = (await browser.send('browsingContext.create', { type: 'tab' })).context;
  else context = (await browser.send('browsingContext.getTree', {})).contexts[0].context;
  const page = {
    context,
    browser,
    loads: 0,
    navigate: (url) => browser.send('browsingContext.navigate', { context, url, wait: 'none' }),
    close: () => browser.send('browsingContext.close', { context }),
  };
  browser.on((message) => { if (message.method === 'browsingContext.load' && message.params.context === context) ++page.loads; });
  return page;
}

// The value of `expression` in the page (a promise is awaited), carried
// over as JSON.
async function evaluate(page, expression) {
  const reply = await page.browser.send('script.evaluate', {
    expression: `(async () => JSON.stringify(await (${expression})))()`,
    target: { context: page.context }, awaitPromise: true, resultOwnership: 'none',
  });
  if (reply.type === 'exception') throw new Error('page: ' + (reply.exceptionDetails.text || JSON.stringify(reply.exceptionDetails)));
  const text = reply.result.value;
  return text === undefined ? undefined : JSON.parse(text);
}

// A script run in every document of the browser before the page's own.
function beforeEveryPage(browser, script) {
  return browser.send('script.addPreloadScript', { functionDeclaration: `() => { ${script} }` });
}

// WebDriver's code points for the keys without a character.
const kKeys = {
  Enter: '\uE007', Escape: '\uE00C', Backspace: '\uE003', Tab: '\uE004', Shift: '\uE008', Ctrl: '\uE009',
  End: '\uE010', Home: '\uE011', ArrowLeft: '\uE012', ArrowUp: '\uE013', ArrowRight: '\uE014', ArrowDown: '\uE015',
  PageDown: '\uE00F', F5: '\uE035',
};

// Presses and lets go of `key` (a character or a name of kKeys), with the
// modifiers named held ('Ctrl', 'Shift').
async function press(page, key, { modifiers = [] } = {}) {
  const value = kKeys[key] || key;
  const actions = [...modifiers.map((m) => ({ type: 'keyDown', value: kKeys[m] })),
    { type: 'keyDown', value }, { type: 'keyUp', value }, ...modifiers.reverse().map((m) => ({ type: 'keyUp', value: kKeys[m] }))];
  await page.browser.send('input.performActions', { context: page.context, actions: [{ type: 'key', id: 'keyboard', actions }] });
}

module.exports = { launch, openPage, evaluate, beforeEveryPage, press, kPatience };
