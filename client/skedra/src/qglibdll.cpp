/*
 * Loads a companion shared library at run time and forwards forms, progress bars, selection lists,
 * message boxes and language calls to entry points looked up by name in it. Each wrapper returns 0
 * or does nothing when the library is not loaded or lacks that entry. Load must succeed before any
 * wrapper does real work: it refuses a library that lacks HMessageBox or GanttAccess, and Unload
 * closes it. The progress bar and selection list handles are kept in the object between their
 * create call and the calls that follow. The file also builds captions for error and warning
 * boxes, tiles window rectangles and wraps a progress bar for chart loads.
 */
#include "qglibdll.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "files/fileopen.h"
#include "hvlib.h"
#include "win/winshim.h"

namespace {

// The one handle shared by every QGSFormsLibrary object; nullptr while no library is loaded.
void* g_library = nullptr;  // the loaded companion library

// Without these the program cannot run safely: every box goes through
// HMessageBox (a missing one would answer No and Cancel to every question,
// and the replay offer asks again after Cancel), and the start-up asks every
// user's access level (a missing one would deny access to everybody).
const char* const kRequiredEntries[] = {"HMessageBox", "GanttAccess"};

// Style bits of the five boxes (task-modal, icon, buttons).
constexpr unsigned kInfoStyle = 0x2040;
constexpr unsigned kErrorStyle = 0x2010;
constexpr unsigned kWarningStyle = 0x2030;
constexpr unsigned kYesNoStyle = 0x2024;
constexpr unsigned kOkCancelStyle = 0x2021;

// Set while a caption word is fetched: a box the fetch raises is not shown.
int g_fetchingCaption = 0;

// The entry point of that name, looked up anew, or nullptr when the library
// is not loaded (a failed check) or does not export it.
template <class Function>
Function* entry(const char* name) {
  // The null check below keeps the lookup from running on a null handle, whatever the precondition
  // does.
  HV_PRECONDITION(g_library != nullptr);
  if (g_library == nullptr) return nullptr;
  // Looked up on every call, with no caching. The result is null when the symbol is not exported.
  return reinterpret_cast<Function*>(dlsym(g_library, name));
}

// decltype(::name) takes the type of the global declaration of that name, so the pointer gets its
// signature, and the stringized name is the symbol looked up.
#define QGS_ENTRY(name) entry<decltype(::name)>(#name)

}  // namespace

// A handle of 0 means no bar or list is open.
QGSFormsLibrary::QGSFormsLibrary() : progressBar_(0), selectionList_(0) {
  HV_TRACE(10, HV_KIND_VIEWER, "QGSFormsLibrary::DEFAULT_CONSTRUCTOR", HV_RET_NONE);
}

QGSFormsLibrary::~QGSFormsLibrary() {
  HV_TRACE(10, HV_KIND_VIEWER, "QGSFormsLibrary::DESTRUCTOR", HV_RET_NONE);
  // A caller that leaves between PBShow and PBHide must not leave its bar open.
  if (progressBar_ != 0 && IsLoaded()) PBHide();
}

// A non-empty SKEDRA_COMPANION_LIB wins. Otherwise the library is expected beside the running
// program, and the bare name is the fallback when the program's path cannot be read.
std::string QGSFormsLibrary::LibraryPath() {
  QGS_TRACE("QGSFormsLibrary::LibraryPath", HV_RET_NONE);
  const char* chosen = std::getenv("SKEDRA_COMPANION_LIB");
  if (chosen != nullptr && *chosen != '\0') return chosen;
  // Linux does not look in the program's own directory; name it.
  std::string program(4096, '\0');
  ssize_t n = readlink("/proc/self/exe", program.data(), program.size());
  // A result that fills the whole buffer may be truncated, so it is treated as unreadable.
  if (n <= 0 || static_cast<size_t>(n) >= program.size()) return "libskedra.so";
  program.resize(static_cast<size_t>(n));
  // When no slash is found, npos + 1 wraps to 0 and only the bare name remains.
  size_t slash = program.rfind('/');
  return program.substr(0, slash + 1) + "libskedra.so";
}

