// The chart document: loading, its window, document commands, closing.

#include "qgappdoc.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QScreen>

#include "hvlib.h"
#include "qgapp.h"
#include "qgapptlk.h"
#include "qgdta.h"
#include "qgdtablk.h"
#include "qgdtasav.h"
#include "qgdtaviw.h"
#include "qggph.h"
#include "qglibdll.h"
#include "qglibutl.h"
#include "xvt/xvt.h"

// ---- The document ----

namespace {

// The bytes that the window of a chart takes as it is built, beyond the
// chart's data: its display lines and label rows (measured on the largest
// charts: about 3 bytes a block and 1 KiB a label).
constexpr size_t kWindowBytesPerBlock = 8;
constexpr size_t kWindowBytesPerLabel = 2048;
// What else the toolkit takes once a chart window is there: fonts, styles,
// the menus, the first drawing. Its drawing threads are there already,
// started with the application (qgapptlk.cpp).
constexpr size_t kToolkitBytes = size_t{8} << 20;

// The room that the window of the chart and the toolkit still need once
// the chart is read: the window's own lists; the two images of a window as
// large as the screen (the toolkit's backing store and the copy it sends to
// the display); fonts, styles and menus.
size_t WindowRoom(const QGSGanttData& prmData) {
  size_t bytes = kWindowBytesPerBlock * static_cast<size_t>(std::max(prmData.CntBlock(), 0)) +
                 kWindowBytesPerLabel * static_cast<size_t>(std::max(prmData.CntLabel(), 0));
  size_t pixels = size_t{1024} * 768;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QSize size = screen->size() * screen->devicePixelRatio();
    pixels = std::max(pixels, static_cast<size_t>(size.width()) * static_cast<size_t>(size.height()));
  }
  bytes += 2 * 4 * pixels;
  return bytes + kToolkitBytes;
}

}  // namespace

bool QGSDocument::RoomForWindow(const QGSGanttData& prmData) {
  QGS_TRACE("QGSDocument::RoomForWindow", HV_RET_BOOL);
  try {
    QGSMemoryFaultAt(QGSMemoryFault::kWindowRoom);
  } catch (const std::bad_alloc&) {
    HV_RETURN(false);
  }
  HV_RETURN(QGSHasRoomFor(WindowRoom(prmData)));
}

QGSDocument::QGSDocument(QGSApplication* prmApplicationP, int prmNumber, const char* prmFileNameP)
    : CDocument(prmApplicationP, prmNumber) {
  QGS_TRACE("QGSDocument::CONSTRUCTOR", HV_RET_NONE);
  ganttData = std::make_unique<QGSGanttData>();
  QGSFormsProgress progress;
  try {
    loaded = ganttData->Load(prmFileNameP, &progress);
  } catch (const std::bad_alloc&) {
    // A chart too large for the memory left ends its own open: what was
    // read of it goes at once.
    ganttData.reset();
    loaded = 0;
    outOfMemory = true;
  }
  progress.Hide();
  prmApplicationP->SetCurrentDocument(this);
}

QGSDocument::~QGSDocument() {
  QGS_TRACE("QGSDocument::DESTRUCTOR", HV_RET_NONE);
  // The application may be going away already: its own pointer tells.
  if (QGSApplication* app = QGSGetApplication(); app != nullptr && app->GetCurrentDocument() == this)
    app->SetCurrentDocument(nullptr);
}

QGSApplication* QGSDocument::App() const {
  QGS_TRACE("QGSDocument::App", HV_RET_PTR);
  HV_RETURN(static_cast<QGSApplication*>(GetApplication()));
}

QGSGanttData* QGSDocument::GetGanttData() const {
  QGSGanttData* ganttDataP = ganttData.get();
  HV_PRECONDITION(ganttDataP != 0);
  return ganttDataP;
}

void QGSDocument::DiscardData() {
  QGS_TRACE("QGSDocument::DiscardData", HV_RET_NONE);
  ganttData.reset();
}

