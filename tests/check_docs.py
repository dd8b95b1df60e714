"""Fails when a bullet of docs/QUIRKS.md or docs/FIDELITY.md names no test that holds it, or
names a test this build does not register.

    python3 check_docs.py --ctest CTEST --build BUILD_DIR DOC...

Every bullet (a line starting "- " and the indented lines after it) ends with the tests that
hold it, in one form:

    Tests: `GameTick.TurningBackBitesOnlyASnakeOfTwoOrMoreCells`, `gtk_e2e_play`.

each name as ctest lists it; a name ending in `*` stands for every test it begins (at least
one must be registered), for parameterised GoogleTest names and families of cases. The
registered tests come from `ctest --show-only=json-v1`, run on a copy of the build folder's test
files: ctest writes its log (Testing/Temporary/LastTest.log) wherever it runs, even to list the
tests, and the test run this check is part of keeps its log there.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

TESTS = re.compile(r"Tests: (`[^`]+`(?:, `[^`]+`)*)\.$")
NAME = re.compile(r"`([^`]+)`")


def registered(ctest, build):
    # The CTestTestfile.cmake files name their folders relative to one another and everything
    # else by its absolute path, so a copy of them alone lists the same tests.
    copy = tempfile.mkdtemp(prefix="snake-docs-ctest-")
    try:
        for folder, _, files in os.walk(build):
            if "CTestTestfile.cmake" in files:
                into = os.path.join(copy, os.path.relpath(folder, build))
                os.makedirs(into, exist_ok=True)
                shutil.copy(os.path.join(folder, "CTestTestfile.cmake"), into)
        out = subprocess.run([ctest, "--show-only=json-v1"], cwd=copy, check=True,
                             capture_output=True, text=True).stdout
    finally:
        shutil.rmtree(copy, ignore_errors=True)
    # A parameterised GoogleTest name carries its parameter after "  # GetParam() = ".
    return [t["name"].split("  # ")[0] for t in json.loads(out)["tests"]]


def bullets(path):
    """(line number, text) of each bullet, its continuation lines joined."""
    found, current = [], None
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if line.startswith("- "):
                current = [number, line[2:].strip()]
                found.append(current)
            elif current is not None and line.startswith(" ") and line.strip():
                current[1] += " " + line.strip()
            else:
                current = None
    return [tuple(b) for b in found]


def problems(path, names):
    said = []
    for number, text in bullets(path):
        shown = os.path.join(os.path.basename(os.path.dirname(path)), os.path.basename(path))
        where = "%s:%d (%s)" % (shown, number, text[:60])
        match = TESTS.search(text)
        if not match:
            said.append("%s: names no test: it must end with Tests: `NAME`, `NAME`." % where)
            continue
        for name in NAME.findall(match.group(1)):
            if name.endswith("*"):
                if not any(n.startswith(name[:-1]) for n in names):
                    said.append("%s: no registered test begins %s" % (where, name[:-1]))
            elif name not in names:
                said.append("%s: no registered test %s" % (where, name))
    return said


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ctest", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("docs", nargs="+")
    args = parser.parse_args()
    names = set(registered(args.ctest, args.build))
    said = [p for doc in args.docs for p in problems(doc, names)]
    for line in said:
        print(line)
    counted = sum(len(bullets(doc)) for doc in args.docs)
    print("%d bullets in %d documents, %d problems" % (counted, len(args.docs), len(said)))
    return 1 if said else 0


if __name__ == "__main__":
    sys.exit(main())