// Loads at most once; a second call returns the handle already held. RTLD_NOW resolves every
// symbol at load, so a missing dependency fails here rather than at the first call.
void* QGSFormsLibrary::Load(uintptr_t taskWindow) {
  HV_TRACE(10, HV_KIND_VIEWER, "QGSFormsLibrary::Load", HV_RET_PTR);
  HV_PRECONDITION(g_library == nullptr);
  if (g_library != nullptr) HV_RETURN(g_library);
  std::string path = LibraryPath();
  // A path (not a bare name, which the loader looks up itself) is loaded
  // only when a regular file stands there: the loader would wait on a named
  // pipe, and a device or a folder is said as such.
  if (path.find('/') != std::string::npos) {
    fileopen::Fault fault;
    const int probe = fileopen::OpenRegular(path.c_str(), O_RDONLY, 0, &fault);
    if (probe < 0) {
      // A plain missing file fails quietly. Any other error, or a file of another kind, is
      // reported on stderr.
      if (fault.error != ENOENT || fault.kind != fileopen::Kind::None)
        std::fprintf(stderr, "skedra: the companion library %s cannot be loaded (%s)\n",
                     path.c_str(), fileopen::Describe(fault).c_str());
      HV_RETURN(static_cast<void*>(nullptr));
    }
    ::close(probe);
  }
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) HV_RETURN(static_cast<void*>(nullptr));
  for (const char* name : kRequiredEntries) {
    if (dlsym(library, name) == nullptr) {
      dlclose(library);
      HV_RETURN(static_cast<void*>(nullptr));
    }
  }
  // The handle is stored before SetApplicationHandle runs, because the entry lookup needs it. A
  // temporary object is enough, since the handle is shared.
  g_library = library;
  QGSFormsLibrary().SetApplicationHandle(taskWindow);
  HV_RETURN(library);
}

void QGSFormsLibrary::Unload() {
  HV_TRACE(10, HV_KIND_VIEWER, "QGSFormsLibrary::Unload", HV_RET_NONE);
  HV_PRECONDITION(g_library != nullptr);
  if (g_library == nullptr) return;
  // The handle is reset so that IsLoaded reports false and the wrappers do nothing.
  dlclose(g_library);
  g_library = nullptr;
}

int QGSFormsLibrary::IsLoaded() {
  HV_TRACE(10, HV_KIND_VIEWER, "QGSFormsLibrary::IsLoaded", HV_RET_INT);
  HV_RETURN(g_library != nullptr ? 1 : 0);
}

// ---- Wrappers ----

void QGSFormsLibrary::SetApplicationHandle(uintptr_t taskWindow) {
  HV_TRACE(10, HV_KIND_VIEWER, "QGSFormsLibrary::SetApplicationHandle", HV_RET_NONE);
  if (auto f = QGS_ENTRY(SetApplicationHandle)) f(taskWindow);
}

int QGSFormsLibrary::GanttAccess(const char* user, const char* login) {
  HV_TRACE(10, HV_KIND_VIEWER, "QGSFormsLibrary::GanttAccess", HV_RET_INT);
  auto f = QGS_ENTRY(GanttAccess);
  HV_RETURN(f ? f(user, login) : 0);
}

void QGSFormsLibrary::SetLanguageCallBack(SkedraLanguageCallBack callBack, void* application) {
  HV_TRACE(10, HV_KIND_VIEWER, "QGSFormsLibrary::SetLanguageCallBack", HV_RET_NONE);
  if (auto f = QGS_ENTRY(SetLanguageCallBack)) f(callBack, application);
}

void QGSFormsLibrary::GetDBLanguage(const char* user, char* code) {
  HV_TRACE(10, HV_KIND_VIEWER, "QGSFormsLibrary::GetDBLanguage", HV_RET_NONE);
  if (auto f = QGS_ENTRY(GetDBLanguage)) f(user, code);
}

