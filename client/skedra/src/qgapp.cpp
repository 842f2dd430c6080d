// The application object: start, command line and login, languages, window
// list, application commands sent with a text, and the chart file commands.

#include "qgapp.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <QCoreApplication>
#include <QMainWindow>
#include <QTimer>
#include <QWidget>

#include "SQLOracle.h"
#include "files/fileopen.h"
#include "hvlib.h"
#include "oci/postgres_driver.h"
#include "qgdta.h"
#include "qgappdoc.h"
#include "qgapptlk.h"
#include "qgdtasav.h"
#include "qgsub.h"
#include "qglibdll.h"
#include "qglibutl.h"
#include "win/winshim.h"
#include "xvt/xvt.h"

namespace {

QGSApplication* g_application = nullptr;
std::string g_openFileName;  // the "/Open:" file name
// The last open ended for want of memory (its box was shown): a headless
// run that opened no chart says so.
bool g_openOutOfMemory = false;

// A headless run waits this long at most for the toolkit to paint the chart
// window (a second or less on a busy machine), looking every few
// milliseconds.
constexpr std::chrono::seconds kPaintBound{60};
constexpr int kPaintPoll = 10;

// Name messages of the language codes the viewer names.
long LanguageNameMessage(const char* code) {
  static const struct {
    const char* code;
    long message;
  } table[] = {{"ENU", 100076}, {"NLD", 100077}, {"DEU", 100078}, {"FRA", 100079},
               {"ESP", 100080}, {"ESM", 100081}, {"KOR", 100082}, {"PTB", 100083},
               {"JPN", 100084}, {"CHT", 100085}, {"CHS", 100086}};
  for (const auto& e : table)
    if (strcasecmp(e.code, code) == 0) return e.message;
  return -1;
}

void CopyField(char* field, size_t size, const char* value) {
  snprintf(field, size, "%s", value);
}

void UpperCase(char* text) {
  for (; *text != '\0'; ++text) *text = static_cast<char>(toupper(static_cast<unsigned char>(*text)));
}

// What a path names, as far as opening it as a chart goes.
enum class ChartPath { Regular, Missing, Folder, NotRegular, TooLong, NameTooLong, Refused };

struct ChartProbe {
  ChartPath kind = ChartPath::Regular;
  fileopen::Fault fault;  // the system's reason, or the limit, when not Regular
};

// Tries the path as the chart's reader opens it, without waiting on a pipe.
ChartProbe ProbeChartPath(const std::string& path) {
  ChartProbe probe;
  if (path.size() >= static_cast<size_t>(QGS_MAX_PATH)) {
    probe.kind = ChartPath::TooLong;
    return probe;
  }
  const int fd = fileopen::OpenRegular(path.c_str(), O_RDONLY, 0, &probe.fault);
  if (fd >= 0) {
    close(fd);
    return probe;
  }
  if (probe.fault.kind == fileopen::Kind::Folder) probe.kind = ChartPath::Folder;
  else if (probe.fault.kind != fileopen::Kind::None) probe.kind = ChartPath::NotRegular;
  else if (probe.fault.limit == fileopen::Limit::Name) probe.kind = ChartPath::NameTooLong;
  else if (probe.fault.limit == fileopen::Limit::Path) probe.kind = ChartPath::TooLong;
  else if (probe.fault.error == ENOENT) probe.kind = ChartPath::Missing;
  else probe.kind = ChartPath::Refused;
  return probe;
}

// Whether a chart window is open: a box about memory that ran out speaks of
// the other charts only when there are some.
bool AnyChartOpen(const QGSApplication& prmApp) {
  for (CDocument* d : prmApp.GetDocuments())
    if (auto* document = dynamic_cast<QGSDocument*>(d);
        document != nullptr && document->GetChartWindow() != nullptr)
      return true;
  return false;
}

// The file dialog of Open and Delete is shown only when there is the room
// for it (its windows and the thread that reads the folder for it);
// otherwise one box says so, under the command's caption.
bool RoomForFileDialog(const QGSApplication& prmApp, int prmCaption) {
  if (QGSRoomForFileDialog()) return true;
  g_openOutOfMemory = true;
  const std::string text = QGSGetString(AnyChartOpen(prmApp) ? 550671 : 550672);
  const std::string title = QGSGetString(prmCaption);
  QGSFormsLibrary forms;
  forms.ErrorBox(title.c_str(), text.c_str());
  return false;
}

// Says why a path cannot be opened as a chart: one box with the path (its
// beginning, when it is too long to show) and the reason, the system's own
// where it gave one.
void ReportUnopenableChart(const std::string& path, const ChartProbe& probe) {
  constexpr size_t kShown = 120;
  std::string shown = path.size() > kShown ? path.substr(0, kShown) + "..." : path;
  char reason[512] = "";
  const std::string system = std::strerror(probe.fault.error != 0 ? probe.fault.error : EIO);
  switch (probe.kind) {
    case ChartPath::Folder:
      hvsnfmt(reason, sizeof reason,
              QGSGetFormat(550462, "", "The path names a folder, not a chart file."));
      break;
    case ChartPath::NotRegular:
      hvsnfmt(reason, sizeof reason,
              QGSGetFormat(550463, "",
                           "The path names no regular file (a pipe, a device or a socket): "
                           "a chart is read from a regular file."));
      break;
    case ChartPath::TooLong:
      hvsnfmt(reason, sizeof reason,
              QGSGetFormat(550464, "d,d", "The path is too long: %d characters, at most %d."),
              static_cast<int>(path.size()), QGS_MAX_PATH - 1);
      break;
    case ChartPath::NameTooLong:
      hvsnfmt(reason, sizeof reason,
              QGSGetFormat(550465, "s,d,d",
                           "A name in the path is too long (%s): %d characters, at most %d."),
              system.c_str(), static_cast<int>(probe.fault.length),
              static_cast<int>(probe.fault.maximum));
      break;
    case ChartPath::Missing:
    case ChartPath::Refused:
      hvsnfmt(reason, sizeof reason, QGSGetFormat(550467, "s", "The file cannot be opened: %s."),
              system.c_str());
      break;
    default:
      return;
  }
  std::string text = QGSGetString(550461);
  text += "\n";
  text += shown;
  text += "\n\n";
  text += reason;
  std::string title = QGSGetString(550226);
  QGSFormsLibrary forms;
  forms.ErrorBox(title.c_str(), text.c_str());
}

// The option's value when the argument begins with the prefix (case
// ignored), else nullptr.
const char* OptionValue(const char* argument, const char* prefix) {
  const size_t n = strlen(prefix);
  return strncasecmp(argument, prefix, n) == 0 ? argument + n : nullptr;
}

// One entry of the companion library's language lists: the text up to CR LF
// (or the buffer's end); advances the position past the entry.
std::string NextListEntry(const char** position, const char* end) {
  const char* p = *position;
  const char* q = p;
  while (q < end && *q != '\0' && !(q[0] == '\r' && q + 1 < end && q[1] == '\n')) ++q;
  std::string entry(p, q);
  if (q < end && *q == '\r') q += 2;
  *position = q;
  return entry;
}

void DescribeChart(const char* description, const char* defaultText, char* out, size_t size) {
  QGSFileDescriptionCallBack(description, defaultText, out, size);
}

}  // namespace

