// The viewer's program entry: starts the utility library and its trace,
// loads the companion forms library, opens the interface texts and hands
// over to the application object.

#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "SQLOracle.h"
#include "framework/boxes.h"
#include "hvlib.h"
#include "qgapp.h"
#include "qgapptlk.h"
#include "qglibdll.h"
#include "qglibutl.h"
#include "win/winshim.h"

namespace {

// The message texts lie beside the program: its phrasebin.ini is used when
// neither MSGLIBINI nor the current directory names one.
void FindMessageFiles() {
  if (getenv("MSGLIBINI") != nullptr) return;
  struct stat st {};
  if (stat("phrasebin.ini", &st) == 0) return;
  char program[4096];
  const ssize_t n = readlink("/proc/self/exe", program, sizeof program - 1);
  if (n <= 0) return;
  program[n] = '\0';
  std::string ini(program);
  ini.erase(ini.find_last_of('/') + 1);
  ini += "phrasebin.ini";
  if (stat(ini.c_str(), &st) == 0) setenv("MSGLIBINI", ini.c_str(), 1);
}

// The full path of the program file, as the toolkit's start-up hands it to
// the entry in place of the first argument: a program started through PATH
// gets only its bare name there. Empty when the system cannot tell.
std::string ProgramPath() {
  char program[4096];
  const ssize_t n = readlink("/proc/self/exe", program, sizeof program - 1);
  if (n <= 0) return "";
  program[n] = '\0';
  return program;
}

// Creates the folder and its missing parents; false when it is not there
// afterwards.
bool MakeFolder(const std::string& folder) {
  std::string part;
  size_t from = 0;
  while (from <= folder.size()) {
    const size_t slash = folder.find('/', from);
    part = folder.substr(0, slash == std::string::npos ? folder.size() : slash);
    if (!part.empty()) mkdir(part.c_str(), 0700);
    if (slash == std::string::npos) break;
    from = slash + 1;
  }
  struct stat st {};
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Every thread that allocates memory gets an arena of its own, which
// reserves 64 MiB of address space for the rest of the run. Under a limit
// on the address space (ulimit -v) the arenas of the load's threads alone
// would use up what a chart that was too big for the limit left, and no
// thread could be started afterwards (the file dialog's among them): there
// the threads share the program's one arena.
void ShareArenasUnderAnAddressLimit() {
  struct rlimit limit {};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    mallopt(M_ARENA_MAX, 1);
}

// A write past the limit on a file's size (ulimit -f) would end the
// program by its signal in the middle of whatever it writes, without a
// word: ignored, the write fails with EFBIG instead, and the save or the
// file that was being written says so in its box, all or nothing as on a
// full disk.
void FailWritesPastTheFileSizeLimit() { signal(SIGXFSZ, SIG_IGN); }

}  // namespace

// The folder of the trace, profile and error logs: ZELVOLOGFILES, else
// $XDG_STATE_HOME/skedra, else ~/.local/state/skedra; the last two are
// created when missing.
static std::string QGSLogDirectory() {
  const char* named = getenv("ZELVOLOGFILES");
  if (named != nullptr && named[0] != '\0') return named;
  std::string folder;
  const char* state = getenv("XDG_STATE_HOME");
  const char* home = getenv("HOME");
  if (state != nullptr && state[0] == '/') {
    folder = std::string(state) + "/skedra";
  } else if (home != nullptr && home[0] != '\0') {
    folder = std::string(home) + "/.local/state/skedra";
  } else {
    folder = "/tmp/skedra-" + std::to_string(getuid());
  }
  // A folder that cannot be made leaves the logs unopened; each is
  // reported once and the program goes on.
  MakeFolder(folder);
  return folder;
}

// The entry proper; returns the process's exit code (0 except for headless
// runs that opened no chart, 1 when there is not the memory to start, and 2
// when no message file could be read).
int QGSMain(int argc, char** argv) {
  const std::string logDirectory = QGSLogDirectory();
  // Boxes are shown to the user once the windows run (standard error
  // before that, and always with HDAEMON or without a display).
  fwInstallQtBoxes();
  hvlibini();
  hvdbgini(logDirectory.c_str(), "GNTDBG", "GNTMNT", "GNTERR");
  // The SQL trace goes beside the other logs, never into the chart folder
  // the program works in.
  SQLSetTraceFolder(logDirectory.c_str());
  hvsetorg(86);
  FindMessageFiles();
  // Before anything may make the toolkit's application (the companion
  // library's first box or dialog among them): the toolkit starts its
  // threads up front, or the program ends with one line.
  QGSGuardToolkitStart();

  // The system checks of the Windows versions (Windows 95, Win32s, NT 3.51
  // and earlier) have no counterpart here: every Linux system is a
  // supported one, so neither of their boxes is shown and GANTT95 changes
  // nothing.
  const bool loaded = QGSFormsLibrary::Load() != nullptr;
  // The first reading of the texts takes their index: without the memory
  // for it, no window could be shown either, and one line says so.
  try {
    QGSSetLanguage("-");
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s\n", QGSNoRoomToStartLine("the texts could not be read").c_str());
    return 1;
  }
  // Without even the English texts the program has nothing to show: that
  // was said once, and the program ends.
  if (QGSGetInterfaceLanguage()[0] == '\0') return 2;

  // A headless run that opens no chart fails; a run with a display ends
  // with 0 once the planner has left it.
  const bool headless = getenv("SKEDRA_QUIT_AFTER_OPEN") != nullptr;
  int exitCode = headless ? 1 : 0;
  if (loaded) {
    // The application has ended when Go returns (its documents, windows
    // and the task window are gone); it is deleted here.
    auto application = std::make_unique<QGSApplication>();
    application->Go(argc, argv, 1000, 0, "skedra", "skedra");
    if (headless) exitCode = application->GetExitCode();
  } else {
    char caption[256];
    char text[256];
    snprintf(caption, sizeof caption, "%s", QGSGetString(550216));
    snprintf(text, sizeof text, "%s", QGSGetString(550010));
    MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONERROR);
  }
  return exitCode;
}

int main(int argc, char** argv) {
  FailWritesPastTheFileSizeLimit();
  ShareArenasUnderAnAddressLimit();
  // First of all, the passwords leave the process's command line; the
  // program works on its own copy of the arguments.
  std::vector<std::string> arguments = QGSTakeArguments(argc, argv);
  // The program's own folder (its charts, help file and settings) comes
  // from the program file, never from the folder it was started in.
  std::string program = ProgramPath();
  if (!arguments.empty() && !program.empty()) arguments[0] = program;
  std::vector<char*> pointers;
  for (std::string& a : arguments) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  return QGSMain(static_cast<int>(arguments.size()), pointers.data());
}