int QGSFormsLibrary::GetZelvoInfo(char* dataSource, char* user, char* password, char* login) {
  HV_TRACE(10, HV_KIND_VIEWER, "QGSFormsLibrary::GetZelvoInfo", HV_RET_INT);
  auto f = QGS_ENTRY(GetZelvoInfo);
  HV_RETURN(f ? f(dataSource, user, password, login) : 0);
}

void QGSFormsLibrary::ShowScreen(const char* dataSource, const char* user, const char* password,
                                 const char* chartDirectory, SkedraScreenCallBack callBack,
                                 void* application) {
  HV_TRACE(10, HV_KIND_VIEWER, "QGSFormsLibrary::ShowScreen", HV_RET_NONE);
  if (auto f = QGS_ENTRY(ShowScreen))
    f(dataSource, user, password, chartDirectory, callBack, application);
}

void QGSFormsLibrary::ShowFinder(SkedraFindCallBack callBack, void* controller) {
  HV_TRACE(10, HV_KIND_VIEWER, "QGSFormsLibrary::ShowFinder", HV_RET_NONE);
  if (auto f = QGS_ENTRY(ShowFinder)) f(callBack, controller);
}

void QGSFormsLibrary::ShowAboutBox() {
  HV_TRACE(10, HV_KIND_VIEWER, "QGSFormsLibrary::ShowAboutBox", HV_RET_NONE);
  if (auto f = QGS_ENTRY(ShowAboutBox)) f();
}

int QGSFormsLibrary::AskFile(char* path, const char* title, SkedraDescriptionCallBack describe) {
  HV_TRACE(10, HV_KIND_VIEWER, "QGSFormsLibrary::AskFile", HV_RET_INT);
  auto f = QGS_ENTRY(AskFile);
  HV_RETURN(f ? f(path, title, describe) : 0);
}

int QGSFormsLibrary::AskSave(char* path, char* description, const char* caption) {
  HV_TRACE(10, HV_KIND_VIEWER, "QGSFormsLibrary::AskSave", HV_RET_INT);
  auto f = QGS_ENTRY(AskSave);
  HV_RETURN(f ? f(path, description, caption) : 0);
}

int QGSFormsLibrary::ShowCompSettings(int* dateMode, int* kind, int* options,
                                      SkedraSettingsCallBack callBack, void* controller) {
  HV_TRACE(10, HV_KIND_VIEWER, "QGSFormsLibrary::ShowCompSettings", HV_RET_INT);
  auto f = QGS_ENTRY(ShowCompSettings);
  HV_RETURN(f ? f(dateMode, kind, options, callBack, controller) : 0);
}

int QGSFormsLibrary::ShowSchSettings(int* types, int* availableBits, int* kind, int* options,
                                     SkedraSettingsCallBack callBack, void* controller) {
  HV_TRACE(10, HV_KIND_VIEWER, "QGSFormsLibrary::ShowSchSettings", HV_RET_INT);
  auto f = QGS_ENTRY(ShowSchSettings);
  HV_RETURN(f ? f(types, availableBits, kind, options, callBack, controller) : 0);
}

int QGSFormsLibrary::ShowReSynchronizeSettings(int value) {
  HV_TRACE(10, HV_KIND_VIEWER, "QGSFormsLibrary::ShowReSynchronizeSettings", HV_RET_INT);
  auto f = QGS_ENTRY(ShowReSynchronizeSettings);
  HV_RETURN(f ? f(value) : 0);
}

int QGSFormsLibrary::HMessageBox(uintptr_t owner, const char* text, const char* caption,
                                 unsigned style) {
  HV_TRACE(10, HV_KIND_VIEWER, "QGSFormsLibrary::HMessageBox", HV_RET_INT);
  auto f = QGS_ENTRY(HMessageBox);
  // A missing entry answers 0. winBoxClosed runs after every box, shown or not.
  const int answer = f ? f(owner, text, caption, style) : 0;
  winBoxClosed();
  HV_RETURN(answer);
}

