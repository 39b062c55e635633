# The one pass/fail reporter of the shell tests, sourced: a line per check
# ("  ok    NAME" or "  FAIL  NAME: WHY") and the counts in PASSED and
# FAILED. A script that can say more about a failure (the screen it saw)
# defines fail_context, which fail runs after its line.
PASSED=0
FAILED=0
pass() { PASSED=$((PASSED + 1)); echo "  ok    $1"; }
fail() {
    FAILED=$((FAILED + 1))
    echo "  FAIL  $1${2:+: $2}"
    if command -v fail_context >/dev/null; then fail_context; fi
}