QGSApplication* QGSGetApplication() { return g_application; }

bool QGSApplication::HasPassword() const {
  return password[0] != '\0' || oci::DataSourceHasPassword(dataSource);
}

std::vector<std::string> QGSTakeArguments(int argc, char** argv) {
  std::vector<std::string> values;
  std::vector<std::string> shown;
  bool secret = false;
  for (int i = 0; i < argc && argv != nullptr; ++i) {
    const char* arg = argv[i] != nullptr ? argv[i] : "";
    values.emplace_back(arg);
    std::string left = arg;
    if (i > 0) {
      if (const char* v = OptionValue(arg, "/psw:"); v != nullptr && *v != '\0') {
        left.assign(arg, static_cast<size_t>(v - arg));
      } else if (const char* d = OptionValue(arg, "/dsn:")) {
        left.assign(arg, static_cast<size_t>(d - arg));
        left += oci::DataSourceWithoutPasswords(d);
      }
    }
    secret = secret || left != values.back();
    shown.push_back(std::move(left));
  }
  if (!secret) return values;
  // The strings of the area lie one after the other; a list that was put
  // together otherwise (not the process's own) has each secret argument
  // blanked out whole.
  char* area = argv[0];
  char* end = area;
  for (int i = 0; i < argc && end != nullptr; ++i)
    end = argv[i] == end ? end + strlen(end) + 1 : nullptr;
  if (area == nullptr || end == nullptr) {
    for (int i = 1; i < argc; ++i)
      if (argv[i] != nullptr && shown[static_cast<size_t>(i)] != values[static_cast<size_t>(i)])
        memset(argv[i], 0, strlen(argv[i]));
    return values;
  }
  std::string line;
  for (const std::string& a : shown) {
    if (!line.empty()) line += ' ';
    line += a;
  }
  // Each password taken out leaves at least one byte free: the text, its
  // end, and a last byte that is not a NUL. The system shows an area whose
  // last byte is no NUL up to its first NUL only (as a program that names
  // itself anew leaves it).
  const size_t size = static_cast<size_t>(end - area);
  if (line.size() + 2 > size) line.resize(size >= 2 ? size - 2 : 0);
  memset(area, 0, size);
  memcpy(area, line.data(), line.size());
  if (size >= 2) area[size - 1] = ' ';
  return values;
}