intptr_t QGSFormsLibrary::SSCreate() {
  HV_TRACE(10, HV_KIND_VIEWER, "QGSFormsLibrary::SSCreate", HV_RET_LONG);
  auto f = QGS_ENTRY(SSCreate);
  HV_RETURN(static_cast<long>(f ? f() : 0));
}

int QGSFormsLibrary::SSAddResource(intptr_t form, int value1, int value2) {
  HV_TRACE(10, HV_KIND_VIEWER, "QGSFormsLibrary::SSAddResource", HV_RET_INT);
  auto f = QGS_ENTRY(SSAddResource);
  HV_RETURN(f ? f(form, value1, value2) : 0);
}

int QGSFormsLibrary::SSShow(intptr_t form, int* option1, int* option2, int* option3) {
  HV_TRACE(10, HV_KIND_VIEWER, "QGSFormsLibrary::SSShow", HV_RET_INT);
  auto f = QGS_ENTRY(SSShow);
  HV_RETURN(f ? f(form, option1, option2, option3) : 0);
}

intptr_t QGSFormsLibrary::PBShow(const char* title, int mode) {
  HV_TRACE(10, HV_KIND_VIEWER, "QGSFormsLibrary::PBShow", HV_RET_LONG);
  auto f = QGS_ENTRY(PBShow);
  // The handle is kept so that the later PB calls need no argument. It stays 0 when the entry is
  // missing.
  progressBar_ = f ? f(title, mode) : 0;
  HV_RETURN(static_cast<long>(progressBar_));
}

void QGSFormsLibrary::PBHide() {
  HV_TRACE(10, HV_KIND_VIEWER, "QGSFormsLibrary::PBHide", HV_RET_NONE);
  if (auto f = QGS_ENTRY(PBHide)) f(progressBar_);
  // Reset even when the entry is missing, so the destructor does not try to hide the bar again.
  progressBar_ = 0;
}

void QGSFormsLibrary::PBSetProgression(int percent) {
  HV_TRACE(10, HV_KIND_VIEWER, "QGSFormsLibrary::PBSetProgression", HV_RET_NONE);
  if (auto f = QGS_ENTRY(PBSetProgression)) f(progressBar_, percent);
}

void QGSFormsLibrary::PBSetText(const char* text) {
  HV_TRACE(10, HV_KIND_VIEWER, "QGSFormsLibrary::PBSetText", HV_RET_NONE);
  if (auto f = QGS_ENTRY(PBSetText)) f(progressBar_, text);
}

int QGSFormsLibrary::PBEnableCancel(int enable) {
  HV_TRACE(10, HV_KIND_VIEWER, "QGSFormsLibrary::PBEnableCancel", HV_RET_INT);
  auto f = QGS_ENTRY(PBEnableCancel);
  HV_RETURN(f ? f(progressBar_, enable) : 0);
}

int QGSFormsLibrary::PBIsCancelled() {
  HV_TRACE(10, HV_KIND_VIEWER, "QGSFormsLibrary::PBIsCancelled", HV_RET_INT);
  auto f = QGS_ENTRY(PBIsCancelled);
  HV_RETURN(f ? f(progressBar_) : 0);
}

void QGSFormsLibrary::ConnectToOLEServer() {
  HV_TRACE(10, HV_KIND_VIEWER, "QGSFormsLibrary::ConnectToOLEServer", HV_RET_NONE);
  if (auto f = QGS_ENTRY(ConnectToOLEServer)) f();
}

void QGSFormsLibrary::GetMOInfo(int id, intptr_t* form) {
  HV_TRACE(10, HV_KIND_VIEWER, "QGSFormsLibrary::GetMOInfo", HV_RET_NONE);
  if (auto f = QGS_ENTRY(GetMOInfo)) f(id, form);
}

