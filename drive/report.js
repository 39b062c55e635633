// The one pass/fail reporter of the browser tests: `check(what, body)` runs
// body and prints "  ok    WHAT", or "  FAIL  WHAT: WHY" with the error's
// message; `tally` counts them. Chained, every check after a failure is
// skipped (and counted as failed), for checks that each build on the state
// the one before left.
'use strict';

function checks({ chained = false } = {}) {
  const tally = { passed: 0, failed: 0 };
  let broken = false;
  async function check(what, body) {
    if (broken) {
      ++tally.failed;
      console.log('  SKIP  ' + what + ' (an earlier check failed)');
      return;
    }
    try {
      await body();
      ++tally.passed;
      console.log('  ok    ' + what);
    } catch (error) {
      ++tally.failed;
      broken = chained;
      console.log('  FAIL  ' + what + ': ' + error.message);
    }
  }
  // The closing line; true when something passed and nothing failed.
  function summary(name) {
    console.log(`${name}: ${tally.passed} passed, ${tally.failed} failed`);
    return tally.failed === 0 && tally.passed > 0;
  }
  return { check, tally, summary };
}

module.exports = { checks };
