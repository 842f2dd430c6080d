#!/usr/bin/env bash
# Builds the fuzz targets with clang in build/fuzz and runs each of them
# for the given number of seconds, starting from a seed corpus made of the
# demo chart and the tests' fixtures.
#
#   scripts/fuzz.sh SECONDS [TARGET...]
#
# Targets: chart window messagefile ini msgc sqltranslate dates format (all
# by default).
# Inputs that crash, hang or leak are kept in build/fuzz/artifacts/TARGET;
# the corpus grown so far is kept in build/fuzz/corpus/TARGET.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:?usage: scripts/fuzz.sh SECONDS [TARGET...]}
shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(chart window messagefile ini msgc sqltranslate dates format)
build=$root/build/fuzz

CC=${CC:-clang} CXX=${CXX:-clang++} cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug -DSKEDRA_FUZZ=ON >/dev/null
cmake --build "$build" --target fuzzers message_files

# Seeds. Several files of one input are joined by lines "%%%%".
seeds=$build/seeds
rm -rf "$seeds"
mkdir -p "$seeds"/{chart,window,messagefile,ini,msgc,sqltranslate,dates,format}
join() {  # join OUT FILE...
  local out=$1 first=1; shift
  : >"$out"
  for f in "$@"; do
    [ $first = 1 ] || printf '\n%%%%%%%%\n' >>"$out"
    cat "$f" >>"$out"; first=0
  done
}
d=$root/demo
join "$seeds/chart/demo" "$d/demo.gna" "$d/demo.sch" "$d/demo.V01" "$d/demo.C01" "$d/demo.L01" "$d/demo.N01"
join "$seeds/chart/demo-views" "$d/demo.gna" "$d/demo.sch" "$d/demo.V02" "$d/demo.V03"
cp "$d/demo.gna" "$seeds/chart/demo-main"
cp "$seeds"/chart/* "$seeds/window/"
fixtures=$root/utl/MessageLib/tests/fixtures
cp "$fixtures"/*.msg "$build"/bin/*.msg "$seeds/messagefile/" 2>/dev/null || true
cp "$fixtures"/*.txt "$root"/messages/*.txt "$seeds/msgc/"
ini=$(ls "$build"/bin/phrasebin.ini 2>/dev/null || true)
if [ -n "$ini" ]; then
  join "$seeds/ini/phrasebin" "$ini" "$fixtures/golden.msg"
  sed 's/=.*/=eng.msg/' "$ini" >"$seeds/ini/eng.ini"
  join "$seeds/ini/eng" "$seeds/ini/eng.ini" "$fixtures/golden.msg"
  rm "$seeds/ini/eng.ini"
fi
# The SQL texts of the translator's tests and of the database library.
python3 - "$root" "$seeds/sqltranslate" <<'PY'
import re, sys, pathlib
root, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
keywords = re.compile(r'^\s*(SELECT|INSERT|UPDATE|DELETE|ALTER|LOCK|SET|TRUNCATE|COMMIT|ROLLBACK|SAVEPOINT|CREATE|DROP)\b', re.I)
texts = set()
for folder in ("platform/oci/tests", "utl/sqllib", "client/skedra/src"):
    for path in (root / folder).rglob("*.cpp"):
        for literal in re.findall(r'"((?:[^"\\\n]|\\.)*)"', path.read_text(errors="replace")):
            if keywords.match(literal):
                texts.add(literal.encode().decode("unicode_escape"))
for i, text in enumerate(sorted(texts)):
    (out / f"sql{i:04d}").write_text(text)
PY
printf '%%Y.%%m.%%d %%H:%%M\n2024.03.04 06:00' >"$seeds/dates/chart"
printf '%%d/%%m/%%y %%H:%%M:%%S\n09/03/24 23:59:59' >"$seeds/dates/short"
printf '%%a %%d %%B %%Y\nMon 04 March 2024' >"$seeds/dates/names"
printf '%%Y.%%m.%%d %%H:%%M\n____.__.__ __:__' >"$seeds/dates/zero"
# Formats: the message texts that hold a directive, each for every caller
# (first byte the output size, 0 for 1024; second byte the caller).
python3 - "$root" "$seeds/format" <<'PY'
import pathlib, sys
root, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
texts = set()
for source in (root / "messages").glob("*.txt"):
    for line in source.read_text(errors="replace").splitlines():
        number, tab, text = line.partition("\t")
        if tab and "%" in text:
            texts.add(text.replace("\\n", "\n").encode())
for i, text in enumerate(sorted(texts)):
    for caller in range(5):
        (out / f"text{i:03d}-{caller}").write_bytes(bytes([0, caller]) + text)
(out / "short").write_bytes(bytes([9, 4]) + b"%-*.*f|%s")
PY

# The targets' scratch folders; libFuzzer's worker processes may leave theirs.
export TMPDIR=$build/tmp
rm -rf "$TMPDIR"
mkdir -p "$TMPDIR"

status=0
for t in "${targets[@]}"; do
  corpus=$build/corpus/$t artifacts=$build/artifacts/$t
  mkdir -p "$corpus" "$artifacts"
  dict=()
  [ -f "$root/fuzz/$t.dict" ] && dict=(-dict="$root/fuzz/$t.dict")
  # The toolkit's font and platform caches stay allocated to the end.
  [ "$t" = window ] && dict+=(-detect_leaks=0)
  echo "== fuzz_$t: $seconds s"
  if ! (cd "$build" && "$build/bin/fuzz_$t" "$corpus" "$seeds/$t" \
          -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
          -close_fd_mask=3 -print_final_stats=1 "${dict[@]}" -artifact_prefix="$artifacts/" \
          >"$build/fuzz_$t.log" 2>&1); then
    echo "   finding: see $build/fuzz_$t.log and $artifacts"
    status=1
  fi
  grep -E '^(stat::number_of_executed_units|cov:|#[0-9]+ *DONE)' "$build/fuzz_$t.log" | tail -2 || true
done
rm -rf "$TMPDIR"
exit $status
