#!/usr/bin/env python3
"""Lists the unittest classes, or their test methods, of a test script, one
name a line ("Class" or "Class.test_method"), as the script takes them on
its command line. CMake calls it when it configures, so that each becomes a
test of its own that CTest may run beside the others (cmake/tests.cmake).

    list_tests.py SCRIPT class|method

The script is imported, not run: its module-level code must not need the
arguments it is run with.
"""
import importlib
import os
import sys
import unittest


def cases(suite):
    for test in suite:
        if isinstance(test, unittest.TestSuite):
            yield from cases(test)
        else:
            yield test


def main():
    script, each = sys.argv[1], sys.argv[2]
    sys.path.insert(0, os.path.dirname(os.path.abspath(script)))
    module = importlib.import_module(os.path.splitext(os.path.basename(script))[0])
    names = []
    for test in cases(unittest.defaultTestLoader.loadTestsFromModule(module)):
        cls, method = type(test).__name__, test._testMethodName
        name = cls if each == "class" else f"{cls}.{method}"
        if name not in names:
            names.append(name)
    if not names:
        sys.exit(f"{script}: no tests")
    print("\n".join(names))


if __name__ == "__main__":
    main()
