// Loads the built libphrasebox.so as a program of the suite would.
#include "msgtest_files.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <set>

using namespace msgtest;

namespace {
// The exact set of dynamic symbols the library must define: the nm check fails on any extra or
// missing name, and each one must also resolve through dlsym.
const char* const kExports[] = {
    "MSGCloseFile", "MSGFetchMessage", "MSGGetDllVersion", "MSGGetFileName", "MSGGetFileVersion",
    "MSGGetLanguageFont", "MSGIsOpen", "MSGOpenFile", "MSGSetFileName", "MSGSetFileVersion",
    "MSGSetLanguage", "MSGValidateLanguageCode", "MSGWriteMessage"};

// The library's functions, looked up by name after loading it.
struct Phrasebox {
  void* handle = nullptr;
  int (*CloseFile)() = nullptr;
  const char* (*FetchMessage)(int) = nullptr;
  int (*GetDllVersion)() = nullptr;
  const char* (*GetFileName)() = nullptr;
  int (*GetFileVersion)() = nullptr;
  const char* (*GetLanguageFont)(const char*) = nullptr;
  int (*IsOpen)() = nullptr;
  int (*OpenFile)(int) = nullptr;
  int (*SetFileName)(const char*) = nullptr;
  int (*SetFileVersion)(int) = nullptr;
  int (*SetLanguage)(const char*) = nullptr;
  int (*ValidateLanguageCode)(const char*) = nullptr;
  int (*WriteMessage)(int, const char*) = nullptr;

  // A fatal ASSERT here returns only from bind, so load goes on to the next name; the test is
  // still marked failed, and gtest skips the test body after a fatal failure in SetUp.
  template <class F>
  void bind(F& f, const char* name) {
    f = reinterpret_cast<F>(dlsym(handle, name));
    ASSERT_NE(nullptr, reinterpret_cast<void*>(f)) << name;
  }
  void load() {
    handle = dlopen(PHRASEBOX_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, handle) << dlerror();
    bind(CloseFile, "MSGCloseFile");
    bind(FetchMessage, "MSGFetchMessage");
    bind(GetDllVersion, "MSGGetDllVersion");
    bind(GetFileName, "MSGGetFileName");
    bind(GetFileVersion, "MSGGetFileVersion");
    bind(GetLanguageFont, "MSGGetLanguageFont");
    bind(IsOpen, "MSGIsOpen");
    bind(OpenFile, "MSGOpenFile");
    bind(SetFileName, "MSGSetFileName");
    bind(SetFileVersion, "MSGSetFileVersion");
    bind(SetLanguage, "MSGSetLanguage");
    bind(ValidateLanguageCode, "MSGValidateLanguageCode");
    bind(WriteMessage, "MSGWriteMessage");
  }
  // Runs after TearDown; a failed dlopen leaves handle null, so nothing is closed.
  ~Phrasebox() {
    if (handle) dlclose(handle);
  }
};

class PhraseboxTest : public ::testing::Test {
 protected:
  // MSGLIBINI must point at the written ini before load, so the library finds ENU's message file
  // and fonts from its first call.
  void SetUp() override {
    ::setenv("HDAEMON", "1", 1);
    // KOR's font is 200 characters long, so the bounds test can check that GetLanguageFont cuts it
    // to 127.
    writeText(dir / "phrasebin.ini", "[Language Files]\nENU=enu.msg\n[Language Fonts]\nENU=DejaVu Sans\nKOR=" +
                                         std::string(200, 'F') + "\n");
    ::setenv("MSGLIBINI", (dir / "phrasebin.ini").c_str(), 1);
    lib.load();
  }
  // Only MSGLIBINI is removed; HDAEMON stays set for the rest of the process.
  void TearDown() override { ::unsetenv("MSGLIBINI"); }
  TempDir dir;
  // Declared after dir, so it is destroyed first: the library is closed before the temporary
  // directory goes.
  Phrasebox lib;
};
}  // namespace