bool QGSMayEndOnDatabaseError() {
  if (g_application == nullptr) return true;
  int moves = 0;
  int windows = 0;
  for (CDocument* d : g_application->GetDocuments()) {
    auto* doc = dynamic_cast<QGSDocument*>(d);
    QGSGanttSubview* controller = doc != nullptr ? doc->GetController() : nullptr;
    const int unsaved = controller != nullptr ? controller->UnsavedMoveCount() : 0;
    if (unsaved <= 0) continue;
    moves += unsaved;
    ++windows;
  }
  if (moves == 0) return true;
  char text[1024];
  hvsnfmt(text, sizeof text,
          QGSGetFormat(550560, "d,d",
                       "Ending the program now loses %d unsaved block move(s) in %d chart "
                       "window(s).\nEnd the program all the same?"),
          moves, windows);
  std::string question = text;
  question += "\n";
  const std::string caption = GetSQLMessage(SQL_MSG_ERROR_CAPTION);
  QGSFormsLibrary forms;
  return forms.YesNoBox(caption.c_str(), question.c_str());
}

const std::string& QGSApplication::GetOpenFileName() { return g_openFileName; }

namespace {

// A box runs an event loop of its own: what the chart windows drew while it
// was up may have been drawn half way through a command. Once the command is
// over, every chart window draws itself whole, once however many boxes the
// command showed. A box shown by that redraw itself (a check failing while
// drawing) brings no further redraw, or the boxes would never end.
bool g_redrawScheduled = false;
bool g_redrawingAfterBox = false;

void RedrawAfterBox() {
  if (g_redrawScheduled || g_redrawingAfterBox) return;
  if (g_application == nullptr || QCoreApplication::instance() == nullptr) return;
  g_redrawScheduled = true;
  QTimer::singleShot(0, [] {
    g_redrawScheduled = false;
    if (g_application == nullptr) return;
    g_redrawingAfterBox = true;
    std::vector<CWindow*> windows;
    for (CDocument* d : g_application->GetDocuments())
      windows.insert(windows.end(), d->GetWindows().begin(), d->GetWindows().end());
    for (CWindow* w : windows) {
      w->Invalidate();
      w->FlushInvalid();
    }
    g_redrawingAfterBox = false;
  });
}

}  // namespace

QGSApplication::QGSApplication() {
  QGS_TRACE("QGSApplication::DEFAULT_CONSTRUCTOR", HV_RET_NONE);
  g_application = this;
  previousBoxClosedHook = winSetBoxClosedHook(RedrawAfterBox);
  previousEndGuard = SQLException::SetEndGuard(QGSMayEndOnDatabaseError);
}

QGSApplication::~QGSApplication() {
  QGS_TRACE("QGSApplication::DESTRUCTOR", HV_RET_NONE);
  // The documents and windows go while this object is still whole.
  if (GetTaskWindow() != nullptr) FinishFramework();
  winSetBoxClosedHook(previousBoxClosedHook);
  SQLException::SetEndGuard(previousEndGuard);
  if (g_application == this) g_application = nullptr;
}

void QGSApplication::Go(int argc, char** argv, int /*menuBarResource*/, int /*unused*/,
                        const char* /*programFileName*/, const char* /*applicationName*/) {
  QGS_TRACE("QGSApplication::Go", HV_RET_NONE);
  if (Begin(argc, argv) == 0) return;
  Run();
  FinishFramework();
}

