#!/usr/bin/env python3
"""Summary of the suites that scripts/test.sh ran.

Usage: suite-summary.py RESULTS_DIR
RESULTS_DIR holds, for each suite in the order run, a folder NN-name with:
  title    one line: what the suite is ("plain build, as root")
  status   one line: "ran" when ctest ran, else why the suite did not run
  times    one line: build and test seconds
  rc       one line: ctest's exit status
  out      ctest's console output
  log      ctest's LastTest.log (the output of every test, with the skips' reasons)
  left     what the tests left in the suite's temporary folder and home, one path a line
Prints every suite's figures, its failed tests and its skipped tests with their reasons,
then a closing line "total: N passed, N failed, N skipped" (a suite that did not run, or whose
ctest ended with an error although no test failed, counts as one failed; so does a suite that
left something behind). Exits 1 when any suite failed or did not run, else 0.
"""
import os
import re
import sys

# " 12/581 Test  #13: Name .......   Passed    0.01 sec" and its ***Failed, ***Skipped,
# ***Timeout, ***Exception: SegFault, Subprocess aborted***Exception:, ***Not Run (Disabled)
# ... forms. A name may hold spaces ("Suite/Case.Name/C  # GetParam() = C"); dots pad it.
RESULT = re.compile(r"^\s*\d+/\d+ Test\s+#\d+: (.*?)\s+[0-9.]+ sec\s*$")


def parse_result(line):
    """(name, outcome) of a result line of ctest's console, or None."""
    m = RESULT.match(line)
    if not m:
        return None
    body = m.group(1)
    if body.endswith(" Passed") and "***" not in body:
        return body[: -len("Passed")].rstrip(" ."), "Passed"
    at = body.find("***")
    if at < 0:
        return None
    padded = re.match(r"(.*?)(?: \.+|\s{2,})([^.]*)$", body[:at])
    name, before = (padded.group(1), padded.group(2).strip()) if padded else (body[:at], "")
    return name, (before + " " + body[at:]).strip()


TESTING = re.compile(r"^\d+/\d+ Testing: (.+)$")


def read(path, default=""):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return default


def outputs(log):
    """Each test's output in LastTest.log, by test name."""
    found = {}
    name, lines, inside = None, [], False
    for line in log.splitlines():
        m = TESTING.match(line)
        if m:
            name, lines, inside = m.group(1), [], False
        elif name is not None and line == "Output:":
            inside = True
        elif inside and line == "<end of output>":
            found[name] = lines[1:] if lines and lines[0].startswith("-----") else lines
            inside = False
        elif inside:
            lines.append(line)
    return found


def skip_reason(lines):
    """GoogleTest's "FILE:LINE: Skipped" is followed by the reason, up to "[  SKIPPED ]"."""
    for i, line in enumerate(lines):
        if line.endswith(": Skipped"):
            reason = []
            for text in lines[i + 1:]:
                if text.startswith("[  SKIPPED ]"):
                    break
                if text.strip():
                    reason.append(text.strip())
            if reason:
                return " ".join(reason)[:300]
    # A test that skips in its own words (ctest's SKIP_RETURN_CODE or regular expression):
    # the last words it printed.
    said = [l.strip() for l in lines if l.strip() and not l.startswith("[")]
    return said[-1][:300] if said else "(the test gave no reason)"


def main():
    results = sys.argv[1]
    totals = {"passed": 0, "failed": 0, "skipped": 0}
    broken = False
    print()
    print("=" * 78)
    print("Summary of the suites")
    for suite in sorted(os.listdir(results)):
        folder = os.path.join(results, suite)
        if not os.path.isdir(folder):
            continue
        title = read(os.path.join(folder, "title")).strip() or suite
        status = read(os.path.join(folder, "status")).strip()
        times = read(os.path.join(folder, "times")).strip()
        if status != "ran":
            # Counted as one failure, so that the closing line does not read as a pass.
            broken = True
            totals["failed"] += 1
            print(f"\n{title}: NOT RUN ({status}); counted as 1 failed")
            continue
        passed, failed, skipped, disabled = [], [], [], []
        for line in read(os.path.join(folder, "out")).splitlines():
            found = parse_result(line)
            if not found:
                continue
            name, outcome = found
            if outcome == "Passed":
                passed.append(name)
            elif outcome == "***Skipped":
                skipped.append(name)
            elif outcome == "***Not Run (Disabled)":
                disabled.append(name)
            else:
                failed.append((name, " ".join(outcome.replace("***", " ").split())))
        if not passed and not failed and not skipped:
            broken = True
            totals["failed"] += 1
            print(f"\n{title}: NO TEST RAN (see ctest's output above); counted as 1 failed")
            continue
        # A ctest that was cut short (killed, or ended by an error of its own) leaves the tests
        # after that point unlisted: the ones listed are not the whole suite.
        rc = read(os.path.join(folder, "rc")).strip()
        if rc not in ("", "0") and not failed:
            failed.append(("(the suite itself)", f"ctest ended with status {rc}: not every test ran"))
        # A folder left behind is one finding, not one for each file in it: the top entries,
        # each with how many paths it holds and the deepest of them.
        tops = {}
        for path in read(os.path.join(folder, "left")).splitlines():
            if path.strip():
                top = "/".join(path.split("/")[:2])
                count, deepest = tops.get(top, (0, top))
                tops[top] = (count + 1, path if path.count("/") > deepest.count("/") else deepest)
        if tops:
            failed.append(("(left behind)", f"{len(tops)} entries in the suite's temporary folder or home"))
        said = outputs(read(os.path.join(folder, "log")))
        extra = f", {len(disabled)} disabled" if disabled else ""
        print(f"\n{title}: {len(passed)} passed, {len(failed)} failed, {len(skipped)} skipped{extra}"
              + (f" ({times})" if times else ""))
        for name, result in failed:
            print(f"    FAILED  {name} ({result})")
        for top in sorted(tops)[:20]:
            count, deepest = tops[top]
            print(f"    left    {top}" + (f" ({count} paths, as {deepest})" if count > 1 else ""))
        if len(tops) > 20:
            print(f"    left    ... and {len(tops) - 20} more")
        for name in skipped:
            print(f"    skipped {name}: {skip_reason(said.get(name, []))}")
        totals["passed"] += len(passed)
        totals["failed"] += len(failed)
        totals["skipped"] += len(skipped)
        broken = broken or bool(failed)
    print()
    print(f"total: {totals['passed']} passed, {totals['failed']} failed, {totals['skipped']} skipped")
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main())
