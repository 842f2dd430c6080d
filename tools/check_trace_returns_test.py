#!/usr/bin/env python3
"""Tests of check_trace_returns.py: which returns of a traced function it
reports, on small sources."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_trace_returns  # noqa: E402


def lines_reported(source):
    with tempfile.NamedTemporaryFile("w", suffix=".cpp", delete=False) as f:
        f.write(source)
        path = f.name
    try:
        return [int(fault.split(":")[1]) for fault in check_trace_returns.check_file(path)]
    finally:
        os.unlink(path)


class PlainReturns(unittest.TestCase):
    def test_table(self):
        cases = [
            ("a plain return of a valued function",
             'int A::F(int x) {\n'
             '  QGS_TRACE("A::F", HV_RET_INT);\n'
             '  if (x) return 1;\n'
             '  HV_RETURN(0);\n'
             '}\n', [3]),
            ("every plain return, over several lines",
             'bool G() {\n'
             '  HV_TRACE_ARGS(12, 2, "G", HV_RET_BOOL, "%d", 1);\n'
             '  if (a)\n'
             '    return\n'
             '        true;\n'
             '  return false;\n'
             '}\n', [4, 6]),
            ("only HV_RETURN",
             'int F() {\n'
             '  QGS_TRACE_ARGS("F", HV_RET_INT, "%s", "return 1;");\n'
             '  // return 2;\n'
             '  HV_RETURN(3);\n'
             '}\n', []),
            ("a function that reports no value",
             'int F() {\n'
             '  QGS_TRACE("F", HV_RET_NONE);\n'
             '  return 1;\n'
             '}\n', []),
            ("returns of lambdas and local classes",
             'int F(std::vector<int>& v) {\n'
             '  QGS_TRACE("F", HV_RET_INT);\n'
             '  std::sort(v.begin(), v.end(), [](int a, int b) { return a < b; });\n'
             '  auto g = [&]() -> int {\n'
             '    if (v.empty()) { return 0; }\n'
             '    return 1;\n'
             '  };\n'
             '  struct Local {\n'
             '    int h() { return 2; }\n'
             '  };\n'
             '  for (int i : v) {\n'
             '    if (i) { return i; }\n'
             '  }\n'
             '  HV_RETURN(g());\n'
             '}\n', [12]),
            ("the next function is not the traced one",
             'int F() {\n'
             '  QGS_TRACE("F", HV_RET_INT);\n'
             '  HV_RETURN(1);\n'
             '}\n'
             'int G() { return 2; }\n', []),
            ("the macros' definitions",
             '#define QGS_TRACE(name, returnKind) HV_TRACE(10, 1, name, returnKind)\n'
             'int F() { return 1; }\n', []),
        ]
        for name, source, expected in cases:
            with self.subTest(name):
                self.assertEqual(expected, lines_reported(source))

    def test_exit_status(self):
        with tempfile.TemporaryDirectory() as folder:
            clean = os.path.join(folder, "clean.cpp")
            with open(clean, "w") as f:
                f.write('int F() {\n  QGS_TRACE("F", HV_RET_INT);\n  HV_RETURN(1);\n}\n')
            self.assertEqual(0, check_trace_returns.main(["check", folder]))
            with open(os.path.join(folder, "plain.h"), "w") as f:
                f.write('inline int G() {\n  QGS_TRACE("G", HV_RET_INT);\n  return 1;\n}\n')
            self.assertEqual(1, check_trace_returns.main(["check", folder]))


if __name__ == "__main__":
    unittest.main()