TEST(PhraseboxExports, ExactlyTheThirteenFunctions) {
  // Each output line is "address kind name", or "kind name" when a symbol has no address; pclose
  // gives 0 only when nm exited successfully.
  FILE* nm = ::popen("nm -D --defined-only '" PHRASEBOX_PATH "'", "r");
  ASSERT_NE(nullptr, nm);
  std::set<std::string> found;
  char line[512];
  while (std::fgets(line, sizeof line, nm) != nullptr) {
    char address[64], kind[8], name[400];
    // A two-field line makes the first scan return 2, so it falls to the second form;
    // "0000000000001139 T MSGIsOpen" yields MSGIsOpen.
    if (std::sscanf(line, "%63s %7s %399s", address, kind, name) == 3) found.insert(name);
    else if (std::sscanf(line, "%7s %399s", kind, name) == 2) found.insert(name);
  }
  ASSERT_EQ(0, ::pclose(nm));
  EXPECT_EQ(std::set<std::string>(std::begin(kExports), std::end(kExports)), found);

  void* handle = dlopen(PHRASEBOX_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(nullptr, handle) << dlerror();
  for (const char* name : kExports) EXPECT_NE(nullptr, dlsym(handle, name)) << name;
  // Nothing of the library's inside is reachable.
  EXPECT_EQ(nullptr, dlsym(handle, "gblMsgLibDefaultInstanceP"));
  EXPECT_EQ(nullptr, dlsym(handle, "MessageBoxA"));
  dlclose(handle);
}

// CloseFile clears the file name, so it has to be set again before OpenFile(2) appends. Id 10 is
// written twice, and the fetch below still gives "ten": the first record for an id is what the
// library returns.
TEST_F(PhraseboxTest, CreateWriteReadAndAppend) {
  EXPECT_EQ(1, lib.GetDllVersion());
  std::string path = dir / "enu.msg";
  EXPECT_EQ(1, lib.SetFileName(path.c_str()));
  EXPECT_EQ(16, lib.SetFileVersion(16));
  ASSERT_EQ(1, lib.OpenFile(1));
  EXPECT_EQ(1, lib.WriteMessage(10, "ten"));
  EXPECT_EQ(1, lib.WriteMessage(20, "twenty"));
  EXPECT_EQ(1, lib.CloseFile());
  EXPECT_STREQ("", lib.GetFileName());

  ASSERT_EQ(1, lib.SetFileName(path.c_str()));
  ASSERT_EQ(1, lib.OpenFile(2));
  EXPECT_EQ(1, lib.WriteMessage(30, "thirty"));
  EXPECT_EQ(1, lib.WriteMessage(10, "not the first"));
  EXPECT_EQ(1, lib.CloseFile());

  EXPECT_EQ(1, lib.ValidateLanguageCode("ENU"));
  EXPECT_EQ(0, lib.ValidateLanguageCode(""));
  ASSERT_EQ(1, lib.SetLanguage("ENU"));
  EXPECT_EQ(1, lib.IsOpen());
  EXPECT_EQ(16, lib.GetFileVersion());
  // The expected name is the full temporary path, so the ini's bare "enu.msg" must resolve beside
  // the ini file.
  EXPECT_STREQ(path.c_str(), lib.GetFileName());
  EXPECT_STREQ("ten", lib.FetchMessage(10));
  EXPECT_STREQ("thirty", lib.FetchMessage(30));
  EXPECT_STREQ("", lib.FetchMessage(99));  // missing: box answered No
  EXPECT_STREQ("DejaVu Sans", lib.GetLanguageFont(nullptr));
  EXPECT_EQ(1, lib.CloseFile());
  EXPECT_EQ(0, lib.IsOpen());
}

// FetchMessage hands back one reused buffer: b equals a, and a then reads "second". A
// 1023-character message is stored, but 1024 is refused, so a message is at most 1023 characters
// plus the terminator.
TEST_F(PhraseboxTest, ReturnBuffersAreReusedAndBounded) {
  std::string path = dir / "enu.msg";
  ASSERT_EQ(1, lib.SetFileName(path.c_str()));
  lib.SetFileVersion(16);
  ASSERT_EQ(1, lib.OpenFile(1));
  EXPECT_EQ(1, lib.WriteMessage(1, "first"));
  EXPECT_EQ(1, lib.WriteMessage(2, "second"));
  EXPECT_EQ(1, lib.WriteMessage(3, std::string(1023, 'm').c_str()));
  EXPECT_EQ(0, lib.WriteMessage(4, std::string(1024, 'n').c_str()));
  EXPECT_EQ(1, lib.CloseFile());
  ASSERT_EQ(1, lib.SetLanguage("ENU"));

  const char* a = lib.FetchMessage(1);
  EXPECT_STREQ("first", a);
  const char* b = lib.FetchMessage(2);
  EXPECT_EQ(a, b);
  EXPECT_STREQ("second", a);
  EXPECT_EQ(1023u, std::strlen(lib.FetchMessage(3)));
  EXPECT_STREQ("", lib.FetchMessage(4));

  EXPECT_EQ(127u, std::strlen(lib.GetLanguageFont("KOR")));
  EXPECT_EQ(1, lib.CloseFile());

  // A 2000-character name is accepted, and GetFileName returns only its first 1023 characters.
  std::string longName = dir.path() + "/" + std::string(2000, 'x');
  ASSERT_EQ(1, lib.SetFileName(longName.c_str()));
  EXPECT_EQ(longName.substr(0, 1023), lib.GetFileName());
}

TEST_F(PhraseboxTest, SetFileNameTwiceKeepsTheFirstName) {
  EXPECT_EQ(1, lib.SetFileName("/tmp/a.msg"));
  // While a name is set, a second name is refused and the first one stays; a null name is refused
  // too.
  EXPECT_EQ(0, lib.SetFileName("/tmp/b.msg"));
  EXPECT_STREQ("/tmp/a.msg", lib.GetFileName());
  EXPECT_EQ(0, lib.SetFileName(nullptr));
}

// With no name and no language: fetches give "", writes and opens give 0, SetLanguage refuses null
// and DEU (which is not in the ini), and the version reads -1.
TEST_F(PhraseboxTest, NothingOpenIsHandledWithoutACrash) {
  EXPECT_STREQ("", lib.FetchMessage(1));
  EXPECT_EQ(0, lib.WriteMessage(1, "x"));
  EXPECT_EQ(0, lib.OpenFile(0));  // no file name
  EXPECT_EQ(0, lib.SetLanguage(nullptr));
  EXPECT_EQ(0, lib.SetLanguage("DEU"));
  EXPECT_STREQ("", lib.FetchMessage(1));
  EXPECT_EQ(-1, lib.GetFileVersion());
}
