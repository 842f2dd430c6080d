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
# The program's output is its own, and its end is passed on as it was: an
# exit code stays that exit code (a program that ended early with status 0
# ends here with status 1), and a program that a signal ended ends this
# script by the same signal, so that CTest says which. A shell cannot tell
# the one from the other (exit(137) and a death by SIGKILL are both 137 to
# it): the program runs under a small waiter that reads its real end. A
# program that stops (SIGSTOP, SIGTSTP, ...) would hold its test until the
# time limit: it is ended at once and the test fails.
set -u
if [ $# -eq 0 ]; then
  echo "usage: $0 PROGRAM [ARGUMENTS...]" >&2
  exit 2
fi
dir=$(mktemp -d "${TMPDIR:-/tmp}/skedra-test.XXXXXX") || exit 1
trap 'rm -rf "$dir"' EXIT
export TEST_PREMATURE_EXIT_FILE="$dir/running"
: >"$TEST_PREMATURE_EXIT_FILE"

# The waiter: runs the program (the signals that Python ignores for itself
# back at their default), waits for it and writes how it ended to the file
# given first: "exit CODE", "signal NUMBER", or "stopped NUMBER" for a
# program that stopped, which it then ends.
waiter='
import errno, os, signal, sys
signal.signal(signal.SIGINT, signal.SIG_DFL)
end, program = sys.argv[1], sys.argv[2:]
def report(how):
    with open(end, "w") as out:
        out.write(how + "\n")
try:
    pid = os.posix_spawnp(program[0], program, os.environ,
                          setsigdef=(signal.SIGPIPE, signal.SIGXFSZ))
except OSError as error:
    sys.stderr.write("test-program: cannot run %s: %s\n" % (program[0], error.strerror))
    code = 127 if error.errno == errno.ENOENT else 126
    report("exit %d" % code)
    sys.exit(code)
_, status = os.waitpid(pid, os.WUNTRACED)
if os.WIFSTOPPED(status):
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    report("stopped %d" % os.WSTOPSIG(status))
elif os.WIFSIGNALED(status):
    report("signal %d" % os.WTERMSIG(status))
else:
    report("exit %d" % os.WEXITSTATUS(status))
'
# Debian's own interpreter (scripts/deps.sh installs it) where it is there:
# a version manager's python3 first on the PATH may take seconds to start.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
"$python" -I -S -c "$waiter" "$dir/end" "$@"
rc=$?
how=exit value=$rc
[ -s "$dir/end" ] && read -r how value <"$dir/end"
case $how in
  signal)
    ending="killed by signal $(kill -l "$value")"
    rc=$((128 + value)) ;;
  stopped)
    ending="stopped by signal $(kill -l "$value"), ended here"
    rc=1 ;;
  *)
    ending="exit code $value"
    rc=$value ;;
esac
name=$(basename "$1")
if [ -e "$TEST_PREMATURE_EXIT_FILE" ]; then
  echo "test-program: $name ended before its last case ($ending)" >&2
  [ "$rc" -eq 0 ] && rc=1
elif [ "$how" = stopped ]; then
  echo "test-program: $name $ending" >&2
fi
if [ "$how" = signal ]; then
  # Ended by a signal: end by it too, so that CTest says which. A death can
  # only come from a signal whose default action ends a process; the
  # signals whose default is to stop, continue or do nothing are never
  # raised here.
  case $(kill -l "$value") in
    STOP | TSTP | TTIN | TTOU | CHLD | CONT | URG | WINCH) ;;
    *)
      rm -rf "$dir"
      trap - EXIT
      trap - "$value" 2>/dev/null
      ulimit -c 0
      kill -s "$value" $$ ;;
  esac
fi
exit "$rc"
