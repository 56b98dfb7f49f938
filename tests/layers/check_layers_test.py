#!/usr/bin/env python3
"""tools/check-layers on small trees: what it lets through and what it
refuses, each fault named by file and line."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(__file__), "..", "..", "tools", "check-layers")

TABLE = """# Layers

| Layer | Folder | May include |
|---|---|---|
| bottom | `low/` (`low.h`, `other/`) | nothing |
| middle | `mid/` | `low/` |
| one file | `mid/main.cpp` (a front end) | `mid/`, `top/` |
| top | `top/` | `mid/mid.h` |
| tests | `tests/` | anything |
"""

# name, files beside the table, exit status, the faults listed (each
# "FILE:LINE" and a word of its reason)
CASES = [
    ("downward includes pass", {
        "low/low.h": "",
        "mid/mid.h": '#include "../low/low.h"\n',
        "mid/mid.cpp": '#include "mid.h"\n#include <vector>\n#include "low.h"\n',
        "top/top.cpp": '#include "../mid/mid.h"\n',
        "tests/t.cpp": '#include "../top/top.cpp"\n',
    }, 0, []),
    ("an upward include is refused", {
        "low/low.h": "",
        "low/low.cpp": '#include "low.h"\n\n#include "../mid/mid.h"\n',
        "mid/mid.h": "",
    }, 1, [("low/low.cpp:3", "not in the row")]),
    ("a file of a folder not named is refused", {
        "mid/mid.cpp": '  #  include "../top/top.h"\n',
        "top/top.h": "",
    }, 1, [("mid/mid.cpp:1", "not in the row")]),
    ("a row of one file is its own, the longest match", {
        "mid/main.cpp": '#include "../top/top.h"\n#include "mid.h"\n',
        "mid/mid.h": "",
        "top/top.h": "",
    }, 0, []),
    ("a row naming one file lets only that file in", {
        "mid/mid.h": "",
        "mid/other.h": "",
        "top/top.cpp": '#include "mid.h"\n#include "other.h"\n',
    }, 1, [("top/top.cpp:2", "not in the row")]),
    ("only headers cross folders", {
        "low/low.cpp": "",
        "mid/mid.cpp": '#include "../low/low.cpp"\n',
    }, 1, [("mid/mid.cpp:1", "not a header")]),
    ("a file in no row is refused", {
        "stray/s.cpp": "",
        "lower/l.h": "",
    }, 1, [("stray/s.cpp", "no row"), ("lower/l.h", "no row")]),
    ("a bare name that two folders hold is refused", {
        "low/same.h": "",
        "top/same.h": "",
        "mid/mid.cpp": '#include "same.h"\n',
    }, 1, [("mid/mid.cpp:1", "could be any")]),
    ("a row's folders are those before its (", {
        "other/o.h": "",
    }, 1, [("other/o.h", "no row")]),
]


class CheckLayers(unittest.TestCase):
    def run_on(self, files, table=TABLE):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "docs"))
            with open(os.path.join(root, "docs", "ARCHITECTURE.md"), "w") as f:
                f.write(table)
            for path, text in files.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w") as f:
                    f.write(text)
            p = subprocess.run([CHECK, "--root", root], capture_output=True, text=True)
        return p.returncode, p.stdout.splitlines(), p.stderr

    def test_cases(self):
        for name, files, status, faults in CASES:
            with self.subTest(name):
                code, lines, err = self.run_on(files)
                self.assertEqual(code, status, f"{lines} {err}")
                self.assertEqual(len(lines), len(faults), lines)
                for where, why in faults:
                    self.assertTrue(any(l.startswith(where + ":") and why in l
                                        for l in lines), f"{where} ({why}) not in {lines}")

    def test_no_table_cannot_judge(self):
        code, lines, err = self.run_on({"low/low.h": ""}, table="# no table here\n")
        self.assertEqual(code, 2)
        self.assertIn("no table", err)


if __name__ == "__main__":
    unittest.main()
