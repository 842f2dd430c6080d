#!/usr/bin/env bash
# Runs one test program (or one case of it) for CTest, and fails it when it
# ended before the test framework's own end:
#   scripts/test-program.sh PROGRAM [ARGUMENTS...]
# GoogleTest removes the file that TEST_PREMATURE_EXIT_FILE names when its
# run of the cases ends as it should (the child processes of its death tests
# leave the file alone). The file is made here before the program starts,
# so that a program that ends anywhere before that end (std::exit in a case
# or a fixture, before the first case, a crash) leaves it behind: a case
# that ends the process with status 0 cannot hide the cases after it.
# The program's output and exit code are its own; a program that ended
# early with status 0 ends here with status 1, and one that a signal ended
# ends here by the same signal.
set -u
if [ $# -eq 0 ]; then
  echo "usage: $0 PROGRAM [ARGUMENTS...]" >&2
  exit 2
fi
dir=$(mktemp -d "${TMPDIR:-/tmp}/skedra-test.XXXXXX") || exit 1
trap 'rm -rf "$dir"' EXIT
export TEST_PREMATURE_EXIT_FILE="$dir/running"
: >"$TEST_PREMATURE_EXIT_FILE"
"$@"
rc=$?
if [ -e "$TEST_PREMATURE_EXIT_FILE" ]; then
  echo "test-program: $(basename "$1") ended before its last case (exit code $rc)" >&2
  [ "$rc" -eq 0 ] && rc=1
fi
if [ "$rc" -gt 128 ] && [ "$rc" -lt 160 ]; then
  # Ended by a signal: end by it too, so that CTest says which.
  signal=$((rc - 128))
  rm -rf "$dir"
  trap - EXIT
  trap - "$signal" 2>/dev/null
  ulimit -c 0
  kill -s "$signal" $$
fi
exit "$rc"