int QGSApplication::Begin(int& argc, char** argv) {
  QGS_TRACE("QGSApplication::Begin", HV_RET_INT);
  if (CheckArgument(argc, argv) == 0) {
    Terminate();
    HV_RETURN(0);
  }
  bool failed = false;
  ReadLanguageList(&failed);
  {
    QGSFormsLibrary forms;
    forms.SetLanguageCallBack(&QGSApplication::LanguageCallBack, this);
  }
  if (failed) {
    Terminate();
    HV_RETURN(0);
  }
  bool dataListed = dataLanguage[0] == '\0';
  for (const LanguageEntry& e : languages)
    if (dataLanguage[0] != '\0' && strcasecmp(e.code.c_str(), dataLanguage) == 0) dataListed = true;
  if (!dataListed) {
    dataLanguage[0] = '\0';
    QGSSetDataLanguage("");
  }
  char title[1024];
  snprintf(title, sizeof title, "%s", QGSGetString(550238));
  // The task window is shown only with the room to paint it: otherwise the
  // program ends, saying so on standard error, and in a box when there is
  // the room for one.
  if (!QGSRoomForTaskWindow()) {
    if (QGSRoomForBox()) {
      const std::string text = QGSGetString(550673);
      QGSFormsLibrary forms;
      forms.ErrorBox(title, text.c_str());
    }
    QGSEndForLackOfRoom("no room for the task window");
  }
  StartFramework(argc, argv, title);
  HV_RETURN(1);
}

void QGSApplication::ReadLanguageList(bool* failed) {
  QGS_TRACE("QGSApplication::ReadLanguageList", HV_RET_NONE);
  char names[QGS_LANGUAGE_SIZE] = "";
  char codes[QGS_LANGUAGE_SIZE] = "";
  {
    QGSFormsLibrary forms;
    forms.GetLanguageList(names, codes);
  }
  names[sizeof names - 1] = '\0';
  codes[sizeof codes - 1] = '\0';
  const char* namePos = names;
  const char* codePos = codes;
  const char* nameEnd = names + strlen(names);
  const char* codeEnd = codes + strlen(codes);
  for (;;) {
    std::string name = NextListEntry(&namePos, nameEnd);
    std::string codeText = NextListEntry(&codePos, codeEnd);
    if (name.empty() || codeText.empty()) break;
    char code[QGS_LANGUAGE_SIZE];
    CopyField(code, sizeof code, codeText.c_str());
    UpperCase(code);
    LanguageEntry entry;
    entry.code = code;
    entry.multiByte = QGSIsMultiByteCodePage(code) != 0;
    entry.nameMessage = LanguageNameMessage(code);
    if (entry.nameMessage == -1) HV_DEFAULT_ASSERT();
    if (dataLanguage[0] != '\0' && strcasecmp(code, dataLanguage) == 0)
      entry.menuText = name + " *";
    else
      entry.menuText = name;
    entry.available = false;
    if (QGSIsLanguageAvailable(code)) {
      if (QGSCheckLanguageFileVersion(code))
        entry.available = true;
      else
        *failed = true;
    }
    languages.push_back(std::move(entry));
  }
}

int QGSApplication::CheckArgument(int argc, char** argv) {
  QGS_TRACE("QGSApplication::CheckArgument", HV_RET_INT);
  char dir[QGS_MAX_PATH] = "";
  char drive[QGS_MAX_PATH] = "";
  if (argc < 1 || argv == nullptr || argv[0] == nullptr) {
    HV_DEFAULT_ASSERT();
  } else {
    QGSSplitPath(argv[0], drive, sizeof drive, dir, sizeof dir, nullptr, 0, nullptr, 0);
  }
  programDirectory = std::string(drive) + dir;
  if (const char* env = getenv("GANTTFILEPATH"))
    chartDirectory = env;
  else
    chartDirectory = programDirectory + "Gantts";

  automation = 0;
  accessLevel = 0;
  dataSource[0] = user[0] = password[0] = login[0] = '\0';
  dataLanguage[0] = '\0';
  CopyField(language, sizeof language, "ENU");

  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (arg == nullptr) continue;
    if (const char* v = OptionValue(arg, "/dsn:")) CopyField(dataSource, sizeof dataSource, v);
    if (const char* v = OptionValue(arg, "/user:")) CopyField(user, sizeof user, v);
    if (const char* v = OptionValue(arg, "/psw:")) CopyField(password, sizeof password, v);
    if (const char* v = OptionValue(arg, "/login:")) CopyField(login, sizeof login, v);
    if (const char* v = OptionValue(arg, "/Language:")) {
      CopyField(language, sizeof language, v);
      UpperCase(language);
      QGSSetLanguage(language);
    }
    if (const char* v = OptionValue(arg, "/DataLanguage:")) {
      CopyField(dataLanguage, sizeof dataLanguage, v);
      UpperCase(dataLanguage);
      QGSSetDataLanguage(dataLanguage);
    }
    if (OptionValue(arg, "/OLE") != nullptr) automation = 1;
    if (const char* v = OptionValue(arg, "/Open:")) {
      if (*v != '\0') {
        g_openFileName = v;
        openDialog = 0;
      } else {
        openDialog = 1;
      }
    }
  }

  int result = 1;
  QGSFormsLibrary forms;
  if (automation) forms.ConnectToOLEServer();
  bool loginDone = true;
  if (dataSource[0] == '\0' || user[0] == '\0' || !HasPassword() || login[0] == '\0') {
    if (forms.GetZelvoInfo(dataSource, user, password, login) == 0) {
      result = 0;
      loginDone = false;
    }
    dataSource[sizeof dataSource - 1] = user[sizeof user - 1] = '\0';
    password[sizeof password - 1] = login[sizeof login - 1] = '\0';
  }
  if (loginDone) {
    if (user[0] != '\0' && dataLanguage[0] == '\0') {
      char code[QGS_DB_LANGUAGE_SIZE] = "";
      forms.GetDBLanguage(user, code);
      code[sizeof code - 1] = '\0';
      CopyField(dataLanguage, sizeof dataLanguage, code);
      QGSSetDataLanguage(dataLanguage);
    }
    accessLevel = forms.GanttAccess(user, login);
    if (accessLevel == 0) {
      std::string first = QGSGetString(550002);
      std::string second = QGSGetString(550000);
      char text[1024];
      snprintf(text, sizeof text, "%s\n%s\n", first.c_str(), second.c_str());
      std::string title = QGSGetString(550001);
      forms.ErrorBox(title.c_str(), text);
      result = 0;
    }
  }

  if (chdir(chartDirectory.c_str()) != 0) {
    char text[2048];
    std::string invalid = QGSGetString(550008);
    snprintf(text, sizeof text, "%s :\n\n%s", invalid.c_str(), chartDirectory.c_str());
    std::string title = QGSGetString(550003);
    forms.ErrorBox(title.c_str(), text);
    result = 0;
  }
  HV_RETURN(result);
}

