"""Says why each skipped test was skipped, after ctest's summary (./run-tests runs it on the
results that ctest wrote with --output-junit): every CTest test that was skipped, and every test
inside one that ran but skipped in part (a python suite's tests, GoogleTest's in a run of a
whole test program), each with the reason that the test gave. Prints nothing when nothing was
skipped.

  python3 tests/skipped_tests.py RESULTS.xml"""

import sys
import xml.etree.ElementTree as ElementTree

PYTHON_SKIP = "Skipped: "  # tests/run_python_suite.py's line for each skip


def skips_in(output):
    """(test, "TEST: REASON") for each skip that the output tells of: GoogleTest's
    "FILE:LINE: Skipped" and the lines of its reason up to "[  SKIPPED ] TEST", and the python
    suites' lines."""
    found = []
    running, reason = None, None
    for line in output.splitlines():
        if line.startswith("[ RUN      ] "):
            running, reason = line[13:].strip(), None
        elif running and reason is None and line.endswith(": Skipped"):
            reason = []
        elif running and line.startswith("[  SKIPPED ] " + running):
            found.append((running, f"{running}: {' '.join(reason or []) or 'no reason given'}"))
            running, reason = None, None
        elif reason is not None:
            reason.append(line.strip())
        elif line.startswith(PYTHON_SKIP):
            found.append((None, line[len(PYTHON_SKIP):]))
    return found


def main(results_file):
    lines = []
    skipped_names = set()
    cases = ElementTree.parse(results_file).getroot().iter("testcase")
    for case in sorted(cases, key=lambda case: case.get("status") == "run"):
        name = case.get("name")
        output_element = case.find("system-out")
        output = output_element.text or "" if output_element is not None else ""
        skipped_whole = case.get("status") != "run" and case.find("skipped") is not None
        if skipped_whole:
            skipped_names.add(name)
        for test, said in skips_in(output):
            # A GoogleTest test that CTest runs alone, and again in a run of the whole program.
            if test in skipped_names and not skipped_whole:
                continue
            # A GoogleTest test that CTest runs alone is named as CTest names it.
            lines.append(f"\t{said}" if test == name else f"\t{name}: {said}")
        if skipped_whole and not any(line.startswith(f"\t{name}") for line in lines):
            # A test of its own kind says why in its last words.
            said = [line.strip() for line in output.splitlines() if line.strip()]
            lines.append(f"\t{name}: {said[-1] if said else 'the test gave no reason'}")
    if lines:
        print("\nWhy tests were skipped:")
        print("\n".join(lines))


if __name__ == "__main__":
    main(sys.argv[1])