std::string QGSDocument::WindowTitle() const {
  QGS_TRACE("QGSDocument::WindowTitle", HV_RET_NONE);
  if (!ganttData) return "";
  char title[1024];
  snprintf(title, sizeof title, "%s%s : %s", ganttData->GetFileName(), ganttData->GetFileExt(),
           ganttData->GetTitle());
  return title;
}

void QGSDocument::TellRecovery(int prmCaption) const {
  QGS_TRACE("QGSDocument::TellRecovery", HV_RET_NONE);
  if (!ganttData || ganttData->GetRecoveryNotice().empty()) return;
  const std::string caption = QGSGetString(prmCaption);
  QGSFormsLibrary forms;
  forms.InfoBox(caption.c_str(), ganttData->GetRecoveryNotice().c_str());
}

bool QGSDocument::DoOpen() {
  QGS_TRACE("QGSDocument::DoOpen", HV_RET_BOOL);
  // Said whether or not the chart opens: the folder is there either way.
  TellRecovery(550226);
  if (loaded != 1 || !ganttData) HV_RETURN(false);
  // The toolkit fails without a word where the system refuses it memory
  // (a window it cannot paint, a thread it cannot start): the open leaves
  // it its room, and ends here as out of memory otherwise.
  if (!RoomForWindow(*ganttData)) {
    outOfMemory = true;
    HV_RETURN(false);
  }
  try {
    BuildWindow();
  } catch (const std::bad_alloc&) {
    // The window of a chart too large for the memory left (its lines laid
    // out on the canvas): it goes with what was built of it.
    DropWindow();
    outOfMemory = true;
    HV_RETURN(false);
  }
  HV_RETURN(true);
}

void QGSDocument::DropWindow() {
  QGS_TRACE("QGSDocument::DropWindow", HV_RET_NONE);
  controller = nullptr;
  CWindow* built = window;
  window = nullptr;
  if (built == nullptr) return;
  App()->RemoveWindow(built);
  // Its panes go with it; the document, left without a window, is
  // discarded by the framework.
  delete built;
}

void QGSDocument::BuildWindow() {
  QGS_TRACE("QGSDocument::BuildWindow", HV_RET_NONE);
  window = new CWindow(this, CRect(10, 50, 360, 360), WindowTitle());
  window->SetBackground(0xC0C0C0);
  App()->AddWindow(window, ganttData->GetFileName());
  // The stock palette; a 256-colour palette (GANTT256) means nothing on a
  // true-colour display, so the variable is read and changes nothing.
  (void)getenv("GANTT256");
  auto* view = new QGSGanttSubview(window, window->GetClientRect());
  view->SetGlue(-1);
  controller = view;
  App()->SetCurrentDocument(this);
  App()->UpdateMenus();
  controller->UpdateAllMenus();
  window->BringToFront();
}

void QGSDocument::Activate() {
  QGS_TRACE("QGSDocument::Activate", HV_RET_NONE);
  CWindow* front = App()->GetFrontWindow();
  if (front == nullptr || front->GetOwnerDocument() != this) return;
  App()->SetCurrentDocument(this);
  CDocument::Activate();
  App()->UpdateMenus();
  if (controller != nullptr && ganttData) controller->UpdateAllMenus();
}

void QGSDocument::DoMenuCommand(long command, bool shift, bool control) {
  QGS_TRACE("QGSDocument::DoMenuCommand", HV_RET_NONE);
  switch (command) {
    case QGS_CMD_CLOSE:
      DoClose();
      return;
    case QGS_CMD_SAVE_AS:
      DoSaveAs();
      return;
    case QGS_CMD_PROPERTIES:
      DoShowProperties();
      return;
    case QGS_CMD_PAGE_SETUP:
      DoPageSetup();
      return;
    case QGS_CMD_PRINT:
      DoPrint();
      return;
    default:
      break;
  }
  const bool language = command >= QGS_CMD_LANGUAGE_FIRST && command <= QGS_CMD_LANGUAGE_LAST;
  // A language chosen in the bar is the application's command first: it
  // switches the language and then re-texts every chart, this one included.
  if (language && !App()->IsChangingLanguage()) {
    App()->DoMenuCommand(command, shift, control);
    return;
  }
  if (language && ganttData) {
    ganttData->ChangeLanguage();
    const std::string title = WindowTitle();
    for (CWindow* w : GetWindows()) w->SetTitle(title);
  }
  if (controller != nullptr && controller->MyDoMenuCommand(command, shift, control) != 0) return;
  CDocument::DoMenuCommand(command, shift, control);
}

