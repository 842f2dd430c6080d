// Texts and languages of the viewer (see qglibutl.h).
#include "qglibutl.h"

#include <fcntl.h>
#include <langinfo.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "MessageLib.h"
#include "files/fileopen.h"
#include "hvfmtchk.h"
#include "hvlib.h"
#include "qglibdll.h"
#include "win/winshim.h"
#include "xvt/xvt.h"

extern char** environ;

namespace {

const QGSLanguageInfo kLanguages[] = {
    {"ENU", "en_US.UTF-8", "DejaVu Sans", 0x0409, 0},
    {"FRA", "fr_FR.UTF-8", "DejaVu Sans", 0x040C, 0},
    {"ESP", "es_ES.UTF-8", "DejaVu Sans", 0x040A, 0},
    {"ESM", "es_MX.UTF-8", "DejaVu Sans", 0x080A, 0},
    {"PTB", "pt_BR.UTF-8", "DejaVu Sans", 0x0416, 0},
    {"DEU", "de_DE.UTF-8", "DejaVu Sans", 0x0407, 0},
    {"NLD", "nl_NL.UTF-8", "DejaVu Sans", 0x0413, 0},
    {"KOR", "ko_KR.UTF-8", "Noto Sans CJK KR", 0x0412, 1},
    {"JPN", "ja_JP.UTF-8", "Noto Sans CJK JP", 0x0011, 1},  // hvlngid gives the primary language
    {"CHS", "zh_CN.UTF-8", "Noto Sans CJK SC", 0x0804, 1},
    {"CHT", "zh_TW.UTF-8", "Noto Sans CJK TC", 0x0404, 1},
};

constexpr const char* kFallbackLanguage = "ENU";
constexpr const char* kFallbackLocale = "C.UTF-8";

// ---- Process-wide state ----

char g_interfaceLanguage[QGS_INTERFACE_LANGUAGE_SIZE] = "";
char g_dataLanguage[QGS_DATA_LANGUAGE_SIZE] = "";
int32_t g_localeId = 0;
char g_languageFont[QGS_LANGUAGE_FONT_SIZE] = "";

std::unique_ptr<MessageLib> g_interfaceTexts;
std::unique_ptr<MessageLib> g_menuTexts;

// Font family of each language looked up so far.
std::map<std::string, std::string> g_fontCache;

// The duration unit names handed to hvsetdur, which keeps pointing at them:
// replaced only after the new table is installed, and never freed at the
// process end.
struct UnitNames {
  std::string names[10];
  const char* table[10];
};
UnitNames* g_unitNames = nullptr;

const long kUnitMessages[10] = {550169, 550301, 550156, 550269, 550155,
                                550251, 550154, 550208, 550170, 550325};

// Message of the help box's text, of the Help menu (its caption).
constexpr long kNoHelpMessage = 550331;
constexpr long kHelpMenuMessage = 550066;

// The viewer's libraries show no box of their own: what goes wrong with a
// message file is said here, once, in the planner's words.
MessageLib& interfaceTexts() {
  if (!g_interfaceTexts) g_interfaceTexts = std::make_unique<MessageLib>(MessageLib::Quiet{});
  return *g_interfaceTexts;
}

MessageLib& menuTexts() {
  if (!g_menuTexts) g_menuTexts = std::make_unique<MessageLib>(MessageLib::Quiet{});
  return *g_menuTexts;
}

// The English texts, opened when a message file lacks a text.
std::unique_ptr<MessageLib> g_englishTexts;

std::string englishText(long number) {
  if (!g_englishTexts) {
    g_englishTexts = std::make_unique<MessageLib>(MessageLib::Quiet{});
    g_englishTexts->SetLanguage(kFallbackLanguage);
  }
  const int32_t id = static_cast<int32_t>(number);
  if (!g_englishTexts->IsOpen() || !g_englishTexts->HasMessage(id)) return std::string();
  return g_englishTexts->FetchMessage(id).Str();
}

// The numbers of the texts the viewer fetches.
const int32_t kViewerMessages[] = {
#include "qgmsgnum.inc"
};

// The viewer's texts that the open file of each library lacks: they come
// from the English file without a box each (the file was named once).
std::set<int32_t> g_interfaceLacking;
std::set<int32_t> g_menuLacking;

// Set when no message file at all could be opened: every text is then
// empty, and that was said once.
bool g_noTexts = false;

// The message files already named in a box, each by its path, size and
// time of change (a file replaced while the program runs is new).
std::set<std::string> g_namedFiles;

bool firstTimeNamed(const std::string& path) {
  struct stat status {};
  std::string key = path;
  if (::stat(path.c_str(), &status) == 0)
    key += ":" + std::to_string(status.st_size) + ":" + std::to_string(status.st_mtim.tv_sec) +
           "." + std::to_string(status.st_mtim.tv_nsec);
  return g_namedFiles.insert(key).second;
}

// A warning about a message file, told once the language in force is whole
// again: its text (a message with directives for the values, and the
// built-in English text) is fetched only then.
struct Finding {
  long message;
  const char* conversions;  // of the values, as QGSGetFormat takes them
  const char* builtIn;
  std::vector<std::string> values;
};
std::vector<Finding> g_toSay;

std::string filledIn(long message, const char* conversions, const char* builtIn,
                     const std::vector<std::string>& values);

void warn(const std::string& text) {
  if (QGSFormsLibrary::IsLoaded())
    QGSFormsLibrary().WarningBox("", text.c_str());
  else
    MessageBoxA(nullptr, text.c_str(), "skedra", MB_OK | MB_ICONWARNING);
}

void sayWhatWasFound() {
  std::vector<Finding> findings;
  findings.swap(g_toSay);
  for (const Finding& f : findings)
    warn(filledIn(f.message, f.conversions, f.builtIn, f.values));
}

// Copies text into a buffer of size bytes, cut at a whole UTF-8 character.
void copyBounded(char* buffer, size_t size, const char* text) {
  if (buffer == nullptr || size == 0) return;
  if (text == nullptr) text = "";
  size_t length = 0;
  for (const char* p = text; *p != '\0';) {
    const char* next = QGSCharNext(p);
    size_t end = static_cast<size_t>(next - text);
    if (end > size - 1) break;
    length = end;
    p = next;
  }
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
}

// ---- Fetchers ----

enum FetchKind { kMessage, kString, kMnemonic };

struct Fetcher {
  bool menu;
  FetchKind kind;
  const char* emptyText;  // text of the box for an empty text
};

const Fetcher kFetchers[6] = {
    {false, kMessage, "NULL MESSAGE"},  {true, kMessage, "NULL MENU MESSAGE"},
    {false, kString, "NULL STRING"},    {true, kString, "NULL MENU STRING"},
    {false, kMnemonic, "NULL MNEMONIC"}, {true, kMnemonic, "NULL MENU MNEMONIC"},
};

std::string g_fetchBuffers[6];

// Fetches into the fetcher's buffer; returns the buffer (empty after a box).
const std::string& fetch(int which, long number) {
  const Fetcher& fetcher = kFetchers[which];
  std::string& buffer = g_fetchBuffers[which];
  MessageLib& library = fetcher.menu ? menuTexts() : interfaceTexts();
  const int32_t id = static_cast<int32_t>(number);
  // A text the file lacks was counted when the file was named: it comes
  // from the English file, else stays empty without a box each.
  bool said = g_noTexts && !library.IsOpen();
  if (said) {
    buffer.clear();
  } else if ((fetcher.menu ? g_menuLacking : g_interfaceLacking).count(id) != 0) {
    said = true;
    buffer = hvstricm(library.GetLanguageCode().Data(), kFallbackLanguage) != 0
                 ? englishText(number)
                 : std::string();
  } else {
    library.ForgetFailure();
    buffer = library.FetchMessage(id).Str();
    // A number no file was asked for: the library's own box.
    const HCOREString failure = library.LastFailure();
    if (failure.Length() != 0) MessageLib::FatalError(failure);
  }
  if (fetcher.kind == kString) {
    size_t amp = buffer.find('&');
    if (amp != std::string::npos) buffer.erase(amp, 1);
  }
  if (buffer.empty() && !said) {
    QGSFormsLibrary().ErrorBox("Error", fetcher.emptyText);
    // The box fetched its caption word, perhaps into this very buffer.
    buffer.clear();
  }
  return buffer;
}

char mnemonicOf(const std::string& text) {
  size_t amp = text.find('&');
  if (amp == std::string::npos || amp + 1 >= text.size()) return '\0';
  return text[amp + 1];
}

// ---- Languages ----

// A text of the message files with its directives filled in by the given
// values in order ("%%" gives "%"), without running it as a format: the
// text is first checked to hold the directives the caller's conversions
// name, else the built-in English text stands in its place.
std::string filledIn(long message, const char* conversions, const char* builtIn,
                     const std::vector<std::string>& values) {
  const std::string format = QGSGetFormat(message, conversions, builtIn);
  std::string text;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      text += format[i];
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      text += '%';
      ++i;
      continue;
    }
    // Flags, width, precision and length up to the conversion letter.
    while (i + 1 < format.size() && std::strchr("-+ #0123456789.hlzjtL", format[i + 1]) != nullptr)
      ++i;
    if (i + 1 < format.size()) ++i;
    if (next < values.size()) text += values[next++];
  }
  return text;
}

