// The message compiler's source reader: a source compiled to a message
// file, which is then dumped back.
#include <cstdio>

#define main msgc_main
#include "../tools/msgc/msgc.cpp"
#undef main

#include "fuzz_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzutil::InstallHooks();
  std::string ini = fuzzutil::WriteFile(fuzzutil::Scratch() / "phrasebin.ini", "[Language Files]\n");
  setenv("MSGLIBINI", ini.c_str(), 1);
  winSetBoxAnswerer(recordBox);
  msgSetCheckHook(reportCheck);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path& folder = fuzzutil::ScratchFolder();
  std::string source = fuzzutil::WriteFile(
      folder / "source.txt", std::string_view(reinterpret_cast<const char*>(data), size));
  std::string out = (folder / "out.msg").string();
  std::remove(out.c_str());
  g_checkFailed = false;
  if (compile(source.c_str(), out.c_str(), "3") == 0) {
    if (dump(out.c_str()) != 0) std::abort();  // what was compiled reads back
  }
  return 0;
}
