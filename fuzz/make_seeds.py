#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets, one folder a target.

    fuzz/make_seeds.py ROOT BIN OUT

ROOT is the source tree, BIN a build's bin folder (its message files and
phrasebin.ini), OUT the folder that gets OUT/chart, OUT/window, ... made anew.
scripts/fuzz.sh starts libFuzzer from these seeds; the normal builds' tests
run every target on them once. Several files of one input are joined by lines
"%%%%" (fuzz_common.h's Split).
"""
import pathlib
import re
import shutil
import sys

TARGETS = ("chart", "window", "messagefile", "ini", "msgc", "sqltranslate", "dates", "format")
SEPARATOR = b"\n%%%%\n"


def join(out, files):
    out.write_bytes(SEPARATOR.join(f.read_bytes() for f in files))


def charts(root, out):
    # The demo charts, each part in the target's order .gna .sch .V01 .C01
    # .L01 .N01; the other views fill the same places.
    d = root / "demo"
    sets = {
        "demo": ("demo.gna", "demo.sch", "demo.V01", "demo.C01", "demo.L01", "demo.N01"),
        "demo-views": ("demo.gna", "demo.sch", "demo.V02", "demo.V03"),
        "demo-main": ("demo.gna",),
        "plant": ("plant.gna", "plant.sch", "plant.V01", "plant.C01", "plant.L01", "plant.N01"),
        "plant-views": ("plant.gna", "plant.sch", "plant.V04", "plant.C05", "plant.L02"),
    }
    for name, files in sets.items():
        join(out / name, [d / f for f in files])


def message_files(root, bin_dir, out):
    fixtures = root / "utl/MessageLib/tests/fixtures"
    for f in sorted(fixtures.glob("*.msg")) + sorted(bin_dir.glob("*.msg")):
        shutil.copy(f, out / f.name)


def ini_files(root, bin_dir, out):
    golden = root / "utl/MessageLib/tests/fixtures/golden.msg"
    ini = bin_dir / "phrasebin.ini"
    if not ini.exists():
        return
    join(out / "phrasebin", [ini, golden])
    # Every language named by the ini file reads the scratch folder's eng.msg.
    eng = re.sub(rb"=.*", b"=eng.msg", ini.read_bytes())
    (out / "eng").write_bytes(eng + SEPARATOR + golden.read_bytes())


def message_sources(root, out):
    for f in sorted((root / "utl/MessageLib/tests/fixtures").glob("*.txt")) + sorted(
            (root / "messages").glob("*.txt")):
        shutil.copy(f, out / f.name)


def sql_texts(root, out):
    # The SQL texts of the translator's tests and of the database library.
    keywords = re.compile(r'^\s*(SELECT|INSERT|UPDATE|DELETE|ALTER|LOCK|SET|TRUNCATE|COMMIT|'
                          r'ROLLBACK|SAVEPOINT|CREATE|DROP)\b', re.I)
    texts = set()
    for folder in ("platform/oci/tests", "utl/sqllib", "client/skedra/src"):
        for path in sorted((root / folder).rglob("*.cpp")):
            for literal in re.findall(r'"((?:[^"\\\n]|\\.)*)"', path.read_text(errors="replace")):
                if keywords.match(literal):
                    texts.add(literal.encode().decode("unicode_escape"))
    for i, text in enumerate(sorted(texts)):
        (out / f"sql{i:04d}").write_text(text)


def dates(out):
    # The format, a line feed, then the date text.
    seeds = {
        "chart": "%Y.%m.%d %H:%M\n2024.03.04 06:00",
        "short": "%d/%m/%y %H:%M:%S\n09/03/24 23:59:59",
        "names": "%a %d %B %Y\nMon 04 March 2024",
        "zero": "%Y.%m.%d %H:%M\n____.__.__ __:__",
    }
    for name, text in seeds.items():
        (out / name).write_text(text)


def formats(root, out):
    # The message texts that hold a directive, each for every caller (first
    # byte the output size, 0 for 1024; second byte the caller).
    texts = set()
    for source in sorted((root / "messages").glob("*.txt")):
        for line in source.read_text(errors="replace").splitlines():
            _, tab, text = line.partition("\t")
            if tab and "%" in text:
                texts.add(text.replace("\\n", "\n").encode())
    for i, text in enumerate(sorted(texts)):
        for caller in range(5):
            (out / f"text{i:03d}-{caller}").write_bytes(bytes([0, caller]) + text)
    (out / "short").write_bytes(bytes([9, 4]) + b"%-*.*f|%s")


def main(argv):
    if len(argv) != 4:
        sys.exit("usage: make_seeds.py ROOT BIN OUT")
    root, bin_dir, out = (pathlib.Path(a).resolve() for a in argv[1:])
    shutil.rmtree(out, ignore_errors=True)
    for t in TARGETS:
        (out / t).mkdir(parents=True)
    charts(root, out / "chart")
    charts(root, out / "window")
    message_files(root, bin_dir, out / "messagefile")
    ini_files(root, bin_dir, out / "ini")
    message_sources(root, out / "msgc")
    sql_texts(root, out / "sqltranslate")
    dates(out / "dates")
    formats(root, out / "format")
    empty = [t for t in TARGETS if not any((out / t).iterdir())]
    if empty:
        sys.exit("make_seeds.py: no seed for " + ", ".join(empty))


if __name__ == "__main__":
    main(sys.argv)
