"""Runs one python test suite, test_NAME.py in the current folder, as one CTest test
(cmake/python_suites.cmake): as `python3 -m unittest -v test_NAME` runs it, and with a status
that tells CTest what came of it.

  0   every test passed, or some of them were skipped and the others passed
  1   a test failed, or none ran
  77  every test was skipped: CTest reports the suite as skipped (its SKIP_RETURN_CODE), so that
      a suite that runs nothing never shows as passed

Each skip ends the output with a line of its own, "Skipped: TEST: REASON", which ./run-tests
gathers into its summary (tests/skipped_tests.py)."""

import os
import sys
import unittest

SKIPPED_STATUS = 77


class CountingResult(unittest.TextTestResult):
    """unittest's verbose result that also tells which tests ran: a test some of whose subtests
    were skipped ran, one skipped whole did not, and a class or module whose set-up skipped is
    among the skips but was never a test that started."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.started = set()
        self.skipped_whole = set()

    def startTest(self, test):
        super().startTest(test)
        self.started.add(test.id())

    def addSkip(self, test, reason):
        super().addSkip(test, reason)
        if not hasattr(test, "test_case"):  # a subtest has the test that it is part of
            self.skipped_whole.add(test.id())

    def ran(self):
        return len(self.started - self.skipped_whole)


def main(name):
    # The suite and its helpers are imported from the current folder, as `-m unittest` does.
    sys.path.insert(0, os.getcwd())
    suite = unittest.defaultTestLoader.loadTestsFromName(name)
    result = unittest.TextTestRunner(verbosity=2, resultclass=CountingResult).run(suite)
    for test, reason in result.skipped:
        print(f"Skipped: {test}: {reason}", file=sys.stderr)
    if not result.wasSuccessful():
        return 1
    if result.ran() == 0 and not result.skipped:
        print(f"{name}: no test ran", file=sys.stderr)
        return 1
    return SKIPPED_STATUS if result.ran() == 0 else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