void QGSDocument::AskToSave() {
  QGS_TRACE("QGSDocument::AskToSave", HV_RET_NONE);
  if (!IsChanged()) return;
  std::string question = QGSGetString(550219);
  std::string caption = QGSGetString(550227);
  char text[2048];
  snprintf(text, sizeof text, "%s\n%s", question.c_str(),
           ganttData ? ganttData->GetFileName() : "");
  bool yes;
  {
    QGSFormsLibrary forms;
    yes = forms.YesNoBox(caption.c_str(), text);
  }
  if (yes) DoSaveAs();
  SetChanged(false);
}

bool QGSDocument::DoClose() {
  QGS_TRACE("QGSDocument::DoClose", HV_RET_BOOL);
  xvt::showBusyCursorUntilIdle();
  AskToSave();
  // False when the window stayed open (its unsaved moves were kept).
  HV_RETURN(CDocument::DoClose());
}

bool QGSDocument::CloseWindow(CWindow* prmWindowP) {
  QGS_TRACE("QGSDocument::CloseWindow", HV_RET_BOOL);
  if (GetWindows().size() == 1) {
    // Unsaved block moves: saved (the window stays when the save failed),
    // discarded, or kept with the window (Cancel).
    if (controller != nullptr && controller->AskToSaveMoves() == 0) HV_RETURN(false);
    AskToSave();
    App()->RemoveWindow(prmWindowP);
    controller = nullptr;
    window = nullptr;
    ganttData.reset();
    App()->SetCurrentDocument(nullptr);
    // The window leaves the desktop after this; the menus follow once it has.
    CDocument::CloseWindow(prmWindowP);
    App()->UpdateMenus();
    HV_RETURN(true);
  }
  if (GetWindows().empty()) HV_DEFAULT_ASSERT();
  HV_RETURN(CDocument::CloseWindow(prmWindowP));
}

namespace {

// Whether a save under the path replaces files of a chart that is there:
// its main file, or any of its companion files (the save replaces or
// removes each of them but those it leaves, which the question names).
bool ReplacesAChart(const char* prmPathP) {
  struct stat status {};
  if (lstat(prmPathP, &status) == 0 && (S_ISREG(status.st_mode) || S_ISLNK(status.st_mode)))
    return true;
  char drive[QGS_MAX_PATH], dir[QGS_MAX_PATH], name[QGS_MAX_PATH], ext[QGS_MAX_PATH];
  QGSSplitPath(prmPathP, drive, sizeof drive, dir, sizeof dir, name, sizeof name, ext, sizeof ext);
  return !QGSChartFileSet::Companions(std::string(drive) + dir, name).empty();
}

}  // namespace