enum class Opened { Yes, Failed, Damaged };

// Opens a language in a library. A damaged file is closed again (nothing is
// read from it); an opened file's lacking texts are noted, and the file is
// named once, to be said when the language in force is whole again.
Opened openTexts(MessageLib& library, std::set<int32_t>& lacking, const std::string& code) {
  lacking.clear();
  if (code.empty() || library.SetLanguage(code.c_str()) != 1) return Opened::Failed;
  const std::string path = library.GetFileName().Str();
  if (library.IsDamaged()) {
    library.Close();
    return Opened::Damaged;
  }
  for (int32_t number : kViewerMessages)
    if (!library.HasMessage(number)) lacking.insert(number);
  if (!lacking.empty() && firstTimeNamed(path)) {
    const bool english = hvstricm(code.c_str(), kFallbackLanguage) == 0;
    g_toSay.push_back(
        {english ? 550482 : 550480, "s,d",
         english ? "The message file %s lacks %d of the program's texts: they are left empty."
                 : "The message file %s lacks %d of the program's texts: they are shown in "
                   "English.",
         {path, std::to_string(lacking.size())}});
  }
  return Opened::Yes;
}

// Opens a language in the interface library. A damaged file is named once
// (said when the language in force is whole again).
Opened openInterface(const std::string& code) {
  MessageLib& texts = interfaceTexts();
  const Opened opened = openTexts(texts, g_interfaceLacking, code);
  if (opened == Opened::Damaged) {
    const std::string path = texts.LanguageFileName(code.c_str()).Str();
    if (firstTimeNamed(path))
      g_toSay.push_back({550481, "s",
                         "The message file %s is damaged and cannot be used: the program "
                         "goes on in English.",
                         {path}});
  }
  return opened;
}

