'use strict';

// The lock on the kept high scores that every tab of this site shares (the
// Web Locks API), so that two tabs never save over each other's scores:
// a tab reads the table under the shared lock and saves it under the
// exclusive one, each time over a fresh copy from IndexedDB.
var KeptScores = (function () {
  const kLockName = 'zwerpel-high-scores';
  const releases = new Map();  // hold number -> lets that lock go
  let lastHold = 0;

  // One request for the lock: resolves once it is held, with the function
  // that lets it go, or with null when it was not given.
  function request(options) {
    return new Promise(function (resolve) {
      navigator.locks.request(kLockName, options, function (lock) {
        if (!lock) { resolve(null); return null; }
        return new Promise(function (letGo) { resolve(letGo); });
      }).catch(function () { resolve(null); });
    });
  }

  // The lock, at once when no other tab holds it, else within `waitMs`;
  // null when it did not come. Only a wait needs the timer: under a
  // virtual clock (the browser tests) timers run far ahead of IndexedDB.
  async function lock(exclusive, waitMs) {
    // Without the API (an old browser, a page not served from a secure
    // origin) the folder is shared without a lock, as on a disk without locks.
    if (!navigator.locks) return function () {};
    const mode = exclusive ? 'exclusive' : 'shared';
    const now = await request({ mode: mode, ifAvailable: true });
    if (now) return now;
    const abort = new AbortController();
    const timer = setTimeout(function () { abort.abort(); }, waitMs);
    const later = await request({ mode: mode, signal: abort.signal });
    clearTimeout(timer);
    return later;
  }

  return {
    // The lock, then the kept folder read in; resolves with a hold number
    // for release, or 0 when the lock did not come in time or the folder
    // could not be read (a write would then put an old copy back over what
    // another tab kept).
    hold: async function (exclusive, waitMs) {
      const letGo = await lock(exclusive, waitMs);
      if (letGo === null) return 0;
      if (!(await ZW.syncScores(true))) {
        letGo();
        return 0;
      }
      lastHold += 1;
      releases.set(lastHold, letGo);
      return lastHold;
    },

    // Keeps the folder in IndexedDB when `keep`, then lets hold `number` go.
    // Resolves false when the folder could not be kept.
    release: async function (number, keep) {
      const kept = keep ? await ZW.syncScores(false) : true;
      const letGo = releases.get(number);
      releases.delete(number);
      if (letGo) letGo();
      return kept;
    },
  };
})();