void QGSApplication::StartUp() {
  QGS_TRACE("QGSApplication::StartUp", HV_RET_NONE);
  // The task window exists now: the companion library's dialogs belong to it.
  if (QGSFormsLibrary::IsLoaded() != 0 && GetTaskWindow() != nullptr)
    QGSFormsLibrary().SetApplicationHandle(static_cast<uintptr_t>(GetTaskWindow()->winId()));
  CApplication::StartUp();
  OpenCommandLineChart();
  if (getenv("SKEDRA_QUIT_AFTER_OPEN") != nullptr)
    QTimer::singleShot(0, [this] { QuitAfterOpen(); });
}

void QGSApplication::QuitAfterOpen() {
  QGS_TRACE("QGSApplication::QuitAfterOpen", HV_RET_NONE);
  const std::vector<CDocument*>& documents = GetDocuments();
  QGSDocument* opened = nullptr;
  for (size_t i = 1; i < documents.size() && opened == nullptr; ++i)
    opened = dynamic_cast<QGSDocument*>(documents[i]);
  if (opened != nullptr && opened->GetChartWindow() != nullptr) {
    CWindow* w = opened->GetChartWindow();
    if (!paintAwaited) {
      // The chart is drawn into the window's image, and the whole window is
      // to be painted on the screen: the run ends once the toolkit has
      // painted it. A toolkit that cannot (no room for its painter, a
      // drawing thread it cannot start) leaves the run without that paint.
      w->FlushInvalid();
      if (QWidget* surface = w->GetSurface()) surface->update();
      paintsBefore = w->Paints();
      paintDeadline = std::chrono::steady_clock::now() + kPaintBound;
      paintAwaited = true;
    }
    if (w->Paints() == paintsBefore) {
      if (std::chrono::steady_clock::now() < paintDeadline) {
        QTimer::singleShot(kPaintPoll, [this] { QuitAfterOpen(); });
        return;
      }
      printf("skedra: opened %s: not drawn\n", opened->WindowTitle().c_str());
      fflush(stdout);
      exitCode = 1;
      RequestQuit();
      return;
    }
    const CRect client = w->GetClientRect();
    QGSGanttData* data = opened->GetGanttData();
    printf("skedra: opened %s: %zu window(s), %d labels, %d blocks, drawn %dx%d\n",
           opened->WindowTitle().c_str(), windows.size(), data->CntLabel(), data->CntBlock(),
           static_cast<int>(client.Width()), static_cast<int>(client.Height()));
    exitCode = 0;
  } else {
    printf(g_openOutOfMemory ? "skedra: no chart opened (not enough memory)\n"
                             : "skedra: no chart opened\n");
    exitCode = 1;
  }
  fflush(stdout);
  RequestQuit();
}

