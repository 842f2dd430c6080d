// A fuzz target as a plain program: the normal builds (no libFuzzer) link
// each target's entry with this main, which runs the target's seed inputs
// through it once, so that a change that breaks a target's build, or
// crashes it on a seed, fails the tests.
//
//   fuzz_TARGET INPUT...
//
// Each INPUT is a file, or a folder whose files (in the order of their
// names) are each one input. A program given no input fails. A crash names
// the input it happened on. As GoogleTest does, the program removes the
// file that TEST_PREMATURE_EXIT_FILE names once every input has run, so
// that the test runner sees it reach its own end.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

// The input being run, for the report of a crash.
std::string g_current;

// Writes with write() alone: it runs in a signal handler.
void WriteCurrent() {
  if (g_current.empty()) return;
  const char kBefore[] = "fuzz target: ended on input ";
  ssize_t written = write(STDERR_FILENO, kBefore, sizeof kBefore - 1);
  written = write(STDERR_FILENO, g_current.data(), g_current.size());
  written = write(STDERR_FILENO, "\n", 1);
  (void)written;
}

void OnFatalSignal(int signal) {
  WriteCurrent();
  std::signal(signal, SIG_DFL);
  raise(signal);
}

void NameTheInputOnCrash() {
  // The address checker reports faults itself, and names the input through
  // its death callback; abort() is left to this program.
#if defined(__SANITIZE_ADDRESS__)
  __sanitizer_set_death_callback(WriteCurrent);
  const int signals[] = {SIGABRT};
#else
  const int signals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
#endif
  for (int s : signals) std::signal(s, OnFatalSignal);
}

bool Collect(const std::filesystem::path& path, std::vector<std::filesystem::path>& inputs) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
    if (error) return false;
    std::sort(files.begin(), files.end());
    inputs.insert(inputs.end(), files.begin(), files.end());
    return true;
  }
  if (!std::filesystem::is_regular_file(path, error)) return false;
  inputs.push_back(path);
  return true;
}

}  // namespace

// A fault that the undefined-behaviour checker halts on ends by abort(), so
// that the report names the input (the checker has no death callback of
// the address checker's runtime).
extern "C" const char* __ubsan_default_options() { return "abort_on_error=1"; }

int main(int argc, char** argv) {
  const char* program = argc > 0 ? argv[0] : "fuzz target";
  std::vector<std::filesystem::path> paths;
  for (int i = 1; i < argc; ++i) {
    if (!Collect(argv[i], paths)) {
      std::fprintf(stderr, "%s: cannot read the inputs of %s\n", program, argv[i]);
      return 2;
    }
  }
  if (paths.empty()) {
    std::fprintf(stderr, "usage: %s INPUT... (files, or folders of files; none given)\n", program);
    return 2;
  }
  // Every input is read before the first runs: a target may change the
  // current folder.
  std::vector<std::pair<std::string, std::vector<uint8_t>>> inputs;
  for (const std::filesystem::path& path : paths) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.is_open() || in.bad()) {
      std::fprintf(stderr, "%s: cannot read %s\n", program, path.c_str());
      return 2;
    }
    inputs.emplace_back(path.string(), std::move(data));
  }

  if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);
  NameTheInputOnCrash();
  // What the targets print on standard output is left out, as the fuzz
  // runs leave it out; their reports go to standard error.
  std::fflush(stdout);
  const int out = dup(STDOUT_FILENO);
  const int null = open("/dev/null", O_WRONLY);
  if (out >= 0 && null >= 0) dup2(null, STDOUT_FILENO);
  if (null >= 0) close(null);
  static const uint8_t kNothing = 0;
  for (const auto& [name, data] : inputs) {
    g_current = name;
    (void)LLVMFuzzerTestOneInput(data.empty() ? &kNothing : data.data(), data.size());
  }
  g_current.clear();
  std::fflush(stdout);
  if (out >= 0 && null >= 0) dup2(out, STDOUT_FILENO);
  if (out >= 0) close(out);
  std::printf("%s: %zu inputs run\n", program, inputs.size());
  std::fflush(stdout);
  if (const char* running = std::getenv("TEST_PREMATURE_EXIT_FILE")) std::remove(running);
  return 0;
}