void QGSFormsLibrary::GetMOStepInfo(int id, intptr_t* form) {
  HV_TRACE(10, HV_KIND_VIEWER, "QGSFormsLibrary::GetMOStepInfo", HV_RET_NONE);
  if (auto f = QGS_ENTRY(GetMOStepInfo)) f(id, form);
}

void QGSFormsLibrary::GetHSTWorkTeamInfo(int id, intptr_t* form) {
  HV_TRACE(10, HV_KIND_VIEWER, "QGSFormsLibrary::GetHSTWorkTeamInfo", HV_RET_NONE);
  if (auto f = QGS_ENTRY(GetHSTWorkTeamInfo)) f(id, form);
}

void QGSFormsLibrary::GetSCHWorkTeamInfo(int id, intptr_t* form) {
  HV_TRACE(10, HV_KIND_VIEWER, "QGSFormsLibrary::GetSCHWorkTeamInfo", HV_RET_NONE);
  if (auto f = QGS_ENTRY(GetSCHWorkTeamInfo)) f(id, form);
}

void QGSFormsLibrary::GetLVLWorkTeamInfo(int id, intptr_t* form) {
  HV_TRACE(10, HV_KIND_VIEWER, "QGSFormsLibrary::GetLVLWorkTeamInfo", HV_RET_NONE);
  if (auto f = QGS_ENTRY(GetLVLWorkTeamInfo)) f(id, form);
}

int QGSFormsLibrary::CloseForm(intptr_t form) {
  HV_TRACE(10, HV_KIND_VIEWER, "QGSFormsLibrary::CloseForm", HV_RET_INT);
  auto f = QGS_ENTRY(CloseForm);
  HV_RETURN(f ? f(form) : 0);
}

void QGSFormsLibrary::GetZelvoLanguage(char* code) {
  HV_TRACE(10, HV_KIND_VIEWER, "QGSFormsLibrary::GetZelvoLanguage", HV_RET_NONE);
  if (auto f = QGS_ENTRY(GetZelvoLanguage)) f(code);
}

int QGSFormsLibrary::SetZelvoLanguage(const char* code) {
  HV_TRACE(10, HV_KIND_VIEWER, "QGSFormsLibrary::SetZelvoLanguage", HV_RET_INT);
  auto f = QGS_ENTRY(SetZelvoLanguage);
  HV_RETURN(f ? f(code) : 0);
}

void QGSFormsLibrary::GetLanguageList(char* names, char* codes) {
  HV_TRACE(10, HV_KIND_VIEWER, "QGSFormsLibrary::GetLanguageList", HV_RET_NONE);
  if (auto f = QGS_ENTRY(GetLanguageList)) f(names, codes);
}

int QGSFormsLibrary::SetLanguage(const char* code) {
  HV_TRACE(10, HV_KIND_VIEWER, "QGSFormsLibrary::SetLanguage", HV_RET_INT);
  auto f = QGS_ENTRY(SetLanguage);
  HV_RETURN(f ? f(code) : 0);
}

intptr_t QGSFormsLibrary::SELCreate(const char* title, const char* caption) {
  HV_TRACE(10, HV_KIND_VIEWER, "QGSFormsLibrary::SELCreate", HV_RET_LONG);
  auto f = QGS_ENTRY(SELCreate);
  selectionList_ = f ? f(title, caption) : 0;
  HV_RETURN(static_cast<long>(selectionList_));
}

int QGSFormsLibrary::SELAddString(const char* text, int value) {
  HV_TRACE(10, HV_KIND_VIEWER, "QGSFormsLibrary::SELAddString", HV_RET_INT);
  auto f = QGS_ENTRY(SELAddString);
  HV_RETURN(f ? f(selectionList_, text, value) : 0);
}

int QGSFormsLibrary::SELShow() {
  HV_TRACE(10, HV_KIND_VIEWER, "QGSFormsLibrary::SELShow", HV_RET_INT);
  int selection = 0;
  if (auto f = QGS_ENTRY(SELShow)) f(selectionList_, &selection);
  // The list is spent after one showing; SELCreate must run again before more strings are added.
  selectionList_ = 0;
  HV_RETURN(selection);
}

