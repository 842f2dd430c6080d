#!/usr/bin/env bash
# Runs the chart window's random walk (commands, keys, clicks, drags,
# scroll bars and window sizes; 300 steps a seed, each seed in a window of
# its own) over a range of seeds, in up to JOBS processes of the release
# build (4 by default). A contract failure is a failure like a broken pane.
#
#   scripts/walk.sh FIRST LAST [JOBS]
#
# The seeds run in chunks of 25; each chunk's output is kept in
# build/walk/FIRST-LAST.log. The end says which seeds failed, and which
# chunks ended before their last seed (a crash). With SKEDRA_WALK_WINDOW=one
# the seeds of a chunk go on in one window, each from where the one before
# left it (a window of its own after a failure).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
first=${1:?usage: scripts/walk.sh FIRST LAST [JOBS]}
last=${2:?usage: scripts/walk.sh FIRST LAST [JOBS]}
jobs=${3:-4}
test=$root/build/release/bin/skedra_walk_tests
[ -x "$test" ] || { echo "no $test: build the release configuration first" >&2; exit 2; }
logs=$root/build/walk
mkdir -p "$logs"
# A copy runs, so that the build may go on meanwhile.
cp "$test" "$logs/skedra_walk_tests"
test=$logs/skedra_walk_tests

chunks=()
for ((a = first; a <= last; a += 25)); do
  b=$((a + 24 < last ? a + 24 : last))
  chunks+=("$a-$b")
done
printf '%s\n' "${chunks[@]}" |
  QT_QPA_PLATFORM=offscreen xargs -P "$jobs" -I{} sh -c \
    'SKEDRA_WALK_SEEDS={} "$0" --gtest_filter=Walk.PanesStayInStepThroughARandomWalk >"$1/{}.log" 2>&1 || true' \
    "$test" "$logs"

failed=() broken=()
for c in "${chunks[@]}"; do
  log=$logs/$c.log
  while read -r _ _ seed verdict; do
    [ "$verdict" = FAILED ] && failed+=("$seed")
  done < <(grep '^walk seed [0-9]* ' "$log" || true)
  grep -q "^walk seeds $c:" "$log" || broken+=("$c")
done
echo "walk seeds $first-$last: ${#failed[@]} failed${failed[*]:+: ${failed[*]}}"
[ ${#broken[@]} -eq 0 ] || echo "chunks that ended early (see build/walk/CHUNK.log): ${broken[*]}"
[ ${#failed[@]} -eq 0 ] && [ ${#broken[@]} -eq 0 ]
