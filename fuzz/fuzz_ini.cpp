// The ini file of the message library and the language switch it drives.
//
// Input: parts of fuzz_common.h's Split: the ini file, then a message file
// "eng.msg" beside it.
#include "MessageLib.h"
#include "fuzz_common.h"
#include "hcoreini.h"
#include "msgcheck.h"

namespace {
void IgnoreCheck(const char*, const char*, int) {}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzutil::InstallHooks();
  msgSetCheckHook(IgnoreCheck);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::filesystem::path folder = fuzzutil::Scratch();
  std::vector<std::string_view> parts = fuzzutil::Split(data, size);
  std::string ini = fuzzutil::WriteFile(folder / "phrasebin.ini", parts[0]);
  if (parts.size() > 1) fuzzutil::WriteFile(folder / "eng.msg", parts[1]);

  HCOREIniFile file(ini.c_str());
  (void)file.GetString("Language Files", "ENG", "none");
  (void)file.GetString("Language Fonts", "ENG", "");
  (void)file.GetInt("Settings", "Size", 7);
  (void)file.GetString("", "", "");

  setenv("MSGLIBINI", ini.c_str(), 1);
  MessageLib lib;
  for (const char* code : {"ENG", "FRA", "E"}) {
    (void)lib.ValidateLanguageCode(code);
    (void)lib.GetLanguageFont(code);
    std::string name = lib.LanguageFileName(code).Str();
    // Only files of the scratch folder are opened: a name elsewhere (a
    // device, a folder) is the ini file's author's choice.
    if (name != (folder / "eng.msg").string()) continue;
    if (lib.SetLanguage(code) == 1) (void)lib.FetchMessage(1);
  }
  return 0;
}