// ---- Message boxes ----

int QGSFormsLibrary::InfoBox(const char* caption, const char* text) {
  HV_TRACE(10, HV_KIND_VIEWER, "QGSFormsLibrary::InfoBox", HV_RET_INT);
  // The caption is passed as it stands, with owner 0.
  HV_RETURN(HMessageBox(0, text, caption, kInfoStyle));
}

int QGSFormsLibrary::ErrorBox(const char* title, const char* text) {
  HV_TRACE(10, HV_KIND_VIEWER, "QGSFormsLibrary::ErrorBox", HV_RET_INT);
  // The caption is built from a fetched word and the title by CaptionedBox.
  HV_RETURN(CaptionedBox(QGS_MSG_ERROR, title, text, kErrorStyle));
}

int QGSFormsLibrary::WarningBox(const char* title, const char* text) {
  HV_TRACE(10, HV_KIND_VIEWER, "QGSFormsLibrary::WarningBox", HV_RET_INT);
  HV_RETURN(CaptionedBox(QGS_MSG_WARNING, title, text, kWarningStyle));
}

bool QGSFormsLibrary::YesNoBox(const char* caption, const char* text) {
  HV_TRACE(10, HV_KIND_VIEWER, "QGSFormsLibrary::YesNoBox", HV_RET_BOOL);
  // True only for SKEDRA_IDYES; a missing entry answers 0, which is false.
  HV_RETURN(HMessageBox(0, text, caption, kYesNoStyle) == SKEDRA_IDYES);
}

bool QGSFormsLibrary::OkCancelBox(const char* caption, const char* text) {
  HV_TRACE(10, HV_KIND_VIEWER, "QGSFormsLibrary::OkCancelBox", HV_RET_BOOL);
  HV_RETURN(HMessageBox(0, text, caption, kOkCancelStyle) == SKEDRA_IDOK);
}

int QGSFormsLibrary::CaptionedBox(int32_t word, const char* title, const char* text,
                                  unsigned style) {
  // The caption is "word : title", or only one of them when the other is empty. Example: word W
  // and title T give "W : T".
  QGS_TRACE("QGSFormsLibrary::CaptionedBox", HV_RET_INT);
  // A box raised by the fetch of a caption word (an empty word) is not shown.
  if (g_fetchingCaption != 0) HV_RETURN(0);
  // Title and text may both live in the buffer of the fetcher that gives the
  // word: copy them before fetching it.
  std::string titleCopy = title != nullptr ? title : "";
  std::string textCopy = text != nullptr ? text : "";
  // The counter brackets the fetch, so any CaptionedBox raised during it returns 0 at once.
  ++g_fetchingCaption;
  const char* fetched = QGSFormsLibraryGetString(word);
  std::string wordCopy = fetched != nullptr ? fetched : "";
  --g_fetchingCaption;
  // snprintf truncates a longer caption to 1023 characters.
  char caption[1024];
  if (titleCopy.empty())
    std::snprintf(caption, sizeof caption, "%s", wordCopy.c_str());
  else if (wordCopy.empty())
    std::snprintf(caption, sizeof caption, "%s", titleCopy.c_str());
  else
    std::snprintf(caption, sizeof caption, "%s : %s", wordCopy.c_str(), titleCopy.c_str());
  HV_RETURN(HMessageBox(0, textCopy.c_str(), caption, style));
}

// ---- Window arrangement ----

namespace {
// Cell i of n along a span: origin + trunc(i * step), at least as far as its start.
void cell(float step, int i, int origin, int& from, int& to) {
  // Example: step 33.3 and i 2 give 66 and 99, so the cell spans origin + 66 to origin + 99 and
  // the next one starts at 99; cells tile without gaps. A zero or negative step gives an empty
  // cell.
  int a = static_cast<int>(static_cast<float>(i) * step);
  int b = static_cast<int>(static_cast<float>(i + 1) * step);
  from = origin + a;
  to = origin + std::max(a, b);
}
}  // namespace

