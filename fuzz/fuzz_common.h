// Helpers shared by the fuzz targets: hooks that turn a report meant for
// program faults into a crash that libFuzzer records, a scratch folder per
// process, and the splitting of one input into several files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "hvlib.h"
#include "win/winshim.h"

namespace fuzzutil {

// Input that reaches a located contract check or the error hook is a
// finding: those end the process of a daemon, and file contents must never
// get there. A check report without a location is only logged.
inline void FatalHook(const char* format, ...) {
  if (hvgetloc() == nullptr) return;
  va_list args;
  va_start(args, format);
  std::fprintf(stderr, "contract check at %s:%d: ", hvgetloc(), hvgetlin());
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  va_end(args);
  std::abort();
}

inline void ErrorHook(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::fputs("error hook: ", stderr);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  va_end(args);
  std::abort();
}

// Boxes are answered No (never "stop program execution").
inline int AnswerNo(const char*, const char*, unsigned) { return IDNO; }

inline void InstallHooks() {
  setenv("TZ", "Europe/Paris", 1);
  tzset();
  hvsetorg(86);
  hvsetfat(FatalHook);
  hvseterr(ErrorHook);
  winSetBoxAnswerer(AnswerNo);
}

// Opens the interface texts as the program does: the phrasebin.ini beside
// the target (the build's bin folder), in English.
inline void OpenMessages(int (*setLanguage)(const char*)) {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) setenv("MSGLIBINI", (program.parent_path() / "phrasebin.ini").c_str(), 0);
  setLanguage("ENU");
}

inline const std::filesystem::path& ScratchFolder() {
  static const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("skedra_fuzz_" + std::to_string(getpid()));
  return folder;
}

inline void RemoveScratch() {
  std::error_code error;
  std::filesystem::remove_all(ScratchFolder(), error);
}

// A scratch folder of this process, emptied on every call and removed when
// the process ends normally.
inline std::filesystem::path Scratch() {
  // The folder's name first: the removal, registered after it, runs at the
  // end before the name is destroyed.
  const std::filesystem::path& folder = ScratchFolder();
  static const bool cleanup = std::atexit(RemoveScratch) == 0;
  (void)cleanup;
  std::error_code error;
  std::filesystem::remove_all(folder, error);
  std::filesystem::create_directories(folder);
  return folder;
}

inline std::string WriteFile(const std::filesystem::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  return path.string();
}

// The parts of an input separated by lines "%%%%" (the seed corpus joins
// files the same way).
inline std::vector<std::string_view> Split(const uint8_t* data, size_t size) {
  constexpr std::string_view kSeparator = "\n%%%%\n";
  std::string_view all(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  for (;;) {
    size_t at = all.find(kSeparator);
    if (at == std::string_view::npos) break;
    parts.push_back(all.substr(0, at + 1));
    all.remove_prefix(at + kSeparator.size());
  }
  parts.push_back(all);
  return parts;
}

}  // namespace fuzzutil
