// A binary message file: opened for reading, its version, index and every
// text it holds.
#include "MessageLib.h"
#include "fuzz_common.h"
#include "msgcheck.h"

namespace {
void IgnoreCheck(const char*, const char*, int) {}
std::string g_ini;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzutil::InstallHooks();
  msgSetCheckHook(IgnoreCheck);  // a corrupt file is reported and read no further
  g_ini = fuzzutil::WriteFile(fuzzutil::Scratch() / "phrasebin.ini", "[Language Files]\n");
  setenv("MSGLIBINI", g_ini.c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::filesystem::path folder = std::filesystem::path(g_ini).parent_path();
  std::string path = fuzzutil::WriteFile(
      folder / "messages.msg", std::string_view(reinterpret_cast<const char*>(data), size));
  MessageLib lib;
  lib.SetFileName(path.c_str());
  if (lib.Open(0) != 1) return 0;
  (void)lib.GetFileVersion();
  MessageLib::Index index;
  lib.BuildIndex(index);
  for (const auto& entry : index) {
    HCOREString text = lib.FetchMessage(entry.first);
    if (text.Length() >= MSGRETURNBUFLEN) std::abort();
  }
  (void)lib.FetchMessage(-1);
  lib.Close();
  return 0;
}