void QGSApplication::OpenCommandLineChart() {
  QGS_TRACE("QGSApplication::OpenCommandLineChart", HV_RET_NONE);
  if (g_openFileName.empty()) {
    if (openDialog) OpenSelection();
    return;
  }
  // A name missing as given is looked for in the chart folder; what stands
  // in the way is said with the system's own reason, the name as given
  // when it is found nowhere.
  std::string path = g_openFileName;
  ChartProbe probe = ProbeChartPath(path);
  if (probe.kind == ChartPath::Missing && !chartDirectory.empty() && path[0] != '/') {
    const std::string inChartFolder = chartDirectory + "/" + g_openFileName;
    const ChartProbe there = ProbeChartPath(inChartFolder);
    if (there.kind != ChartPath::Missing) {
      path = inChartFolder;
      probe = there;
    }
  }
  if (probe.kind == ChartPath::Regular) {
    OpenGanttDocument(path.c_str());
    return;
  }
  ReportUnopenableChart(path, probe);
}

void QGSApplication::DoCommand(long command, CommandData data) {
  QGS_TRACE("QGSApplication::DoCommand", HV_RET_NONE);
  if (command == QGS_CMD_OPEN_NAMED) {
    char name[1024] = "";
    if (const char* text = static_cast<const char*>(data.AsPointer()))
      CopyField(name, sizeof name, text);
    if (name[0] != '\0' && ProbeChartPath(name).kind == ChartPath::Regular) OpenGanttDocument(name);
    return;
  }
  if (command == QGS_CMD_IGNORED) return;
  CApplication::DoCommand(command, data);
}

void QGSApplication::Terminate() {
  QGS_TRACE("QGSApplication::Terminate", HV_RET_NONE);
  if (terminated) return;
  terminated = true;
  programDirectory.clear();
  chartDirectory.clear();
  windows.clear();
  languages.clear();
  g_openFileName.clear();
  QGSCloseHelp();
  QGSFormsLibrary::Unload();
}

void QGSApplication::ShutDown() {
  QGS_TRACE("QGSApplication::ShutDown", HV_RET_NONE);
  Terminate();
  CApplication::ShutDown();
}

void QGSApplication::AddWindow(CWindow* window, const char* fileName) {
  QGS_TRACE("QGSApplication::AddWindow", HV_RET_NONE);
  windows.push_back({window, fileName != nullptr ? fileName : ""});
}

void QGSApplication::RemoveWindow(CWindow* window) {
  QGS_TRACE("QGSApplication::RemoveWindow", HV_RET_NONE);
  auto it = std::find_if(windows.begin(), windows.end(),
                         [window](const WindowEntry& e) { return e.window == window; });
  if (it != windows.end()) windows.erase(it);
}

void QGSApplication::ModifyWindowTitle(CWindow* window, const char* fileName) {
  QGS_TRACE("QGSApplication::ModifyWindowTitle", HV_RET_NONE);
  for (WindowEntry& e : windows)
    if (e.window == window) {
      e.fileName = fileName != nullptr ? fileName : "";
      return;
    }
}

void QGSApplication::LanguageCallBack(void* application) {
  QGS_TRACE("QGSApplication::LanguageCallBack", HV_RET_NONE);
  auto* app = static_cast<QGSApplication*>(application);
  if (app == nullptr) return;
  char code[QGS_LANGUAGE_SIZE] = "";
  {
    QGSFormsLibrary forms;
    forms.GetZelvoLanguage(code);
  }
  code[sizeof code - 1] = '\0';
  if (code[0] == '\0' || strcasecmp(code, app->language) == 0) return;
  for (size_t i = 0; i < app->languages.size(); ++i) {
    if (strcasecmp(app->languages[i].code.c_str(), code) == 0) {
      if (!app->languages[i].available) return;  // it has no texts to switch to
      app->DoMenuCommand(QGS_CMD_LANGUAGE_FIRST + static_cast<long>(i), false, false);
      // The field names the language in force: a language whose texts
      // could not be opened never took effect.
      CopyField(app->language, sizeof app->language, QGSGetInterfaceLanguage());
      UpperCase(app->language);
      return;
    }
  }
}

// ---- Chart file commands ----