// Side by side splits the width into count columns, stacked splits the height into count rows, and
// grid builds columns of windows. A count of 0 or less gives an empty list.
std::vector<QGSWindowRect> QGSFormsLibrary::ArrangeWindowRects(const QGSWindowRect& client,
                                                               int count, int mode) {
  HV_TRACE(10, HV_KIND_VIEWER, "QGSFormsLibrary::ArrangeWindowRects", HV_RET_NONE);
  std::vector<QGSWindowRect> rects;
  if (count <= 0) return rects;
  const float width = static_cast<float>(client.right - client.left);
  const float height = static_cast<float>(client.bottom - client.top);
  switch (mode) {
    case ARRANGE_SIDE_BY_SIDE: {
      const float w = width / static_cast<float>(count);
      for (int i = 0; i < count; ++i) {
        QGSWindowRect r{0, client.top, 0, client.bottom};
        cell(w, i, client.left, r.left, r.right);
        rects.push_back(r);
      }
      break;
    }
    case ARRANGE_STACKED: {
      const float h = height / static_cast<float>(count);
      for (int i = 0; i < count; ++i) {
        QGSWindowRect r{client.left, 0, client.right, 0};
        cell(h, i, client.top, r.top, r.bottom);
        rects.push_back(r);
      }
      break;
    }
    case ARRANGE_GRID: {
      // Example: count 7 gives rows 2 (3 * 3 > 7), columns 3 and rest 1. The columns hold 2, 2 and
      // 3 windows, and each divides the height by its own count.
      int rows = 1;  // the integer square root of count
      while ((rows + 1) * (rows + 1) <= count) ++rows;
      const int columns = count / rows;
      const int rest = count % rows;  // the last rest columns hold one window more
      const float w = width / static_cast<float>(columns);
      for (int j = 0; j < columns; ++j) {
        const int inColumn = (rest != 0 && j >= columns - rest) ? rows + 1 : rows;
        const float h = height / static_cast<float>(inColumn);
        for (int k = 0; k < inColumn; ++k) {
          QGSWindowRect r{};
          cell(w, j, client.left, r.left, r.right);
          cell(h, k, client.top, r.top, r.bottom);
          rects.push_back(r);
        }
      }
      break;
    }
    default:
      // An unknown mode asserts and yields an empty list.
      HV_DEFAULT_ASSERT();
      break;
  }
  return rects;
}

// ---- Progress of a chart load ----

void QGSFormsProgress::Show(const char* title) {
  QGS_TRACE("QGSFormsProgress::Show", HV_RET_NONE);
  // Any bar still open is closed first, so its handle is not lost when the new one replaces it.
  if (forms_.GetProgressBarHandle() != 0) forms_.PBHide();
  forms_.PBShow(title, mode_);
}

void QGSFormsProgress::SetText(const char* text) {
  QGS_TRACE("QGSFormsProgress::SetText", HV_RET_NONE);
  if (forms_.GetProgressBarHandle() != 0) forms_.PBSetText(text);
}

void QGSFormsProgress::SetProgression(int percent) {
  QGS_TRACE("QGSFormsProgress::SetProgression", HV_RET_NONE);
  if (forms_.GetProgressBarHandle() != 0) forms_.PBSetProgression(percent);
}

int QGSFormsProgress::IsCancelled() {
  QGS_TRACE("QGSFormsProgress::IsCancelled", HV_RET_INT);
  // With no bar open the answer is 0, not cancelled.
  HV_RETURN(forms_.GetProgressBarHandle() != 0 ? forms_.PBIsCancelled() : 0);
}

void QGSFormsProgress::Hide() {
  QGS_TRACE("QGSFormsProgress::Hide", HV_RET_NONE);
  if (forms_.GetProgressBarHandle() != 0) forms_.PBHide();
}