bool QGSDocument::DoSaveAs() {
  QGS_TRACE("QGSDocument::DoSaveAs", HV_RET_BOOL);
  if (!ganttData) HV_RETURN(true);
  char description[QGS_PATH_SIZE];
  char path[QGS_PATH_SIZE];
  snprintf(description, sizeof description, "%s", ganttData->GetTitle());
  snprintf(path, sizeof path, "%s%s%s", ganttData->GetFilePath(), ganttData->GetFileName(),
           ganttData->GetFileExt());
  xvt::showBusyCursorUntilIdle();
  std::string caption = QGSGetString(550227);
  int confirmed;
  {
    QGSFormsLibrary forms;
    confirmed = forms.AskSave(path, description, caption.c_str());
  }
  if (confirmed == 0) HV_RETURN(true);
  path[sizeof path - 1] = '\0';
  description[sizeof description - 1] = '\0';
  // A name without an extension gets the one of chart files, which the
  // Open dialog lists.
  {
    char drive[QGS_MAX_PATH], dir[QGS_MAX_PATH], name[QGS_MAX_PATH], ext[QGS_MAX_PATH];
    QGSSplitPath(path, drive, sizeof drive, dir, sizeof dir, name, sizeof name, ext, sizeof ext);
    const size_t length = strlen(path);
    if (name[0] != '\0' && (ext[0] == '\0' || strcmp(ext, ".") == 0)) {
      const size_t keep = ext[0] == '.' ? length - 1 : length;
      if (keep + 4 < sizeof path) snprintf(path + keep, sizeof path - keep, ".gna");
    }
  }
  // A save that changes nothing says why, naming each file in its way; one
  // whose own moves failed and left files of the chart changed says so.
  bool changedChart = false;
  auto failed = [&caption, &path, &changedChart](const std::string& prmWhy) {
    std::string text = QGSGetString(changedChart ? 550638 : 550460);
    text += "\n";
    text += path;
    if (!prmWhy.empty()) text += "\n\n" + prmWhy;
    QGSFormsLibrary forms;
    forms.ErrorBox(caption.c_str(), text.c_str());
  };
  // A file at a name the save writes that cannot be read, or that is no
  // regular file, stops the save before anything is asked: no question
  // promises what the save would not do.
  const std::vector<std::string> blocking = ganttData->FilesBlockingSave(path);
  if (!blocking.empty()) {
    std::string why;
    for (const std::string& line : blocking) why += (why.empty() ? "" : "\n") + line;
    failed(why);
    HV_RETURN(true);
  }
  // A save of this name that was cut short is completed or taken back
  // first, as the save itself would do it. A folder that the recovery
  // leaves where the save makes its own (one it cannot trust, another
  // user's) stops this save before anything is asked, said in one box;
  // what the recovery did is said before the question.
  {
    char drive[QGS_MAX_PATH], dir[QGS_MAX_PATH], name[QGS_MAX_PATH], ext[QGS_MAX_PATH];
    QGSSplitPath(path, drive, sizeof drive, dir, sizeof dir, name, sizeof name, ext, sizeof ext);
    const std::string folder = std::string(drive) + dir;
    const QGSChartFileSet::Recovery recovery = QGSChartFileSet::Recover(folder, name, ext);
    // Another save of this chart is under way: it has been waited for once.
    if (recovery.outcome == QGSChartFileSet::Recovery::Outcome::kBusy) {
      failed(QGSGetString(550651));
      HV_RETURN(true);
    }
    const std::string notice = QGSRecoveryNotice(recovery);
    if (!notice.empty()) {
      struct stat status {};
      const std::string hidden = folder + QGSChartFileSet::StagingName(name);
      if (lstat(hidden.c_str(), &status) == 0) {
        failed(notice);
        HV_RETURN(true);
      }
      QGSFormsLibrary forms;
      forms.InfoBox(caption.c_str(), notice.c_str());
    }
  }
  // Nor does it write over what the scheduler wrote since the chart was
  // read: the box names those files and says what to do.
  if (const std::string changed = ganttData->ChangedSinceRead(path); !changed.empty()) {
    failed(changed);
    HV_RETURN(true);
  }
  // The name saved under is the one checked, whatever the planner typed;
  // the cautious answer (No, or a box nobody can see) keeps every file.
  if (ReplacesAChart(path)) {
    std::string text = QGSGetString(550468);
    text += "\n\n";
    text += path;
    // The files whose content was never read are neither replaced nor
    // removed: the question names them, and only them.
    const std::vector<std::string> kept = ganttData->CompanionsKeptBySave(path);
    if (!kept.empty()) {
      text += "\n\n";
      text += QGSGetString(550469);
      for (const std::string& name : kept) text += "\n" + name;
    }
    QGSFormsLibrary forms;
    if (!forms.YesNoBox(caption.c_str(), text.c_str())) HV_RETURN(true);
  }
  // The chart takes the new title and name only when it was saved: a failed
  // save keeps both and changed no file of the target.
  const std::string oldTitle = ganttData->GetTitle() != nullptr ? ganttData->GetTitle() : "";
  ganttData->SetTitle(description);
  const int saved = ganttData->SaveAs(path);
  TellRecovery(550227);
  if (saved == 0) {
    ganttData->SetTitle(oldTitle.c_str());
    changedChart = ganttData->SaveChangedChart();
    failed(ganttData->GetSaveFailure());
    HV_RETURN(true);
  }
  SetChanged(false);
  const std::string title = WindowTitle();
  for (CWindow* w : GetWindows()) {
    w->SetTitle(title);
    App()->ModifyWindowTitle(w, ganttData->GetFileName());
  }
  App()->UpdateMenus();
  HV_RETURN(true);
}

