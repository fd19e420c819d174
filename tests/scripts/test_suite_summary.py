#!/usr/bin/env python3
"""The summary of scripts/test.sh over results folders as test.sh leaves them.

Usage: test_suite_summary.py PATH/TO/suite-summary.py
"""
import os
import subprocess
import sys
import tempfile
import unittest

SUMMARY = sys.argv.pop(1) if len(sys.argv) > 1 else None


def line(n, name, outcome):
    return f"{n:3d}/9 Test  #{n}: {name} {'.' * 10}{outcome}    0.01 sec"


PASSED_A = line(1, "Suite.A", "   Passed")
PASSED_B = line(2, "Suite.B", "   Passed")
FAILED_C = line(3, "Suite.C", "***Failed")
SKIPPED_D = line(4, "Suite.D", "***Skipped")
SKIP_LOG = """4/9 Testing: Suite.D
Output:
----------------------------------------------------------
[ RUN      ] Suite.D
/src/d.cpp:10: Skipped
needs root here
[  SKIPPED ] Suite.D (0 ms)
<end of output>
"""


class SuiteSummary(unittest.TestCase):
    def run_summary(self, out_lines, rc, log="", left=None):
        with tempfile.TemporaryDirectory() as results:
            suite = os.path.join(results, "01")
            os.mkdir(suite)
            files = {"title": "plain build, as root", "status": "ran", "times": "tests 0m1s",
                     "out": "\n".join(out_lines) + "\n", "log": log}
            if rc is not None:
                files["rc"] = str(rc)
            if left is not None:
                files["left"] = "\n".join(left)
            for name, text in files.items():
                with open(os.path.join(suite, name), "w", encoding="utf-8") as f:
                    f.write(text + ("\n" if name != "out" else ""))
            done = subprocess.run([sys.executable, SUMMARY, results], capture_output=True, text=True,
                                  timeout=30)
            return done.returncode, done.stdout

    def test_cases(self):
        cases = [
            # what, ctest's lines, its status, exit wanted, closing line wanted
            ("all passed", [PASSED_A, PASSED_B], 0, 0, "total: 2 passed, 0 failed, 0 skipped"),
            ("results without a status file", [PASSED_A, PASSED_B], None, 0,
             "total: 2 passed, 0 failed, 0 skipped"),
            ("a test failed", [PASSED_A, FAILED_C], 8, 1, "total: 1 passed, 1 failed, 0 skipped"),
            ("ctest cut short after two passes", [PASSED_A, PASSED_B], 143, 1,
             "total: 2 passed, 1 failed, 0 skipped"),
            ("a skip with its reason", [PASSED_A, SKIPPED_D], 0, 0, "total: 1 passed, 0 failed, 1 skipped"),
        ]
        for what, out, rc, wanted, closing in cases:
            with self.subTest(what):
                status, said = self.run_summary(out, rc, SKIP_LOG, left=[])
                self.assertEqual(status, wanted, said)
                self.assertIn(closing, said)
                if rc == 143:
                    self.assertIn("ctest ended with status 143", said)
                if what == "a skip with its reason":
                    self.assertIn("skipped Suite.D: needs root here", said)

    def test_what_the_tests_left_fails_the_suite(self):
        left = ["tmp/klom-test-aB3dE9", "tmp/klom-test-aB3dE9/home", "tmp/klom-test-aB3dE9/home/.cache",
                "tmp/klom-test-Xy7pQ2", "home/.cache", "home/.cache/openbox",
                "home/.cache/openbox/openbox.log"]
        status, said = self.run_summary([PASSED_A, PASSED_B], 0, left=left)
        self.assertEqual(status, 1, said)
        self.assertIn("total: 2 passed, 1 failed, 0 skipped", said)
        self.assertIn("FAILED  (left behind) (3 entries in the suite's temporary folder or home)", said)
        self.assertIn("left    home/.cache (3 paths, as home/.cache/openbox/openbox.log)", said)
        self.assertIn("left    tmp/klom-test-Xy7pQ2\n", said)


if __name__ == "__main__":
    unittest.main()
