#!/usr/bin/env bash
# Builds the fuzz targets with clang in build/fuzz and runs each of them
# for the given number of seconds, starting from a seed corpus made of the
# demo charts and the tests' fixtures.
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

# The seeds (fuzz/make_seeds.py: the demo charts, the message files and
# sources, SQL texts of the sources, dates and message formats), the same
# that the normal builds' tests run each target on.
seeds=$build/seeds
python3 "$root/fuzz/make_seeds.py" "$root" "$build/bin" "$seeds"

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
