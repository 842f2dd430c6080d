#!/usr/bin/env python3
"""Tests of check_program_target.py: which command lists of the target of
./run it passes and which faults it names."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_program_target  # noqa: E402

# The commands of a target that builds what the program needs and nothing more.
GOOD = [
    "/usr/bin/c++ -O2 -c ../../client/skedra/src/main.cpp -o client/skedra/main.cpp.o",
    ": && /usr/bin/c++ -O2 client/skedra/main.cpp.o -o bin/skedra  libskedra_shell.a && :",
    ": && /usr/bin/c++ -shared -o bin/libskedra.so companion/entry.cpp.o && :",
    ": && /usr/bin/c++ -shared -o bin/libphrasebox.so utl/phrasebox.cpp.o && :",
    "cd /b/messages && /b/bin/msgc compile /s/messages/ENU.txt /b/bin/ENU.msg 16",
    "cd /b/companion && /usr/lib/qt6/bin/lrelease -silent /s/libskedra_fr.ts -qm /b/bin/libskedra_fr.qm",
]


class Faults(unittest.TestCase):
    def test_the_program_and_its_run_time_files_pass(self):
        self.assertEqual(check_program_target.faults(GOOD), [])

    def test_each_missing_piece_is_named(self):
        cases = [
            ("-o bin/skedra ", "the program"),
            ("-o bin/libskedra.so", "the companion library"),
            ("-o bin/libphrasebox.so", "phrasebox"),
            ("msgc compile", "the message files"),
            ("lrelease", "the companion library's translations"),
        ]
        for marker, what in cases:
            with self.subTest(what):
                commands = [c for c in GOOD if marker not in c]
                self.assertEqual(check_program_target.faults(commands), ["nothing builds " + what])

    def test_anything_of_the_tests_or_benchmarks_is_named(self):
        cases = [
            ("/usr/bin/c++ -c ../../client/skedra/tests/qgdta_test.cpp -o a.o", "a test source"),
            ("/usr/bin/c++ a.o -o bin/hvlib_tests -lgtest", "the test framework"),
            ("/usr/bin/c++ -include CMakeFiles/skedra_test_pch.dir/cmake_pch.hxx -c x.cpp",
             "the tests' precompiled header"),
            ("/usr/bin/c++ -c ../../bench/chart_bench.cpp -o b.o", "a benchmark source"),
            ("/usr/bin/c++ b.o -o bin/chart_bench -lbenchmark", "the benchmark library"),
            ("/usr/bin/c++ t.o -o bin/oci_tests", "a test program"),
        ]
        for command, what in cases:
            with self.subTest(what):
                found = check_program_target.faults(GOOD + [command])
                self.assertTrue(any(f.startswith(what + " is built") for f in found), found)


if __name__ == "__main__":
    unittest.main()