int QGSDocument::DoShowProperties() {
  QGS_TRACE("QGSDocument::DoShowProperties", HV_RET_INT);
  if (!ganttData) HV_RETURN(1);
  std::string text;
  char line[1024];
  text += QGSGetMessage(550288);
  snprintf(line, sizeof line, "%s%s\n", ganttData->GetFileName(), ganttData->GetFileExt());
  text += line;
  text += QGSGetMessage(550287);
  text += ganttData->GetTitle();
  text += "\n\n";
  HVMoment begin = 0, end = 0;
  ganttData->GetFilterDate(&begin, &end);
  text += QGSGetMessage(550286);
  text += hvMomentToString(begin, "%x %X");
  text += " - ";
  text += hvMomentToString(end, "%x %X");
  text += "\n";
  text += QGSGetMessage(550292);
  QGSGanttView* views = ganttData->GetGanttView();
  const int current = views->GetCurrentViewIndex();
  if (current >= 0 && current < views->CntView()) {
    long typeMessage;
    switch (views->GetViewType(current)) {
      case 1: typeMessage = 550281; break;
      case 2: typeMessage = 550303; break;
      case 3: typeMessage = 550315; break;
      case 10: typeMessage = 550201; break;
      case -2: typeMessage = 550184; break;
      case -1: typeMessage = 550182; break;
      default: typeMessage = 550209; break;
    }
    const std::string typeText = QGSGetString(typeMessage);
    const char* name = views->GetViewName(current);
    snprintf(line, sizeof line, "%s (%s)", typeText.c_str(), name != nullptr ? name : "");
    text += line;
  }
  text += "\n\n";
  text += QGSGetMessage(550290);
  snprintf(line, sizeof line, "%d\n", ganttData->CntLabel());
  text += line;
  text += QGSGetMessage(550289);
  snprintf(line, sizeof line, "%d", ganttData->CntBlock());
  text += line;
  std::string caption = QGSGetString(550291);
  QGSFormsLibrary forms;
  forms.InfoBox(caption.c_str(), text.c_str());
  HV_RETURN(1);
}

void QGSDocument::GetLoginInfo(const char** dataSource, const char** user, const char** password,
                               const char** login) const {
  QGS_TRACE("QGSDocument::GetLoginInfo", HV_RET_NONE);
  *dataSource = App()->GetDataSource();
  *user = App()->GetUser();
  *password = App()->GetPassword();
  *login = App()->GetLogin();
}
const char* QGSDocument::GetProgramDirectory() const {
  QGS_TRACE("QGSDocument::GetProgramDirectory", HV_RET_TEXT);
  HV_RETURN(App()->GetProgramDirectory());
}
const char* QGSDocument::GetChartDirectory() const {
  QGS_TRACE("QGSDocument::GetChartDirectory", HV_RET_TEXT);
  HV_RETURN(App()->GetChartDirectory());
}
const char* QGSDocument::GetLanguage() const {
  QGS_TRACE("QGSDocument::GetLanguage", HV_RET_TEXT);
  HV_RETURN(App()->GetLanguage());
}
int QGSDocument::GetAccessLevel() const {
  QGS_TRACE("QGSDocument::GetAccessLevel", HV_RET_INT);
  HV_RETURN(App()->GetAccessLevel());
}