// The ini file the message libraries read: MSGLIBINI, else "phrasebin.ini"
// in the current directory.
std::string messageIniPath() {
  const char* named = std::getenv("MSGLIBINI");
  return named != nullptr ? named : "phrasebin.ini";
}

// What is wrong with the ini file, in a few words; "" when it can be read.
std::string messageIniProblem() {
  const std::string path = messageIniPath();
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    if (std::getenv("MSGLIBINI") != nullptr) return path + " (named by MSGLIBINI) does not exist";
    char folder[1024];
    if (::getcwd(folder, sizeof folder) == nullptr) folder[0] = '\0';
    return std::string("no phrasebin.ini was found in ") + folder + " nor beside the program";
  }
  // Opened without waiting: a pipe in its place is said, never read.
  fileopen::Fault fault;
  const int fd = fileopen::OpenRegular(path.c_str(), O_RDONLY, 0, &fault);
  if (fault.kind == fileopen::Kind::Folder) return path + " is a folder, not the list of message files";
  if (fault.kind != fileopen::Kind::None) return path + " is " + fileopen::What(fault.kind);
  if (fd < 0) return path + " cannot be read (" + fileopen::Describe(fault) + ")";
  char buffer[4096];
  ssize_t got = 0;
  bool binary = false;
  while (!binary && (got = ::read(fd, buffer, sizeof buffer)) > 0)
    binary = std::memchr(buffer, '\0', static_cast<size_t>(got)) != nullptr;
  const int readError = got < 0 ? errno : 0;
  ::close(fd);
  if (readError != 0) return path + " cannot be read (" + std::strerror(readError) + ")";
  if (binary) return path + " is no text file: it holds a NUL byte";
  return std::string();
}

// Why not even the English texts opened, in a few words.
std::string whyNoEnglish() {
  const std::string ini = messageIniProblem();
  if (!ini.empty()) return ini;
  MessageLib& texts = interfaceTexts();
  const std::string path = texts.LanguageFileName(kFallbackLanguage).Str();
  if (path.empty()) return messageIniPath() + " names no English message file (ENU)";
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0)
    return "the English message file " + path + " does not exist";
  fileopen::Fault fault;
  const int fd = fileopen::OpenRegular(path.c_str(), O_RDONLY, 0, &fault);
  if (fd >= 0) ::close(fd);
  if (fault.kind != fileopen::Kind::None)
    return "the English message file " + path + " is " + fileopen::What(fault.kind);
  if (fd < 0)
    return "the English message file " + path + " cannot be read (" + fileopen::Describe(fault) +
           ")";
  MessageLib probe(MessageLib::Quiet{});
  if (probe.SetLanguage(kFallbackLanguage) == 1 && probe.IsDamaged())
    return "the English message file " + path + " is damaged (" + probe.GetDamageText().Str() + ")";
  return "the English message file " + path + " cannot be read";
}

// After a failed switch: opens the first of the given languages that opens.
// Returns the language opened, "" when none did: then there are no texts at
// all, and that is said once.
std::string reopenInterface(const std::string& failed, const std::string& previous) {
  std::vector<std::string> tries;
  if (!previous.empty()) tries.push_back(previous);
  tries.push_back(kFallbackLanguage);
  for (const std::string& code : tries) {
    if (hvstricm(code.c_str(), failed.c_str()) != 0 && openInterface(code) == Opened::Yes)
      return code;
  }
  g_noTexts = true;
  g_toSay.clear();  // nothing can be shown in words of the message files
  const std::string text =
      "The program cannot show its texts: " + whyNoEnglish() + ". The program ends.";
  if (QGSFormsLibrary::IsLoaded())
    QGSFormsLibrary().ErrorBox("skedra", text.c_str());
  else
    MessageBoxA(nullptr, text.c_str(), "skedra", MB_OK | MB_ICONERROR);
  return std::string();
}

