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
#
# The program runs in a process group of its own, so that a program that
# stops or signals its whole group (kill(0, ...)) reaches only itself and
# the processes it started, never CTest. The group ends with the program,
# and with this runner however the runner ends (CTest's time limit kills
# it with SIGKILL): a small guard process, which holds no output of the
# test, waits for the end of a pipe that only the runner holds open and
# then kills the group. No process of a test outlives its test.
#
# The program's output is its own, and its end is passed on as it was: an
# exit code stays that exit code (a program that ended early with status 0
# ends here with status 1), and a program that a signal ended ends the
# runner by the same signal, so that CTest says which (with no core file of
# the runner's own). A program that stops (SIGSTOP, SIGTSTP, ...) would
# hold its test until the time limit: it is ended at once and the test
# fails. A shell cannot tell an exit code from a signal (exit(137) and a
# death by SIGKILL are both 137 to it), nor raise every signal on itself
# (a shell ignores some): the runner is a few lines of Python.
set -u
if [ $# -eq 0 ]; then
  echo "usage: $0 PROGRAM [ARGUMENTS...]" >&2
  exit 2
fi
runner='
import os, resource, signal, sys

program = sys.argv[1:]
# An interrupt ends the runner (and with it, by the guard, the program).
signal.signal(signal.SIGINT, signal.SIG_DFL)

def say(text):
    os.write(2, ("test-program: " + text + "\n").encode(errors="replace"))

def name_of(number):
    try:
        return signal.Signals(number).name[3:]
    except ValueError:
        low, high = signal.SIGRTMIN, signal.SIGRTMAX
        if low < number <= (low + high) // 2:
            return "RTMIN+%d" % (number - low)
        if (low + high) // 2 < number < high:
            return "RTMAX-%d" % (high - number)
        return str(number)

# The premature-exit file: a new file of its own (a module such as
# tempfile takes long to load).
while True:
    running = os.path.join(os.environ.get("TMPDIR") or "/tmp",
                           "skedra-test.%d.%s" % (os.getpid(), os.urandom(6).hex()))
    try:
        os.close(os.open(running, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600))
        break
    except FileExistsError:
        pass
environment = dict(os.environ, TEST_PREMATURE_EXIT_FILE=running)

# The guard: reads the program group from the pipe, waits for the pipe to
# end, then kills the group and removes the premature-exit file. Both ends
# close on exec: the program holds neither. It ignores the signals that a
# terminal or a user sends to the whole group of CTest, so that it
# outlives the runner that they end.
watch, held = os.pipe()
guard = os.fork()
if guard == 0:
    try:
        os.close(held)
        for number in (signal.SIGINT, signal.SIGQUIT, signal.SIGTERM, signal.SIGHUP):
            signal.signal(number, signal.SIG_IGN)
        null = os.open(os.devnull, os.O_RDWR)
        for fd in (0, 1, 2):
            os.dup2(null, fd)
        told = b""
        while True:
            got = os.read(watch, 64)
            if not got:
                break
            told += got
        if told:
            os.killpg(int(told), signal.SIGKILL)
    except Exception:
        pass
    try:
        os.unlink(running)
    except OSError:
        pass
    os._exit(0)
os.close(watch)

try:
    # In a group of its own; with the signals that Python ignores for
    # itself back at their default.
    pid = os.posix_spawnp(program[0], program, environment, setpgroup=0,
                          setsigdef=(signal.SIGPIPE, signal.SIGXFSZ))
except OSError as error:
    say("cannot run %s: %s" % (program[0], error.strerror))
    how, value = "exit", 127 if isinstance(error, FileNotFoundError) else 126
else:
    os.write(held, str(pid).encode())
    # Seen without being reaped: the group keeps its number until the
    # program is reaped, so that the kill below reaches no other group.
    end = os.waitid(os.P_PID, pid, os.WEXITED | os.WSTOPPED | os.WNOWAIT)
    try:
        os.killpg(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    os.waitpid(pid, 0)
    if end.si_code == os.CLD_STOPPED:
        how, value = "stopped", end.si_status
    elif end.si_code in (os.CLD_KILLED, os.CLD_DUMPED):
        how, value = "signal", end.si_status
    else:
        how, value = "exit", end.si_status
os.kill(guard, signal.SIGKILL)
os.waitpid(guard, 0)
os.close(held)

try:
    os.unlink(running)
    premature = True
except FileNotFoundError:
    premature = False
if how == "signal":
    ending, code = "killed by signal " + name_of(value), 128 + value
elif how == "stopped":
    ending, code = "stopped by signal %s, ended here" % name_of(value), 1
else:
    ending, code = "exit code %d" % value, value
name = os.path.basename(program[0])
if premature:
    say("%s ended before its last case (%s)" % (name, ending))
    code = code or 1
elif how == "stopped":
    say("%s %s" % (name, ending))
if how == "signal":
    # Ended by a signal: end by it too, so that CTest says which. Only a
    # signal whose default action ends a process can have ended it.
    _, hard = resource.getrlimit(resource.RLIMIT_CORE)
    resource.setrlimit(resource.RLIMIT_CORE, (0, hard))
    if value != signal.SIGKILL:
        signal.signal(value, signal.SIG_DFL)
    signal.pthread_sigmask(signal.SIG_UNBLOCK, [value])
    os.kill(os.getpid(), value)
sys.exit(code)
'
# Debian's own interpreter (scripts/deps.sh installs it) where it is there:
# a version manager's python3 first on the PATH may take seconds to start.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
exec "$python" -I -S -c "$runner" "$@"
