#include "MessageLib.h"

#include "files/fileopen.h"
#include "msgcheck.h"
#include "win/winshim.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

MessageLib* gblMsgLibDefaultInstanceP = nullptr;

namespace {
bool fileExists(const char* path) {
  struct stat st {};
  return path != nullptr && *path != '\0' && ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

std::string currentDirectory() {
  std::string dir(PATH_MAX, '\0');
  while (::getcwd(dir.data(), dir.size()) == nullptr) {
    if (errno != ERANGE) return std::string();
    dir.resize(dir.size() * 2);
  }
  dir.resize(std::char_traits<char>::length(dir.c_str()));
  return dir;
}

// Why the file at path cannot be read, in a few words; "" when it can.
std::string unreadable(const char* path) {
  fileopen::Fault fault;
  const int fd = fileopen::OpenRegular(path, O_RDONLY, 0, &fault);
  if (fd < 0) return fileopen::Describe(fault);
  ::close(fd);
  return std::string();
}

// The absolute folder of path (relative paths are taken from the current directory).
HCOREString folderOf(const std::string& path) {
  std::string full = !path.empty() && path[0] == '/' ? path : currentDirectory() + "/" + path;
  size_t slash = full.rfind('/');
  return HCOREString(slash == 0 ? std::string("/") : full.substr(0, slash));
}

uint32_t decodeBigEndian(const unsigned char* b) {
  return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
}

void encodeBigEndian(uint32_t v, unsigned char* b) {
  b[0] = static_cast<unsigned char>(v >> 24);
  b[1] = static_cast<unsigned char>(v >> 16);
  b[2] = static_cast<unsigned char>(v >> 8);
  b[3] = static_cast<unsigned char>(v);
}
}  // namespace

MessageLib::MessageLib() { FindIniFile(); }

MessageLib::MessageLib(Quiet) : QuietLibrary(true) { FindIniFile(); }

void MessageLib::Fail(const HCOREString& text) {
  if (QuietLibrary)
    Failure = text;
  else
    FatalError(text);
}

void MessageLib::FindIniFile() {
  // A folder, a pipe or a device in place of the ini file is said in its own
  // words; a missing one as it always was.
  if (const char* env = std::getenv("MSGLIBINI")) {
    if (fileExists(env)) {
      IniP = new HCOREIniFile(env);
      IniFolder = folderOf(env);
    } else {
      struct stat st {};
      const std::string why = ::stat(env, &st) == 0 ? " (" + unreadable(env) + ")" : "";
      Fail(HCOREString("Environment variable for message lib is invalid: ") + env + why.c_str());
    }
  } else if (fileExists("phrasebin.ini")) {
    IniP = new HCOREIniFile("phrasebin.ini");
    IniFolder = folderOf("phrasebin.ini");
  } else {
    std::string cwd = currentDirectory();
    if (cwd.size() > 255) cwd.resize(255);
    struct stat st {};
    if (::lstat("phrasebin.ini", &st) == 0)
      Fail(HCOREString("phrasebin.ini for message lib cannot be used in:") + cwd.c_str() + " (" +
           unreadable("phrasebin.ini").c_str() + ")");
    else
      Fail(HCOREString("phrasebin.ini for message lib is not found in:") + cwd.c_str());
  }
}

MessageLib::~MessageLib() {
  delete IniP;
  delete IndexP;
  if (MessageStream.is_open()) MessageStream.close();
}

int MessageLib::SetLanguage(const HCOREString& code) {
  if (code.Length() == 0) {
    Fail("Invalid (empty) language code");
    return 0;
  }
  HCOREString path = LanguageFileName(code);
  if (path.Length() == 0) {
    Fail(HCOREString("Can't get message file name associated to language code '") + code + "'");
    return 0;
  }
  if (IsOpen()) Close();
  SetFileName(path);
  if (Open(0) != 1) {
    // Nothing is left half switched: no name, no code, so a later switch
    // to the same language tries again.
    PhraseboxName = HCOREString();
    LanguageCode = HCOREString();
    return 0;
  }
  SetLanguageCode(code);
  return 1;
}

void MessageLib::SetFileName(const HCOREString& path) {
  if (!MSGCHECK(MessageStream.is_open() == false)) return;
  PhraseboxName = path;
}

int MessageLib::Open(int mode) {
  if (!MSGCHECK(PhraseboxName != "") || PhraseboxName.Length() == 0) {
    Fail("Invalid (empty) message file name");
    return 0;
  }
  if (!MSGCHECK(MessageStream.is_open() == false)) return 0;
  std::ios::openmode how;
  switch (mode) {
    case 0: how = std::ios::in | std::ios::binary; break;
    case 1: how = std::ios::out | std::ios::trunc | std::ios::binary; break;
    case 2: how = std::ios::out | std::ios::app | std::ios::binary; break;
    default: return 0;
  }
  // A file is created only with a version to write; an existing one is
  // left untouched otherwise.
  if (mode == 1 && !MSGCHECK(PhraseboxToCreateVersion != INVALIDFILEVERSION)) return 0;
  // The file is opened without waiting: a pipe, a device or a folder in its
  // place is refused and said, never read or written. A new file gets the
  // protection 0644 (less the umask). The stream then opens the very file
  // found, through its descriptor.
  fileopen::Fault fault;
  const int fd = fileopen::OpenRegular(PhraseboxName.Data(),
                                       mode == 0 ? O_RDONLY : O_WRONLY | O_CREAT, 0644, &fault);
  if (fd < 0) {
    HCOREString text = HCOREString("Can't open message file: ") + PhraseboxName;
    if (fault.error != ENOENT) text = text + " (" + fileopen::Describe(fault).c_str() + ")";
    Fail(text);
    return 0;
  }
  MessageStream.clear();
  MessageStream.open(fileopen::DescriptorPath(fd), how);
  if (!MessageStream.is_open()) {
    MessageStream.clear();
    MessageStream.open(PhraseboxName.Data(), how);
  }
  ::close(fd);
  if (!MessageStream.is_open()) {
    Fail(HCOREString("Can't open message file: ") + PhraseboxName);
    return 0;
  }
  if (mode == 1) {
    Writing = 1;
    unsigned char b[4];
    uint32_t v = static_cast<uint32_t>(PhraseboxToCreateVersion);
    for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
    MessageStream.write(reinterpret_cast<const char*>(b), 4);
    if (!MessageStream.good()) {
      Fail("Can't write message to file");
      MessageStream.close();
      Writing = 0;
      return 0;
    }
  } else if (mode == 0) {
    delete IndexP;
    IndexP = new Index;
    Damaged = 0;
    DamageText = HCOREString();
    BuildIndex(*IndexP);
    // One box for the whole file, also when the interface and the menus both
    // open it; the program goes on with what it holds.
    static std::set<std::string> reported;
    struct stat status {};
    std::string key = PhraseboxName.Str();
    if (::stat(PhraseboxName.Data(), &status) == 0)
      key += ":" + std::to_string(status.st_size) + ":" + std::to_string(status.st_mtim.tv_sec) +
             "." + std::to_string(status.st_mtim.tv_nsec);
    if (Damaged && !QuietLibrary && reported.insert(key).second) {
      HCOREString box = HCOREString("The message file ") + PhraseboxName + " is damaged (" +
                        DamageText + "); only the texts before the damage can be shown.";
      MessageBoxA(nullptr, box.Data(), "Message Library", MB_OK | MB_ICONWARNING);
    }
  } else {
    Writing = 1;
  }
  return IsOpen();
}

int MessageLib::Close() {
  MSGCHECK(MessageStream.is_open() != false);
  bool written = true;
  if (MessageStream.is_open()) {
    if (Writing) {
      MessageStream.flush();
      written = MessageStream.good();
    }
    MessageStream.close();
    if (Writing && MessageStream.fail()) written = false;
  }
  if (!written) Fail("Can't write message to file");
  if (!Writing) {
    delete IndexP;
    IndexP = nullptr;
    Records.clear();
  }
  Writing = 0;
  PhraseboxToCreateVersion = INVALIDFILEVERSION;
  PhraseboxName = HCOREString();
  LanguageCode = HCOREString();
  return !MessageStream.is_open() && written ? 1 : 0;
}

int MessageLib::GetFileVersion() {
  MSGCHECK(MessageStream.is_open() != false);
  MSGCHECK(IsWriting() == false);
  if (!MessageStream.is_open()) {
    Fail("Can't read message file version: file is not open");
    return INVALIDFILEVERSION;
  }
  if (IsWriting()) return INVALIDFILEVERSION;
  MessageStream.clear();
  MessageStream.seekg(0);
  unsigned char b[4];
  MessageStream.read(reinterpret_cast<char*>(b), 4);
  if (MessageStream.gcount() < 4) {
    if (!Damaged) Fail("Can't read message file version");  // else told at the open
    return INVALIDFILEVERSION;
  }
  uint32_t v = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
  int Version = static_cast<int32_t>(v);
  MSGCHECK(Version != INVALIDFILEVERSION);
  return Version;
}

int MessageLib::SetVersionToCreate(int version) {
  if (MSGCHECK(MessageStream.is_open() == false) &&
      MSGCHECK(PhraseboxToCreateVersion == INVALIDFILEVERSION))
    PhraseboxToCreateVersion = version;
  return PhraseboxToCreateVersion;
}

int MessageLib::BuildIndex(Index& index) {
  if (!MSGCHECK(MessageStream.is_open() != false) || !MSGCHECK(IsWriting() == false)) return 1;
  Records.clear();
  MessageStream.clear();
  MessageStream.seekg(0, std::ios::end);
  if (MessageStream.tellg() < 4) {
    Damaged = 1;
    DamageText = "it has no version";
    MessageStream.clear();
    return 1;
  }
  // The records' heads are read from the file in one piece: each record is
  // its number and length (4 bytes each, big-endian), then its text.
  MessageStream.seekg(4);
  std::string bytes;
  char chunk[8192];
  while (MessageStream.read(chunk, sizeof chunk), MessageStream.gcount() > 0)
    bytes.append(chunk, static_cast<size_t>(MessageStream.gcount()));
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t size = bytes.size();
  size_t at = 0;
  while (at < size) {
    if (size - at < 8) {
      Damaged = 1;
      DamageText = "it is cut short";
      break;
    }
    const uint32_t length = decodeBigEndian(data + at + 4);
    // A length that does not fit the return buffer is corrupt.
    if (length >= MSGRETURNBUFLEN || size - at - 8 < length) {
      Damaged = 1;
      DamageText = length >= MSGRETURNBUFLEN ? "a record is longer than a text can be"
                                             : "it is cut short";
      break;
    }
    const auto number = static_cast<int32_t>(decodeBigEndian(data + at));
    index.emplace(number, static_cast<int64_t>(4 + at));  // the first record of a number wins
    at += 8 + length;
  }
  Records = std::move(bytes);
  MessageStream.clear();
  return 1;
}

HCOREString MessageLib::FetchMessage(int32_t number) {
  // Without a file open for reading there is nothing to fetch.
  if (!MSGCHECK(MessageStream.is_open() != false) || !MSGCHECK(IsWriting() == false) ||
      !MSGCHECK(IndexP != NULL))
    return HCOREString();
  // The records were read whole when the file was opened: a text is taken
  // from them, not read from the file again.
  auto itr = IndexP->find(number);
  if (itr != IndexP->end() && itr->second >= 4) {
    const size_t at = static_cast<size_t>(itr->second - 4);
    if (at <= Records.size() && Records.size() - at >= 8) {
      const auto* head = reinterpret_cast<const unsigned char*>(Records.data() + at);
      const uint32_t length = decodeBigEndian(head + 4);
      if (MSGCHECK(static_cast<int32_t>(decodeBigEndian(head)) == number) &&
          length <= Records.size() - at - 8)
        return HCOREString(Records.data() + at + 8, length);
    }
  }
  // A damaged file was named in a box when it was opened: the texts it lost
  // are no further error.
  if (!Damaged)
    Fail(HCOREString("Can't read message text (message id: ") + std::to_string(number) +
               ") from message file");
  return HCOREString();
}

int MessageLib::WriteMessage(int32_t number, const HCOREString& text) {
  MSGCHECK(MessageStream.is_open() != false);
  MSGCHECK(IsWriting() == true);
  if (!MessageStream.is_open() || !IsWriting()) {
    Fail("Can't write message to file");
    return 0;
  }
  size_t MsgLen = text.Length();
  if (!MSGCHECK(MsgLen < MSGRETURNBUFLEN)) return 0;  // could never be read back
  unsigned char head[8];
  encodeBigEndian(static_cast<uint32_t>(number), head);
  encodeBigEndian(static_cast<uint32_t>(MsgLen), head + 4);
  MessageStream.write(reinterpret_cast<const char*>(head), 8);
  MessageStream.write(text.Data(), static_cast<std::streamsize>(MsgLen));
  if (!MessageStream.good()) {
    Fail("Can't write message to file");
    return 0;
  }
  return 1;
}

HCOREString MessageLib::LanguageFileName(const HCOREString& code) {
  if (IniP == nullptr) return HCOREString();
  HCOREString path = IniP->GetString("Language Files", code, "");
  if (path.Length() > 0 && path.Data()[0] != '/') path = IniFolder + "/" + path;
  return path;
}

int MessageLib::ValidateLanguageCode(const HCOREString& code) {
  HCOREString path = LanguageFileName(code);
  return path.Length() > 0 && fileExists(path.Data()) ? 1 : 0;
}

HCOREString MessageLib::GetLanguageFont(const HCOREString& code) {
  if (code.Length() == 0 && LanguageCode.Length() == 0) {
    Fail("The current language code is NOT set");
    return HCOREString();
  }
  HCOREString used = code.Length() != 0 ? code : LanguageCode;
  HCOREString font = IniP ? IniP->GetString("Language Fonts", used, "") : HCOREString();
  if (font.Length() == 0)
    Fail(HCOREString("Can't get font name associated to language code '") + used);
  return font;
}

MessageLib* MessageLib::GetDefault() {
  MSGCHECK(gblMsgLibDefaultInstanceP != NULL);
  return gblMsgLibDefaultInstanceP;
}

int MessageLib::HasDefault() { return gblMsgLibDefaultInstanceP != nullptr ? 1 : 0; }

int MessageLib::SetDefaultLanguage(const HCOREString& prmLanguage) {
  if (!MSGCHECK(prmLanguage.Length() == 3)) return 0;
  if (gblMsgLibDefaultInstanceP == nullptr) gblMsgLibDefaultInstanceP = new MessageLib;
  else if (gblMsgLibDefaultInstanceP->GetLanguageCode() == prmLanguage) return 1;
  return gblMsgLibDefaultInstanceP->SetLanguage(prmLanguage);
}

void MessageLib::FatalError(const HCOREString& text) {
  HCOREString box = text + ": stop program execution?";
  if (MessageBoxA(nullptr, box.Data(), "Message Library Fatal Error", MB_YESNO | MB_ICONERROR) == IDYES)
    std::abort();
}