void reportUnopened(const std::string& code) {
  char text[64];
  std::snprintf(text, sizeof text, "Can't open : phrasebin.%s\n", code.c_str());
  QGSFormsLibrary().ErrorBox("", text);
}

void installUnitNames() {
  auto fresh = std::make_unique<UnitNames>();
  for (int i = 0; i < 10; ++i) fresh->names[i] = QGSGetString(kUnitMessages[i]);
  for (int i = 0; i < 10; ++i) fresh->table[i] = fresh->names[i].c_str();
  // Panes repainted from a box's event loop while the new names were being
  // fetched still read the old ones: install first, then free.
  hvsetdur(5, 2, fresh->table);
  delete g_unitNames;
  g_unitNames = fresh.release();
}

int answerNo(const char*, const char*, unsigned) { return IDNO; }

// The font family of a language, looked up once.
const std::string& fontOf(const std::string& code) {
  auto found = g_fontCache.find(code);
  if (found != g_fontCache.end()) return found->second;
  std::string font;
  if (!code.empty()) {
    // A language the ini file gives no font is no error here: this runs
    // around every pane's drawing, where no box may be raised.
    WinBoxAnswerer previous = winSetBoxAnswerer(answerNo);
    font = interfaceTexts().GetLanguageFont(code.c_str()).Str();
    winSetBoxAnswerer(previous);
  }
  if (font.empty()) {
    const QGSLanguageInfo* language = QGSFindLanguage(code.c_str());
    font = language != nullptr ? language->font : QGS_DEFAULT_FONT;
  }
  return g_fontCache.emplace(code, font).first->second;
}

// The environment's locale of character types: LC_ALL, else LC_CTYPE, else LANG.
std::string environmentLocale() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return std::string();
}

// ---- Help ----

std::vector<pid_t> g_helpProcesses;

