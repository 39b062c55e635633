"""The one pass/fail reporter of the Python drivers and tests: a line per
check ("  ok    NAME" or "  FAIL  NAME: WHY"), the counts, and the closing
line. A benchmark that only notes what it did not see makes it quiet."""


class Report:
    """Counts checks and prints them (unless `quiet`)."""

    def __init__(self, quiet=False):
        self.quiet = quiet
        self.passed, self.failed = [], []

    def ok(self, name):
        self.passed.append(name)
        if not self.quiet:
            print("  ok    " + name, flush=True)

    def fail(self, name, why=""):
        self.failed.append(name)
        if not self.quiet:
            print("  FAIL  " + name + (": " + why if why else ""), flush=True)

    def __call__(self, passed, name, why=""):
        """ok, or fail with `why` (given either way, shown only on a failure)."""
        if passed:
            self.ok(name)
        else:
            self.fail(name, why)

    def summary(self):
        """The closing line; True when something passed and nothing failed."""
        print("%d passed, %d failed" % (len(self.passed), len(self.failed)))
        return bool(self.passed) and not self.failed