void QGSApplication::OpenSelection() {
  QGS_TRACE("QGSApplication::OpenSelection", HV_RET_NONE);
  char path[QGS_PATH_SIZE] = "";
  std::string title = QGSGetMessage(550226);
  if (!RoomForFileDialog(*this, 550226)) return;
  xvt::showBusyCursorUntilIdle();
  QGSFormsLibrary forms;
  if (forms.AskFile(path, title.c_str(), &DescribeChart) != 0) {
    path[sizeof path - 1] = '\0';
    if (path[0] != '\0') OpenGanttDocument(path);
  }
}

void QGSApplication::DeleteSelection() {
  QGS_TRACE("QGSApplication::DeleteSelection", HV_RET_NONE);
  char path[QGS_PATH_SIZE] = "";
  std::string title = QGSGetMessage(550220);
  if (!RoomForFileDialog(*this, 550220)) return;
  QGSFormsLibrary forms;
  if (forms.AskFile(path, title.c_str(), &DescribeChart) != 0) {
    path[sizeof path - 1] = '\0';
    if (path[0] != '\0') ConfirmAndDeleteGanttFile(path);
  }
}

int QGSApplication::OpenGanttDocument(const char* prmFileNameP) {
  QGS_TRACE("QGSApplication::OpenGanttDocument", HV_RET_INT);
  HV_PRECONDITION(prmFileNameP != 0);
  if (prmFileNameP == nullptr) HV_RETURN(0);
  g_openOutOfMemory = false;
  // A folder, a pipe, a path too long or one the system refuses is said
  // before anything is read: opening a pipe would wait for a writer that
  // never comes.
  if (const ChartProbe probe = ProbeChartPath(prmFileNameP); probe.kind != ChartPath::Regular) {
    ReportUnopenableChart(prmFileNameP, probe);
    HV_RETURN(0);
  }
  // A chart that cannot be opened leaves the chart in front as it was: its
  // document stays the current one, with its menus.
  QGSDocument* previous = currentDocument;
  auto* document = new QGSDocument(this, NextDocumentNumber(), prmFileNameP);
  xvt::showBusyCursorUntilIdle();
  if (!document->DoOpen()) {
    // A chart that could not get the memory it needs has no data left.
    const bool outOfMemory = document->OutOfMemory();
    const bool unreadable = !outOfMemory && document->GetGanttData() != nullptr &&
                            !document->GetGanttData()->WasMainFileRead();
    std::string reason;
    if (unreadable && document->GetGanttData()->CntLoadWarning() > 0)
      reason = document->GetGanttData()->GetLoadWarning(0);
    document->DiscardData();
    DiscardDocument(document);
    currentDocument = nullptr;
    for (CDocument* d : GetDocuments())
      if (d == previous) currentDocument = previous;
    UpdateMenus();
    if (outOfMemory) {
      g_openOutOfMemory = true;
      // The other windows and their unsaved moves go on as they were; the
      // box speaks of them only when there are some.
      std::string text = QGSGetString(AnyChartOpen(*this) ? 550630 : 550670);
      text += "\n";
      text += prmFileNameP;
      std::string title = QGSGetString(550226);
      QGSFormsLibrary forms;
      forms.ErrorBox(title.c_str(), text.c_str());
    } else if (unreadable) {
      // A cancelled load is the planner's own choice; anything else is said.
      std::string text = QGSGetString(550461);
      text += "\n";
      text += prmFileNameP;
      if (!reason.empty()) text += "\n\n" + reason;
      std::string title = QGSGetString(550226);
      QGSFormsLibrary forms;
      forms.ErrorBox(title.c_str(), text.c_str());
    }
    HV_RETURN(0);
  }
  // A chart read in part says so, and offers its warnings.
  QGSGanttData* data = document->GetGanttData();
  if (data != nullptr && data->CntLoadWarning() > 0 && document->GetController() != nullptr) {
    std::string text = QGSGetString(550470);
    text += "\n";
    text += prmFileNameP;
    std::string title = QGSGetString(550226);
    bool show = false;
    {
      QGSFormsLibrary forms;
      show = forms.YesNoBox(title.c_str(), text.c_str());
    }
    if (show) document->GetController()->ShowLoadWarnings();
  }
  // A box shown while the window was built (a failed log-on, a database
  // error) ran its own event loop: what it drew then was drawn before the
  // panes were whole. The finished window draws itself whole.
  if (CWindow* window = document->GetChartWindow()) window->Invalidate();
  HV_RETURN(1);
}