void reapHelpProcesses() {
  for (size_t i = 0; i < g_helpProcesses.size();) {
    if (waitpid(g_helpProcesses[i], nullptr, WNOHANG) != 0) {
      g_helpProcesses.erase(g_helpProcesses.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
}

void openWithDesktop(const char* file, unsigned command, long) {
  reapHelpProcesses();
  if (command == QGS_HELP_QUIT || file == nullptr || *file == '\0') return;
  std::string path = file;
  char opener[] = "xdg-open";
  char* argv[] = {opener, path.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, opener, nullptr, nullptr, argv, environ) == 0) {
    g_helpProcesses.push_back(pid);
  }
}

QGSHelpViewer g_helpViewer = nullptr;

void showHelp(const char* file, unsigned command, long data) {
  struct stat st {};
  if (file == nullptr || ::stat(file, &st) != 0 || !S_ISREG(st.st_mode)) {
    std::string caption = QGSGetMenuString(kHelpMenuMessage);
    QGSFormsLibrary().InfoBox(caption.c_str(), QGSGetString(kNoHelpMessage));
    return;
  }
  (g_helpViewer != nullptr ? g_helpViewer : openWithDesktop)(file, command, data);
}

// ---- Chart types ----

long objectKindMessage(int kind) {
  switch (kind) {
    case 3: return 550270;
    case 4: return 550272;
    case 5:
    case 6:
    case 7: return 550326;
    default: return 0;
  }
}

long lineKindMessage(int kind) {
  switch (kind) {
    case 0: return 550202;
    case 1: return 550176;
    case 2: return 550177;
    case 8: return 550298;
    default: return 0;
  }
}

long scheduleKindMessage(int kind) {
  switch (kind) {
    case 0: return 550250;
    case 1: return 550300;
    case 2: return 550254;
    default: return 0;
  }
}

char* nameOf(long message) {
  return message != 0 ? hvstrdup(QGSGetMenuMessage(message)) : nullptr;
}

// Makes an opened language the interface language: its field, font and
// locale, the companion library, the menu texts and the unit names.
void applyLanguage(const std::string& language) {
  copyBounded(g_interfaceLanguage, sizeof g_interfaceLanguage, language.c_str());
  QGSSelectLanguageFont(0);
  QGSSetLocale(language.c_str());
  // The toolkit's own texts (standard buttons, print and file dialogs) follow.
  const QGSLanguageInfo* info = QGSFindLanguage(language.c_str());
  xvt::setInterfaceLanguage(info != nullptr ? info->locale : "");

  if (QGSFormsLibrary::IsLoaded()) {
    // The library may call the language call-back from these calls, and
    // the viewer may switch the language again from there: that inner
    // switch then did all the rest.
    QGSFormsLibrary forms;
    forms.SetLanguage(language.c_str());
    if (language != g_interfaceLanguage) return;
    forms.SetZelvoLanguage(language.c_str());
    if (language != g_interfaceLanguage) return;
  }

  // Menus in a language the system cannot show stay in English.
  std::string menuLanguage =
      QGSIsMultiByteCodePage(nullptr) == QGSIsMultiByteLanguage() ? language : kFallbackLanguage;
  MessageLib& menus = menuTexts();
  if ((menus.GetLanguageCode().Str() != menuLanguage || !menus.IsOpen()) &&
      openTexts(menus, g_menuLacking, menuLanguage) != Opened::Yes &&
      menuLanguage != kFallbackLanguage) {
    openTexts(menus, g_menuLacking, kFallbackLanguage);
  }

  installUnitNames();
}

}  // namespace

// ---------------------------------------------------------------------------
// Fetchers
// ---------------------------------------------------------------------------

const char* QGSGetMessage(long prmMessage) {
  QGS_TRACE_ARGS("QGSGetMessage", HV_RET_TEXT, "%ld", prmMessage);
  HV_RETURN(fetch(0, prmMessage).c_str());
}

const char* QGSGetMenuMessage(long prmMessage) {
  QGS_TRACE_ARGS("QGSGetMenuMessage", HV_RET_TEXT, "%ld", prmMessage);
  HV_RETURN(fetch(1, prmMessage).c_str());
}

const char* QGSGetString(long prmMessage) {
  QGS_TRACE_ARGS("QGSGetString", HV_RET_TEXT, "%ld", prmMessage);
  HV_RETURN(fetch(2, prmMessage).c_str());
}

const char* QGSGetMenuString(long prmMessage) {
  QGS_TRACE_ARGS("QGSGetMenuString", HV_RET_TEXT, "%ld", prmMessage);
  HV_RETURN(fetch(3, prmMessage).c_str());
}

std::string QGSFormatConversions(const char* prmFormatP) {
  QGS_TRACE("QGSFormatConversions", HV_RET_NONE);
  return hvfmtargs(prmFormatP);
}

const char* QGSGetFormat(long prmMessage, const char* prmConversionsP, const char* prmBuiltInP) {
  QGS_TRACE_ARGS("QGSGetFormat", HV_RET_TEXT, "%ld", prmMessage);
  static std::string format;
  const std::string wanted = prmConversionsP != nullptr ? prmConversionsP : "";
  // A text fits when it reads the arguments passed and writes no field wider
  // than the formatter prints: a width of a billion would take seconds.
  auto fits = [&wanted](const std::string& text) {
    return QGSFormatConversions(text.c_str()) == wanted && hvfmtwide(text.c_str()) == 0;
  };
  format = QGSGetString(prmMessage);
  if (!fits(format)) {
    format = englishText(prmMessage);
    const size_t amp = format.find('&');
    if (amp != std::string::npos) format.erase(amp, 1);
    if (format.empty() || !fits(format)) format = prmBuiltInP != nullptr ? prmBuiltInP : "";
  }
  HV_RETURN(format.c_str());
}

std::string QGSFaultText(const fileopen::Fault& prmFault) {
  QGS_TRACE("QGSFaultText", HV_RET_NONE);
  switch (prmFault.kind) {
    case fileopen::Kind::Folder: return QGSGetFormat(550612, "", "it is a folder");
    case fileopen::Kind::Pipe: return QGSGetFormat(550613, "", "it is a named pipe");
    case fileopen::Kind::Device: return QGSGetFormat(550614, "", "it is a device");
    case fileopen::Kind::Socket: return QGSGetFormat(550615, "", "it is a socket");
    case fileopen::Kind::Other: return QGSGetFormat(550616, "", "it is no regular file");
    case fileopen::Kind::None: break;
  }
  const std::string reason = std::strerror(prmFault.error != 0 ? prmFault.error : EIO);
  if (prmFault.limit == fileopen::Limit::None) return reason;
  char text[1024];
  hvsnfmt(text, sizeof text,
          prmFault.limit == fileopen::Limit::Name
              ? QGSGetFormat(550617, "ld,ld,s",
                             "a name in the path has %ld bytes, at most %ld (%s)")
              : QGSGetFormat(550618, "ld,ld,s", "the path has %ld bytes, at most %ld (%s)"),
          static_cast<long>(prmFault.length), static_cast<long>(prmFault.maximum),
          reason.c_str());
  return text;
}

std::string QGSNamedReason(const std::string& prmName, const std::string& prmReason) {
  QGS_TRACE("QGSNamedReason", HV_RET_NONE);
  // The reason may be a text of the fetcher the joiner comes from: both
  // are copies by now.
  std::string joiner = QGSGetString(550660);
  if (joiner.empty()) joiner = ": ";
  return prmName + joiner + prmReason;
}

char QGSGetMnemonic(long prmMessage) {
  QGS_TRACE_ARGS("QGSGetMnemonic", HV_RET_CHAR, "%ld", prmMessage);
  HV_RETURN(mnemonicOf(fetch(4, prmMessage)));
}

char QGSGetMenuMnemonic(long prmMessage) {
  QGS_TRACE_ARGS("QGSGetMenuMnemonic", HV_RET_CHAR, "%ld", prmMessage);
  HV_RETURN(mnemonicOf(fetch(5, prmMessage)));
}

// ---------------------------------------------------------------------------
// Languages and locale
// ---------------------------------------------------------------------------

const QGSLanguageInfo* QGSFindLanguage(const char* prmCodeP) {
  if (prmCodeP == nullptr) return nullptr;
  for (const QGSLanguageInfo& language : kLanguages) {
    if (hvstricm(language.code, prmCodeP) == 0) return &language;
  }
  return nullptr;
}

int QGSSetLanguage(const char* prmCodeP) {
  QGS_TRACE_ARGS("QGSSetLanguage", HV_RET_INT, "%s", prmCodeP != nullptr ? prmCodeP : "");
  const std::string code = prmCodeP != nullptr ? prmCodeP : "";
  MessageLib& texts = interfaceTexts();
  const std::string previous = texts.GetLanguageCode().Str();
  if (!previous.empty() && hvstricm(code.c_str(), previous.c_str()) == 0) HV_RETURN(0);

  std::string language = code.size() < QGS_INTERFACE_LANGUAGE_SIZE &&
                                 texts.ValidateLanguageCode(code.c_str()) == 1
                             ? code
                             : std::string(kFallbackLanguage);
  const Opened tried = openInterface(language);
  if (tried != Opened::Yes) {
    // A damaged file was named when it was found, and the program goes on
    // in English; one that did not open is named here, in the words of the
    // language opened in its place.
    const bool named = tried == Opened::Damaged;
    std::string opened = reopenInterface(language, named ? std::string() : previous);
    if (opened.empty()) HV_RETURN(0);
    if (!named) reportUnopened(language);
    if (opened == previous) {  // the language in force is kept
      sayWhatWasFound();
      HV_RETURN(0);
    }
    language = opened;
  }
  g_noTexts = false;

  applyLanguage(language);
  sayWhatWasFound();
  HV_RETURN(1);
}

const char* QGSGetInterfaceLanguage() { return g_interfaceLanguage; }

void QGSSetDataLanguage(const char* prmCodeP) {
  QGS_TRACE_ARGS("QGSSetDataLanguage", HV_RET_NONE, "%s", prmCodeP != nullptr ? prmCodeP : "");
  if (prmCodeP == nullptr || std::strlen(prmCodeP) >= sizeof g_dataLanguage) {
    g_dataLanguage[0] = '\0';
    return;
  }
  std::strcpy(g_dataLanguage, prmCodeP);
}

const char* QGSGetDataLanguage() { return g_dataLanguage; }

int QGSIsLanguageAvailable(const char* prmCodeP) {
  QGS_TRACE_ARGS("QGSIsLanguageAvailable", HV_RET_INT, "%s", prmCodeP != nullptr ? prmCodeP : "");
  if (prmCodeP == nullptr || *prmCodeP == '\0') HV_RETURN(0);
  HV_RETURN(interfaceTexts().ValidateLanguageCode(prmCodeP) == 1 ? 1 : 0);
}

int QGSCheckLanguageFileVersion(const char* prmCodeP) {
  QGS_TRACE_ARGS("QGSCheckLanguageFileVersion", HV_RET_INT, "%s",
                 prmCodeP != nullptr ? prmCodeP : "");
  if (QGSIsLanguageAvailable(prmCodeP) == 0) HV_RETURN(0);
  const std::string code = prmCodeP;
  MessageLib& texts = interfaceTexts();
  int version = -1;
  const std::string current = g_interfaceLanguage;
  if (!current.empty() && hvstricm(code.c_str(), current.c_str()) == 0 && texts.IsOpen() &&
      hvstricm(code.c_str(), texts.GetLanguageCode().Str().c_str()) == 0) {
    // The language in force: its file is open, its version is read there.
    version = texts.GetFileVersion();
  } else {
    // Only the version is read here: a file's damage or lacking texts are
    // said when it becomes the interface language.
    if (texts.SetLanguage(code.c_str()) == 1) version = texts.GetFileVersion();
    // Back to the interface language (or to none before the first switch).
    if (current.empty()) {
      if (texts.IsOpen()) texts.Close();
      g_interfaceLacking.clear();
    } else if (const Opened back = openInterface(current); back != Opened::Yes) {
      const bool named = back == Opened::Damaged;
      std::string opened = reopenInterface(current, std::string());
      if (!opened.empty()) {
        applyLanguage(opened);
        if (!named) reportUnopened(current);
      }
    }
  }
  sayWhatWasFound();
  // A version that could not be read (negative) is as bad as an old one.
  if (version < QGS_MIN_MESSAGE_FILE_VERSION) {
    char text[64];
    std::snprintf(text, sizeof text, "Bad version of : phrasebin.%s\n", code.c_str());
    QGSFormsLibrary().ErrorBox("", text);
    HV_RETURN(0);
  }
  HV_RETURN(1);
}

void QGSSelectLanguageFont(int prmWhich) {
  QGS_TRACE_ARGS("QGSSelectLanguageFont", HV_RET_NONE, "%d", prmWhich);
  const char* code;
  switch (prmWhich) {
    case 0: code = g_interfaceLanguage; break;
    case 1: code = g_dataLanguage[0] != '\0' ? g_dataLanguage : g_interfaceLanguage; break;
    default: HV_DEFAULT_ASSERT(); return;
  }
  copyBounded(g_languageFont, sizeof g_languageFont, fontOf(code).c_str());
}

const char* QGSGetLanguageFont() { return g_languageFont; }

void QGSSetLocale(const char* prmCodeP) {
  QGS_TRACE_ARGS("QGSSetLocale", HV_RET_NONE, "%s", prmCodeP != nullptr ? prmCodeP : "");
  const QGSLanguageInfo* language = QGSFindLanguage(prmCodeP);
  if (language == nullptr || std::setlocale(LC_ALL, language->locale) == nullptr) {
    if (std::setlocale(LC_ALL, kFallbackLocale) == nullptr) std::setlocale(LC_ALL, "C");
  }
  // Numbers in files and SQL texts keep their decimal point.
  std::setlocale(LC_NUMERIC, "C");
  g_localeId = hvlngid(prmCodeP);
}

int32_t QGSGetLocaleId() { return g_localeId; }

void QGSUseDataLocale() {
  QGS_TRACE("QGSUseDataLocale", HV_RET_NONE);
  QGSSetLocale(g_dataLanguage[0] != '\0' ? g_dataLanguage : g_interfaceLanguage);
}

void QGSUseInterfaceLocale() {
  QGS_TRACE("QGSUseInterfaceLocale", HV_RET_NONE);
  QGSSetLocale(g_interfaceLanguage);
}

int QGSIsMultiByteCodePage(const char* prmCodeP) {
  char system[16];
  if (prmCodeP == nullptr) {
    QGSGetSystemLanguage(system, sizeof system);
    prmCodeP = system;
  }
  const QGSLanguageInfo* language = QGSFindLanguage(prmCodeP);
  return language != nullptr ? language->multiByte : 0;
}

int QGSIsMultiByteLanguage() { return QGSIsMultiByteCodePage(g_interfaceLanguage); }

const char* QGSCharNext(const char* prmPositionP) {
  if (prmPositionP == nullptr || *prmPositionP == '\0') return prmPositionP;
  const unsigned char lead = static_cast<unsigned char>(*prmPositionP);
  int following = lead >= 0xF0 && lead < 0xF8 ? 3 : lead >= 0xE0 && lead < 0xF0 ? 2
                  : lead >= 0xC0 && lead < 0xE0 ? 1 : 0;
  const char* p = prmPositionP + 1;
  // A broken sequence steps no further than its continuation bytes.
  while (following-- > 0 && (static_cast<unsigned char>(*p) & 0xC0) == 0x80) ++p;
  return p;
}

void QGSGetMonthAbbreviation(int prmMonth, char* prmBufferP, size_t prmSize) {
  QGS_TRACE_ARGS("QGSGetMonthAbbreviation", HV_RET_NONE, "%d", prmMonth);
  if (prmMonth < 1 || prmMonth > 12) {
    HV_DEFAULT_ASSERT();
    copyBounded(prmBufferP, prmSize, "");
    return;
  }
  copyBounded(prmBufferP, prmSize, nl_langinfo(static_cast<nl_item>(ABMON_1 + prmMonth - 1)));
}

void QGSGetSystemLanguage(char* prmBufferP, size_t prmSize) {
  std::string locale = environmentLocale();
  locale = locale.substr(0, locale.find_first_of(".@"));  // "fr_FR.UTF-8" -> "fr_FR"
  const std::string language = locale.substr(0, locale.find('_'));
  const char* code = kFallbackLanguage;
  const char* byLanguage = nullptr;
  for (const QGSLanguageInfo& entry : kLanguages) {
    std::string name = entry.locale;
    name = name.substr(0, name.find('.'));
    if (name == locale) {
      byLanguage = nullptr;
      code = entry.code;
      break;
    }
    if (byLanguage == nullptr && !language.empty() && name.substr(0, name.find('_')) == language) {
      byLanguage = entry.code;
    }
  }
  if (byLanguage != nullptr) code = byLanguage;
  copyBounded(prmBufferP, prmSize < 10 ? prmSize : 10, code);
}

void QGSResetLanguages() {
  g_interfaceTexts.reset();
  g_menuTexts.reset();
  g_englishTexts.reset();
  g_interfaceLacking.clear();
  g_menuLacking.clear();
  g_noTexts = false;
  g_namedFiles.clear();
  g_toSay.clear();
  g_interfaceLanguage[0] = '\0';
  g_dataLanguage[0] = '\0';
  g_languageFont[0] = '\0';
  g_localeId = 0;
  g_fontCache.clear();
}

// ---------------------------------------------------------------------------
// Help
// ---------------------------------------------------------------------------

QGSHelpViewer QGSSetHelpViewer(QGSHelpViewer prmViewer) {
  QGSHelpViewer previous = g_helpViewer != nullptr ? g_helpViewer : openWithDesktop;
  g_helpViewer = prmViewer;
  return previous;
}

void QGSShowHelpTopic(const char* prmFileP, long prmContext) {
  QGS_TRACE_ARGS("QGSShowHelpTopic", HV_RET_NONE, "%ld", prmContext);
  showHelp(prmFileP, QGS_HELP_CONTEXT, prmContext);
}

void QGSShowHelpIndex(const char* prmFileP) {
  QGS_TRACE("QGSShowHelpIndex", HV_RET_NONE);
  showHelp(prmFileP, QGS_HELP_TAB, -2);
}

void QGSCloseHelp() {
  QGS_TRACE("QGSCloseHelp", HV_RET_NONE);
  (g_helpViewer != nullptr ? g_helpViewer : openWithDesktop)("", QGS_HELP_QUIT, 0);
}

// ---------------------------------------------------------------------------
// Paths, chart types, file descriptions
// ---------------------------------------------------------------------------

void QGSSplitPath(const char* prmPathP, char* prmDriveP, size_t prmDriveSize, char* prmDirP,
                  size_t prmDirSize, char* prmNameP, size_t prmNameSize, char* prmExtP,
                  size_t prmExtSize) {
  QGS_TRACE("QGSSplitPath", HV_RET_NONE);
  copyBounded(prmDriveP, prmDriveSize, "");
  hvsplpth(prmPathP, prmDirP, prmDirP != nullptr ? prmDirSize : 0, prmNameP,
           prmNameP != nullptr ? prmNameSize : 0, prmExtP, prmExtP != nullptr ? prmExtSize : 0);
}

void QGSGetChartTypeNames(int prmObjectKind, char** prmObjectNameP, int prmLineKind,
                          char** prmLineNameP, int prmScheduleKind, char** prmScheduleNameP) {
  QGS_TRACE_ARGS("QGSGetChartTypeNames", HV_RET_NONE, "%d %d %d", prmObjectKind, prmLineKind,
                 prmScheduleKind);
  if (prmObjectNameP != nullptr) *prmObjectNameP = nameOf(objectKindMessage(prmObjectKind));
  if (prmLineNameP != nullptr) *prmLineNameP = nameOf(lineKindMessage(prmLineKind));
  if (prmScheduleNameP != nullptr) {
    *prmScheduleNameP = nameOf(scheduleKindMessage(prmScheduleKind));
  }
}

void QGSFileDescriptionCallBack(const char* prmDescriptionP, const char* prmDefaultP,
                                char* prmOutP, size_t prmOutSize) {
  QGS_TRACE("QGSFileDescriptionCallBack", HV_RET_NONE);
  const char* fallback = prmDefaultP != nullptr ? prmDefaultP : "";
  if (prmDescriptionP == nullptr) {
    copyBounded(prmOutP, prmOutSize, fallback);
    return;
  }
  // Three decimal numbers separated by blanks; from the first that cannot
  // be read on, each counts as -1.
  int kinds[3] = {-1, -1, -1};
  const char* p = prmDescriptionP;
  for (int& kind : kinds) {
    while (*p == ' ' || *p == '\t') ++p;
    char* end = nullptr;
    long value = std::strtol(p, &end, 10);
    if (end == p || value < -2147483647L - 1 || value > 2147483647L) break;
    kind = static_cast<int>(value);
    p = end;
  }
  char* names[3] = {nullptr, nullptr, nullptr};
  QGSGetChartTypeNames(kinds[0], &names[0], kinds[1], &names[1], kinds[2], &names[2]);
  if (names[0] != nullptr && names[1] != nullptr && names[2] != nullptr) {
    std::string text = std::string(names[0]) + " / " + names[1] + " (" + names[2] + ")";
    copyBounded(prmOutP, prmOutSize, text.c_str());
  } else {
    copyBounded(prmOutP, prmOutSize, fallback);
  }
  for (char* name : names) hvmemfre(name);
}
