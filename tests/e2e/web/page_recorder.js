// What the browser tests put into the page: a script that records the
// page's sound and keys where the test can read them.
'use strict';

// Put into the page before its own scripts: notes every AudioContext, every
// oscillator's wave, pitch, start and stop (on the audio clock), when the
// context goes to sleep, and which keys the page kept from the browser.
const kAudioRecorder = `(() => {
  const record = window.zwerpelAudio = { contexts: 0, tones: [], state: 'none', startedAt: 0, suspendedAt: 0 };
  // Keys as they leave the page, after the game's own listener, with what
  // the page did with them. While zwerpelHoldKeys is set the browser then
  // does not act on them either (F5 and Ctrl+R would load the page again).
  const keys = window.zwerpelKeys = [];
  window.zwerpelHoldKeys = false;
  window.addEventListener('keydown', (event) => {
    const held = ['Control', 'Shift', 'Alt', 'Meta'].filter((m) => event.getModifierState(m) && m !== event.key);
    keys.push([...held, event.key].join('+') + (event.defaultPrevented ? ' kept' : ' left'));
    if (window.zwerpelHoldKeys) event.preventDefault();
  });
  const Base = window.AudioContext;
  window.AudioContext = class extends Base {
    constructor(...args) {
      super(...args);
      record.contexts += 1;
      record.startedAt = performance.now();
      this.addEventListener('statechange', () => {
        record.state = this.state;
        if (this.state === 'suspended') record.suspendedAt = performance.now();
      });
    }
    createOscillator() {
      const oscillator = super.createOscillator();
      const tone = {};
      record.tones.push(tone);
      const start = oscillator.start.bind(oscillator), stop = oscillator.stop.bind(oscillator);
      oscillator.start = (t) => { Object.assign(tone, { type: oscillator.type, frequency: oscillator.frequency.value, start: t, at: performance.now() }); start(t); };
      oscillator.stop = (t) => { tone.stop = t; stop(t); };
      return oscillator;
    }
  };
})();`;

module.exports = { kAudioRecorder };