bool QGSApplication::IsChartOpen(const std::string& prmFolder, const std::string& prmName) const {
  QGS_TRACE("QGSApplication::IsChartOpen", HV_RET_BOOL);
  namespace fs = std::filesystem;
  const fs::path folder = prmFolder.empty() ? fs::path(".") : fs::path(prmFolder);
  for (CDocument* d : GetDocuments()) {
    auto* chart = dynamic_cast<QGSDocument*>(d);
    if (chart == nullptr || chart->GetChartWindow() == nullptr) continue;
    const QGSGanttData* data = chart->GetGanttData();
    // "Plan" and "plan" are two charts, each with its own files.
    if (data == nullptr || data->GetFileName() == nullptr ||
        std::strcmp(data->GetFileName(), prmName.c_str()) != 0)
      continue;
    const char* path = data->GetFilePath() != nullptr ? data->GetFilePath() : "";
    std::error_code error;
    // Two charts of one name in one folder share their companion files.
    if (fs::equivalent(path[0] != '\0' ? fs::path(path) : fs::path("."), folder, error))
      HV_RETURN(true);
  }
  HV_RETURN(false);
}

int QGSApplication::ConfirmAndDeleteGanttFile(const char* prmPathP) {
  QGS_TRACE("QGSApplication::ConfirmAndDeleteGanttFile", HV_RET_INT);
  if (prmPathP == nullptr) HV_RETURN(0);
  char drive[QGS_MAX_PATH], dir[QGS_MAX_PATH], name[QGS_MAX_PATH], ext[QGS_MAX_PATH];
  QGSSplitPath(prmPathP, drive, sizeof drive, dir, sizeof dir, name, sizeof name, ext, sizeof ext);
  const std::string folder = std::string(drive) + dir;
  const std::string base = name;
  std::string question = QGSGetString(550218);
  std::string caption = QGSGetString(550220);
  char text[2048];
  snprintf(text, sizeof text, "%s\n\n%s", question.c_str(), prmPathP);
  std::string asked = text;
  // A chart that a window shows loses its files under it: said in the
  // question, whose cautious answer keeps them.
  if (IsChartOpen(folder, base)) asked += std::string("\n\n") + QGSGetString(550466);
  {
    QGSFormsLibrary forms;
    if (!forms.YesNoBox(caption.c_str(), asked.c_str())) HV_RETURN(0);
  }
  // A save of the chart that was cut short is completed first, so that
  // nothing of it acts on a later chart of this name; one that cannot be
  // completed over the files written since is kept beside them, and said.
  const QGSChartFileSet::Recovery recovery = QGSChartFileSet::Recover(folder, base, ext);
  // While another save of the chart places its files, nothing is deleted.
  if (recovery.outcome == QGSChartFileSet::Recovery::Outcome::kBusy) {
    QGSFormsLibrary forms;
    forms.ErrorBox(caption.c_str(), QGSGetString(550655));
    HV_RETURN(0);
  }
  const std::string notice = QGSRecoveryNotice(recovery);
  unlink(prmPathP);
  // The chart's own companion files, as the reader and Save As know them:
  // the same base exactly, case included, a dot, then V, L, C or N in either
  // case with digits, or "sch" in any case; files and links, never a folder
  // or a pipe of such a name. Other files of that base name, and the files
  // of a chart whose name differs only in case, are not the chart's. The
  // name is never a pattern: "*", "?" and "[" in it stand for themselves.
  const std::vector<std::string> found = QGSChartFileSet::Companions(folder, base);
  // In the order of the patterns: views, links, compare views, custom links,
  // then the constraint file.
  const size_t letter = folder.size() + base.size() + 1;
  for (const char* kind : {"Vv", "Ll", "Cc", "Nn", "Ss"})
    for (const std::string& f : found)
      if (strchr(kind, f[letter]) != nullptr) unlink(f.c_str());
  if (!notice.empty()) {
    QGSFormsLibrary forms;
    forms.InfoBox(caption.c_str(), notice.c_str());
  }
  HV_RETURN(1);
}

void QGSShowScreenCallBack(const char* prmFileNameP, void* prmApplicationP) {
  auto* app = static_cast<QGSApplication*>(prmApplicationP);
  if (app == nullptr || prmFileNameP == nullptr) return;
  char* copy = hvstrdup(prmFileNameP);
  app->DoCommand(QGS_CMD_OPEN_NAMED, CommandData(static_cast<void*>(copy)));
  hvmemfre(copy);
}

void QGSApplication::CheckEnvironment() {
  QGS_TRACE("QGSApplication::CheckEnvironment", HV_RET_NONE);
  if (usageFlag == 0) return;
  std::string title = QGSGetString(QGS_MSG_ERROR);
  std::string usage = QGSGetString(550316);
  QGSFormsLibrary forms;
  forms.ErrorBox(title.c_str(), usage.c_str());
}
