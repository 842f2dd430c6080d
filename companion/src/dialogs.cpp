// The companion library's dialogs for a person, in Qt 6 Widgets: the login,
// file, find, settings, sequence and selection dialogs, message boxes, the
// progress bar, the about box and the small windows that stand for the
// suite's own screens and forms. Access levels and data languages come from
// the library's ini file beside it ("libskedra.ini"), the installed
// languages from the message library's "phrasebin.ini".
//
// Every dialog is modal and belongs to the window the viewer handed over (its
// task window), centred on the chart window in front; before the viewer has
// a window, dialogs are centred on the screen.
#include <dlfcn.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QIdentityProxyModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTranslator>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "files/fileopen.h"
#include "modes.h"

namespace dialogs {
namespace {

// Qt stays loaded when this library is unloaded: a Qt application may outlive
// it (the one made here for the login), and Qt's libraries do not unload
// cleanly once started.
const bool g_qtKept = [] {
  // Widgets holds Gui and Core, which it needs, for as long as it stays.
  dlopen("libQt6Widgets.so.6", RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  return true;
}();

// The library's texts: English in the source, translated by the
// "libskedra_<language>.qm" files beside the library.
class Companion {
  Q_DECLARE_TR_FUNCTIONS(Companion)
};

// ---- State of the library ------------------------------------------------

struct Entry {
  std::string text;
  int value;
};

struct State {
  uintptr_t window = 0;  // the viewer's task window (a native window id)
  SkedraLanguageCallBack languageCallBack = nullptr;
  void* application = nullptr;
  std::string language;  // the suite's language, as last told
  // The translations installed for it: the library's own texts and Qt's
  // (standard buttons, file dialogs), and the language and application
  // they were installed for.
  std::unique_ptr<QTranslator> ownTexts, qtTexts;
  std::string translated;
  QCoreApplication* translatedFor = nullptr;
  intptr_t nextHandle = 1;
  std::map<intptr_t, QPointer<QProgressDialog>> bars;
  std::map<intptr_t, std::vector<Entry>> lists;
  std::set<intptr_t> sequenceForms;
  std::map<intptr_t, QPointer<QDialog>> forms;
  // What the find dialog held when it was last closed.
  QString findText;
  bool findBackwards = false;
  bool findIgnoreCase = true;

  // The windows still open go with the library: their code lives here.
  ~State() {
    if (QCoreApplication::instance() == nullptr) return;
    for (auto& bar : bars) delete bar.second.data();
    for (auto& form : forms) delete form.second.data();
  }
};

State& state() {
  static State s;
  return s;
}

intptr_t newHandle() { return state().nextHandle++; }

// ---- Texts and files -------------------------------------------------------

// Copies text into a buffer of size bytes, cut at a whole UTF-8 character.
void put(char* buffer, size_t size, const std::string& text) {
  if (buffer == nullptr || size == 0) return;
  size_t n = text.size();
  if (n > size - 1) {
    n = size - 1;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

QString qtext(const char* text) { return QString::fromUtf8(text != nullptr ? text : ""); }

// The folder this library was loaded from (with its final '/').
std::string libraryDirectory() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&libraryDirectory), &info) == 0 || info.dli_fname == nullptr)
    return "";
  std::string path = info.dli_fname;
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string trim(const std::string& s) {
  size_t from = s.find_first_not_of(" \t\r");
  if (from == std::string::npos) return "";
  size_t to = s.find_last_not_of(" \t\r");
  return s.substr(from, to - from + 1);
}

// The "key=value" lines of one section of an ini file, in file order;
// section and key names compare without case. False when the file cannot be
// read, with why (when given) in a few words: the system's reason, or what
// stands there instead of a file ("it is a named pipe"). Only a regular file
// is read, and only as long as it was when it was opened.
bool readSection(const std::string& path, const char* section,
                 std::vector<std::pair<std::string, std::string>>& lines,
                 fileopen::Fault* why = nullptr) {
  std::string text;
  fileopen::Fault fault;
  if (!fileopen::ReadRegular(path.c_str(), &text, &fault)) {
    if (why != nullptr) *why = fault;
    return false;
  }
  std::istringstream in(text);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    line = trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      size_t end = line.find(']');
      inside = end != std::string::npos &&
               strcasecmp(trim(line.substr(1, end - 1)).c_str(), section) == 0;
      continue;
    }
    size_t equal = line.find('=');
    if (!inside || equal == std::string::npos) continue;
    lines.emplace_back(trim(line.substr(0, equal)), trim(line.substr(equal + 1)));
  }
  return true;
}

// The library's own ini file: SKEDRA_COMPANION_INI, else "libskedra.ini"
// beside the library.
std::string accessFile() {
  const char* chosen = std::getenv("SKEDRA_COMPANION_INI");
  if (chosen != nullptr && *chosen != '\0') return chosen;
  return libraryDirectory() + "libskedra.ini";
}

// The value of key in a section (case-insensitive), or nullptr.
const std::string* lookUp(const std::vector<std::pair<std::string, std::string>>& lines,
                          const char* key) {
  if (key == nullptr || *key == '\0') return nullptr;
  for (const auto& line : lines)
    if (strcasecmp(line.first.c_str(), key) == 0) return &line.second;
  return nullptr;
}

// The message library's ini file, found as the viewer finds it.
std::string messageIni() {
  const char* chosen = std::getenv("MSGLIBINI");
  if (chosen != nullptr && *chosen != '\0') return chosen;
  if (QFileInfo::exists(QStringLiteral("phrasebin.ini"))) return "phrasebin.ini";
  return libraryDirectory() + "phrasebin.ini";
}

// Each language's name in its own language.
const char* languageName(const std::string& code) {
  static const struct {
    const char* code;
    const char* name;
  } names[] = {
      {"ENU", "English"},
      {"FRA", "Fran\xC3\xA7" "ais"},
      {"ESP", "Espa\xC3\xB1ol"},
      {"ESM", "Espa\xC3\xB1ol (M\xC3\xA9xico)"},
      {"PTB", "Portugu\xC3\xAAs (Brasil)"},
      {"DEU", "Deutsch"},
      {"NLD", "Nederlands"},
      {"KOR", "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4"},
      {"JPN", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
      {"CHS", "\xE7\xAE\x80\xE4\xBD\x93\xE4\xB8\xAD\xE6\x96\x87"},
      {"CHT", "\xE7\xB9\x81\xE9\xAB\x94\xE4\xB8\xAD\xE6\x96\x87"},
  };
  for (const auto& n : names)
    if (strcasecmp(n.code, code.c_str()) == 0) return n.name;
  return nullptr;
}

// The Qt locale of a language code of the suite ("" for none).
const char* qtLocaleName(const std::string& code) {
  static const struct {
    const char* code;
    const char* locale;
  } locales[] = {
      {"ENU", "en_US"}, {"FRA", "fr_FR"}, {"ESP", "es_ES"}, {"ESM", "es_MX"},
      {"PTB", "pt_BR"}, {"DEU", "de_DE"}, {"NLD", "nl_NL"}, {"KOR", "ko_KR"},
      {"JPN", "ja_JP"}, {"CHS", "zh_CN"}, {"CHT", "zh_TW"},
  };
  for (const auto& l : locales)
    if (strcasecmp(l.code, code.c_str()) == 0) return l.locale;
  return "";
}

// Puts the texts of the language last told in force in the Qt application,
// once there is one: the library's own and Qt's. English needs none; a
// language without a translation file keeps the English texts.
void useLanguage() {
  QCoreApplication* app = QCoreApplication::instance();
  State& s = state();
  if (app == nullptr || (app == s.translatedFor && s.language == s.translated)) return;
  for (std::unique_ptr<QTranslator>* t : {&s.ownTexts, &s.qtTexts})
    if (*t) {
      QCoreApplication::removeTranslator(t->get());
      t->reset();
    }
  s.translated = s.language;
  s.translatedFor = app;
  const QString name = QString::fromLatin1(qtLocaleName(s.language));
  // Dates, month and day names in the dialogs follow the language too.
  QLocale::setDefault(name.isEmpty() ? QLocale(QLocale::English, QLocale::UnitedStates)
                                     : QLocale(name));
  if (name.isEmpty() || name.startsWith(QLatin1String("en_"))) return;
  const QLocale locale(name);
  auto own = std::make_unique<QTranslator>();
  if (own->load(locale, QStringLiteral("libskedra"), QStringLiteral("_"),
                QString::fromStdString(libraryDirectory()))) {
    QCoreApplication::installTranslator(own.get());
    s.ownTexts = std::move(own);
  }
  auto qt = std::make_unique<QTranslator>();
  if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
               QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(qt.get());
    s.qtTexts = std::move(qt);
  }
}

// ---- Windows -------------------------------------------------------------

// The Qt application: the viewer's, or one made here when a dialog comes
// before the viewer has made its own (the login). It lives as long as the
// process; the viewer then uses it.
bool haveApplication() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
    if (QCoreApplication::instance() != nullptr) return false;  // not a GUI process
    static int* argc = new int(1);
    static char** argv = new char*[2]{strdup("skedra"), nullptr};
    new QApplication(*argc, argv);
  }
  useLanguage();
  return true;
}

// The window a dialog belongs to: an open modal dialog (a box raised from
// within one), else the viewer's task window, else the active window.
QWidget* owner(uintptr_t handle = 0) {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  for (uintptr_t h : {handle, state().window}) {
    if (h == 0) continue;
    if (QWidget* w = QWidget::find(static_cast<WId>(h))) return w->window();
  }
  return QApplication::activeWindow();
}

// Where a dialog of that owner is centred: the chart window in front, else
// the owner, else the screen.
QRect anchor(QWidget* parent) {
  if (parent != nullptr) {
    if (auto* area = parent->findChild<QMdiArea*>()) {
      QMdiSubWindow* chart = area->activeSubWindow();
      if (chart == nullptr) chart = area->currentSubWindow();
      if (chart != nullptr && chart->isVisible())
        return QRect(chart->mapToGlobal(QPoint(0, 0)), chart->size());
    }
    return parent->frameGeometry();
  }
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// Centred on its anchor, then moved inside the screen that holds the
// anchor's centre: a box over a small chart window near the screen's edge
// stays whole on the screen (a dialog larger than the screen keeps its top
// left corner on it).
void place(QWidget& dialog) {
  if (!dialog.isVisible()) dialog.adjustSize();
  const QRect a = anchor(dialog.parentWidget());
  QPoint at = a.center() - QPoint(dialog.width() / 2, dialog.height() / 2);
  QScreen* screen = QGuiApplication::screenAt(a.center());
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen != nullptr) {
    const QRect room = screen->availableGeometry();
    const QSize frame = dialog.frameGeometry().size().expandedTo(dialog.size());
    at.setX(std::max(room.left(), std::min(at.x(), room.right() + 1 - frame.width())));
    at.setY(std::max(room.top(), std::min(at.y(), room.bottom() + 1 - frame.height())));
  }
  dialog.move(at);
}

// Shows a modal dialog over its owner and waits for its answer. It is placed
// again once shown: some dialogs (message boxes) settle their size then.
int run(QDialog& dialog) {
  dialog.setWindowModality(Qt::ApplicationModal);
  place(dialog);
  dialog.show();
  place(dialog);
  return dialog.exec();
}

QDialogButtonBox* okCancel(QDialog& dialog, QDialogButtonBox::StandardButtons more = {}) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | more,
                                       &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  return buttons;
}

QLineEdit* field(QWidget* parent, const char* name, const char* text) {
  auto* edit = new QLineEdit(qtext(text), parent);
  edit->setObjectName(QLatin1String(name));
  return edit;
}

// A message box; nobody answers it with HDAEMON, it gets the cautious answer.
int cautiousAnswer(unsigned style) {
  switch (style & 0xF) {
    case 0x1: case 0x3: case 0x5: return SKEDRA_IDCANCEL;
    case 0x2: return 3;  // Abort
    case 0x4: return SKEDRA_IDNO;
    default: return SKEDRA_IDOK;
  }
}

// The small window that stands for a form of the suite.
void detailForm(const char* kind, int id, intptr_t* form) {
  if (form == nullptr || !haveApplication()) return;
  State& s = state();
  QDialog* window = nullptr;
  auto known = s.forms.find(*form);
  if (*form != 0 && known != s.forms.end()) window = known->second.data();
  if (window == nullptr) {
    if (*form != 0) s.forms.erase(*form);
    window = new QDialog(owner());
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(Companion::tr(kind));
    auto* layout = new QVBoxLayout(window);
    auto* text = new QLabel(window);
    text->setObjectName(QStringLiteral("form"));
    layout->addWidget(text);
    auto* note = new QLabel(Companion::tr("The suite's forms are not part of this program."), window);
    layout->addWidget(note);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, window);
    QObject::connect(buttons, &QDialogButtonBox::rejected, window, &QDialog::close);
    layout->addWidget(buttons);
    *form = newHandle();
    s.forms[*form] = window;
  }
  window->findChild<QLabel*>(QStringLiteral("form"))
      ->setText(QStringLiteral("%1 %2").arg(Companion::tr(kind)).arg(id));
  place(*window);
  window->show();
  window->raise();
}

// One settings check box for a bit of an option word.
QCheckBox* bitBox(QWidget* parent, const char* name, const QString& text, int word, int bit) {
  auto* box = new QCheckBox(text, parent);
  box->setObjectName(QLatin1String(name));
  box->setChecked((word >> bit) & 1);
  return box;
}

int withBit(int word, int bit, bool on) { return on ? (word | (1 << bit)) : (word & ~(1 << bit)); }

// A choice of a few numbered values; a value outside them is kept as it is.
QComboBox* choice(QWidget* parent, const char* name, const QStringList& texts, int value) {
  auto* box = new QComboBox(parent);
  box->setObjectName(QLatin1String(name));
  box->addItems(texts);
  box->setCurrentIndex(value >= 0 && value < texts.size() ? value : -1);
  return box;
}

int chosen(const QComboBox* box, int original) {
  return box->currentIndex() >= 0 ? box->currentIndex() : original;
}

// The chart file's description (its third line) and title (its fourth).
bool chartHeader(const QString& path, std::string& description, std::string& title) {
  // Only a regular file, opened without waiting on a pipe or a device.
  const int fd = fileopen::OpenRegular(QFile::encodeName(path).constData(), O_RDONLY, 0, nullptr);
  if (fd < 0) return false;
  QFile file;
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return false;
  }
  std::string lines[4];
  for (std::string& line : lines) {
    QByteArray read = file.readLine(1024);
    if (read.isEmpty()) return false;
    while (read.endsWith('\n') || read.endsWith('\r')) read.chop(1);
    line = read.toStdString();
  }
  description = lines[2];
  title = lines[3];
  return true;
}

// Fits the chosen path into the viewer's buffer; a path that does not fit is
// refused rather than cut into another file's name.
bool takePath(QWidget* parent, const QString& chosenPath, char* path) {
  const std::string bytes = QDir::toNativeSeparators(chosenPath).toStdString();
  if (bytes.empty()) return false;
  if (bytes.size() >= SKEDRA_PATH_SIZE) {
    QMessageBox::warning(parent, QStringLiteral("skedra"),
                         Companion::tr("The file name is too long:\n%1").arg(chosenPath));
    return false;
  }
  put(path, SKEDRA_PATH_SIZE, bytes);
  return true;
}

}  // namespace

// ---- Entry points ----------------------------------------------------------

void SetApplicationHandle(uintptr_t taskWindow) { state().window = taskWindow; }

int GanttAccess(const char* user, const char* login) {
  std::vector<std::pair<std::string, std::string>> lines;
  const std::string path = accessFile();
  fileopen::Fault why;
  if (!readSection(path, "Access", lines, &why)) {
    std::fprintf(stderr, "skedra: the access file %s cannot be read (%s): no access\n",
                 path.c_str(), fileopen::Describe(why).c_str());
    return 0;
  }
  const std::string* level = lookUp(lines, login != nullptr && *login ? login : user);
  if (level == nullptr) level = lookUp(lines, "Default");
  if (level == nullptr) return 0;
  // Only the levels the viewer knows; anything else gives no access.
  if (*level == "1") return 1;
  if (*level == "2") return 2;
  return 0;
}

void SetLanguageCallBack(SkedraLanguageCallBack callBack, void* application) {
  state().languageCallBack = callBack;
  state().application = application;
}

void GetDBLanguage(const char* user, char* code) {
  std::vector<std::pair<std::string, std::string>> lines;
  std::string language;
  if (readSection(accessFile(), "Language", lines))
    if (const std::string* found = lookUp(lines, user)) language = *found;
  put(code, SKEDRA_DB_LANGUAGE_SIZE, language);
}

int GetZelvoInfo(char* dataSource, char* user, char* password, char* login) {
  if (!haveApplication()) return 0;
  QDialog dialog(owner());
  dialog.setWindowTitle(Companion::tr("Log in"));
  auto* form = new QFormLayout(&dialog);
  QLineEdit* edits[] = {field(&dialog, "dataSource", dataSource), field(&dialog, "user", user),
                        field(&dialog, "password", password), field(&dialog, "login", login)};
  edits[2]->setEchoMode(QLineEdit::Password);
  for (QLineEdit* edit : edits) edit->setMaxLength(SKEDRA_LOGIN_WORD_SIZE - 1);
  form->addRow(Companion::tr("&Data source:"), edits[0]);
  form->addRow(Companion::tr("&User:"), edits[1]);
  form->addRow(Companion::tr("&Password:"), edits[2]);
  form->addRow(Companion::tr("&Login:"), edits[3]);
  form->addRow(okCancel(dialog));
  for (QLineEdit* edit : edits)
    if (edit->text().isEmpty()) {
      edit->setFocus();
      break;
    }
  if (run(dialog) != QDialog::Accepted) return 0;
  char* words[] = {dataSource, user, password, login};
  for (int i = 0; i < 4; ++i) put(words[i], SKEDRA_LOGIN_WORD_SIZE, edits[i]->text().toStdString());
  return 1;
}

void ShowScreen(const char*, const char*, const char*, const char*, SkedraScreenCallBack, void*) {
  if (!haveApplication()) return;
  QMessageBox box(QMessageBox::Information, QStringLiteral("skedra"),
                  Companion::tr("The suite's screens are not part of this program."),
                  QMessageBox::Ok, owner());
  run(box);
}

void ShowFinder(SkedraFindCallBack callBack, void* controller) {
  if (!haveApplication()) return;
  State& s = state();
  QDialog dialog(owner());
  dialog.setWindowTitle(Companion::tr("Find"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* row = new QHBoxLayout;
  auto* what = new QLabel(Companion::tr("Fi&nd what:"), &dialog);
  row->addWidget(what);
  QLineEdit* text = field(&dialog, "text", nullptr);
  what->setBuddy(text);
  text->setText(s.findText);
  row->addWidget(text);
  layout->addLayout(row);
  auto* direction = new QGroupBox(Companion::tr("Direction"), &dialog);
  auto* directionRow = new QHBoxLayout(direction);
  auto* up = new QRadioButton(Companion::tr("&Up"), direction);
  up->setObjectName(QStringLiteral("up"));
  auto* down = new QRadioButton(Companion::tr("&Down"), direction);
  down->setObjectName(QStringLiteral("down"));
  (s.findBackwards ? up : down)->setChecked(true);
  directionRow->addWidget(up);
  directionRow->addWidget(down);
  layout->addWidget(direction);
  auto* ignoreCase = new QCheckBox(Companion::tr("&Ignore case"), &dialog);
  ignoreCase->setObjectName(QStringLiteral("ignoreCase"));
  ignoreCase->setChecked(s.findIgnoreCase);
  layout->addWidget(ignoreCase);
  auto* result = new QLabel(&dialog);
  result->setObjectName(QStringLiteral("result"));
  layout->addWidget(result);
  auto* buttons = new QDialogButtonBox(&dialog);
  QPushButton* findNext = buttons->addButton(Companion::tr("&Find Next"),
                                             QDialogButtonBox::ActionRole);
  findNext->setObjectName(QStringLiteral("findNext"));
  findNext->setDefault(true);
  buttons->addButton(QDialogButtonBox::Close);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  auto update = [=] { findNext->setEnabled(!text->text().isEmpty()); };
  QObject::connect(text, &QLineEdit::textChanged, &dialog, update);
  update();
  QObject::connect(findNext, &QPushButton::clicked, &dialog, [=] {
    if (text->text().isEmpty() || callBack == nullptr) return;
    const std::string wanted = text->text().toStdString();
    result->clear();
    const int found = callBack(wanted.c_str(), up->isChecked() ? -1 : 1,
                               ignoreCase->isChecked() ? 1 : 0, controller);
    if (found == 0) result->setText(Companion::tr("\"%1\" was not found.").arg(text->text()));
  });
  text->setFocus();
  run(dialog);
  s.findText = text->text();
  s.findBackwards = up->isChecked();
  s.findIgnoreCase = ignoreCase->isChecked();
}

void ShowAboutBox(void) {
  if (!haveApplication()) return;
  QMessageBox box(QMessageBox::Information, Companion::tr("About skedra"),
                  Companion::tr("skedra\n\nThe Gantt-chart viewer of the manufacturing "
                                "scheduling suite."),
                  QMessageBox::Ok, owner());
  run(box);
}

namespace {

// The file dialogs' list, its dates written in the language in force: Qt's
// own list writes them in the locale the process started in.
class LocalDates : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override {
    auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
    if (files != nullptr && index.column() == 3 && role == Qt::DisplayRole) {
      const QDateTime modified = files->lastModified(mapToSource(index));
      return modified.isValid() ? QLocale().toString(modified, QLocale::ShortFormat) : QString();
    }
    return QIdentityProxyModel::data(index, role);
  }
};

// A file dialog of Qt's own widgets, its dates in the language in force.
void useOwnFileDialog(QFileDialog& prmDialog) {
  prmDialog.setOption(QFileDialog::DontUseNativeDialog);
  prmDialog.setProxyModel(new LocalDates(&prmDialog));
}

}  // namespace

int AskFile(char* path, const char* title, SkedraDescriptionCallBack describe) {
  if (path == nullptr || !haveApplication()) return 0;
  QFileDialog dialog(owner(), qtext(title), QDir::currentPath(),
                     Companion::tr("Charts (*.gna);;All files (*)"));
  useOwnFileDialog(dialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  auto* description = new QLabel(&dialog);
  description->setObjectName(QStringLiteral("description"));
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
    grid->addWidget(description, grid->rowCount(), 0, 1, -1);
  auto describeFile = [=](const QString& file) {
    std::string header, chartTitle;
    char out[SKEDRA_PATH_SIZE] = "";
    if (describe != nullptr && chartHeader(file, header, chartTitle)) {
      describe(header.c_str(), chartTitle.c_str(), out, sizeof out);
      out[sizeof out - 1] = '\0';
    }
    description->setText(QString::fromUtf8(out));
  };
  // The file chosen in the list, or the name typed.
  QObject::connect(&dialog, &QFileDialog::currentChanged, &dialog, describeFile);
  if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
    QObject::connect(name, &QLineEdit::textChanged, &dialog, [=, &dialog](const QString& typed) {
      if (!typed.isEmpty()) describeFile(QDir(dialog.directory()).absoluteFilePath(typed));
    });
  if (run(dialog) != QDialog::Accepted) return 0;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return 0;
  return takePath(owner(), files.front(), path) ? 1 : 0;
}

int AskSave(char* path, char* description, const char* caption) {
  if (path == nullptr || description == nullptr || !haveApplication()) return 0;
  const QString proposed = qtext(path);
  QFileDialog dialog(owner(), qtext(caption), QDir::currentPath(),
                     Companion::tr("Charts (*.gna);;All files (*)"));
  useOwnFileDialog(dialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // Whether a file is replaced is the caller's question: it knows the name
  // it saves under (the extension it adds) and every file that goes.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (!proposed.isEmpty()) {
    const QFileInfo info(proposed);
    dialog.setDirectory(info.absolutePath());
    dialog.selectFile(info.fileName());
  }
  auto* title = new QLineEdit(qtext(description), &dialog);
  title->setObjectName(QStringLiteral("description"));
  title->setMaxLength(SKEDRA_PATH_SIZE - 1);
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
    const int row = grid->rowCount();
    auto* label = new QLabel(Companion::tr("&Title:"), &dialog);
    label->setBuddy(title);
    grid->addWidget(label, row, 0);
    grid->addWidget(title, row, 1, 1, -1);
  }
  if (run(dialog) != QDialog::Accepted) return 0;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty() || !takePath(owner(), files.front(), path)) return 0;
  put(description, SKEDRA_PATH_SIZE, title->text().toStdString());
  return 1;
}

int ShowCompSettings(int* dateMode, int* kind, int* options, SkedraSettingsCallBack callBack,
                     void* controller) {
  if (dateMode == nullptr || kind == nullptr || options == nullptr || !haveApplication()) return 0;
  QDialog dialog(owner());
  dialog.setWindowTitle(Companion::tr("Compare Date"));
  auto* form = new QFormLayout(&dialog);
  QComboBox* date = choice(&dialog, "dateMode",
                           {Companion::tr("Due"), Companion::tr("Planned"),
                            Companion::tr("Leveled"), Companion::tr("Calculated"),
                            Companion::tr("Backup")},
                           *dateMode);
  QComboBox* compared = choice(&dialog, "kind",
                               {Companion::tr("Begin"), Companion::tr("End"),
                                Companion::tr("Duration")},
                               *kind);
  form->addRow(Companion::tr("Compare &with:"), date);
  form->addRow(Companion::tr("&Compare:"), compared);
  QCheckBox* earlier = bitBox(&dialog, "earlier", Companion::tr("Show &earlier blocks"), *options, 0);
  QCheckBox* later = bitBox(&dialog, "later", Companion::tr("Show &later blocks"), *options, 1);
  QCheckBox* lateness = bitBox(&dialog, "lateness", Companion::tr("Lateness &increase"), *options, 2);
  form->addRow(earlier);
  form->addRow(later);
  form->addRow(lateness);
  QDialogButtonBox* buttons = okCancel(dialog, QDialogButtonBox::Apply);
  form->addRow(buttons);
  const int originalDate = *dateMode, originalKind = *kind, originalOptions = *options;
  auto values = [=](int& d, int& k, int& o) {
    d = chosen(date, originalDate);
    k = chosen(compared, originalKind);
    o = withBit(withBit(withBit(originalOptions, 0, earlier->isChecked()), 1, later->isChecked()), 2,
                lateness->isChecked());
  };
  QObject::connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, &dialog, [=] {
    int d, k, o;
    values(d, k, o);
    if (callBack != nullptr) callBack(d, k, o, controller);
  });
  if (run(dialog) != QDialog::Accepted) return 0;
  values(*dateMode, *kind, *options);
  return 1;
}

int ShowSchSettings(int* types, int* availableBits, int* kind, int* options,
                    SkedraSettingsCallBack callBack, void* controller) {
  if (types == nullptr || kind == nullptr || options == nullptr || !haveApplication()) return 0;
  static const char* const kTypes[] = {
      QT_TRANSLATE_NOOP("Companion", "Machine"),
      QT_TRANSLATE_NOOP("Companion", "Employee"),
      QT_TRANSLATE_NOOP("Companion", "Tool"),
      QT_TRANSLATE_NOOP("Companion", "Predecessor"),
      QT_TRANSLATE_NOOP("Companion", "Subassembly"),
      QT_TRANSLATE_NOOP("Companion", "Wait"),
      QT_TRANSLATE_NOOP("Companion", "Raw material"),
      QT_TRANSLATE_NOOP("Companion", "Perishability between operations"),
      QT_TRANSLATE_NOOP("Companion", "Perishability within operations"),
      QT_TRANSLATE_NOOP("Companion", "Fixed buffer"),
      QT_TRANSLATE_NOOP("Companion", "Dynamic buffer"),
      QT_TRANSLATE_NOOP("Companion", "Transfer time")};
  const int available = availableBits != nullptr ? *availableBits : 0;
  QDialog dialog(owner());
  dialog.setWindowTitle(Companion::tr("Schedule Constraints"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* typeBox = new QGroupBox(Companion::tr("Constraint types"), &dialog);
  auto* grid = new QGridLayout(typeBox);
  std::vector<QCheckBox*> typeChecks;
  for (int t = 0; t < 12; ++t) {
    const std::string name = "type" + std::to_string(t + 1);
    QCheckBox* box = bitBox(typeBox, name.c_str(), Companion::tr(kTypes[t]), *types, t);
    box->setEnabled((available >> t) & 1);
    grid->addWidget(box, t / 2, t % 2);
    typeChecks.push_back(box);
  }
  layout->addWidget(typeBox);
  auto* form = new QFormLayout;
  QComboBox* which = choice(&dialog, "kind",
                            {Companion::tr("First"), Companion::tr("Last"),
                             Companion::tr("Longest")},
                            *kind);
  form->addRow(Companion::tr("&Constraint shown:"), which);
  layout->addLayout(form);
  QCheckBox* markers = bitBox(&dialog, "markers",
                              Companion::tr("Show the constraints of the &selected blocks"),
                              *options, 0);
  QCheckBox* legend = bitBox(&dialog, "legend", Companion::tr("Show the constraint &texts"),
                             *options, 1);
  layout->addWidget(markers);
  layout->addWidget(legend);
  QDialogButtonBox* buttons = okCancel(dialog, QDialogButtonBox::Apply);
  layout->addWidget(buttons);
  const int originalTypes = *types, originalKind = *kind, originalOptions = *options;
  auto values = [=](int& ty, int& k, int& o) {
    ty = originalTypes;
    for (int t = 0; t < 12; ++t) ty = withBit(ty, t, typeChecks[static_cast<size_t>(t)]->isChecked());
    k = chosen(which, originalKind);
    o = withBit(withBit(originalOptions, 0, markers->isChecked()), 1, legend->isChecked());
  };
  QObject::connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, &dialog, [=] {
    int ty, k, o;
    values(ty, k, o);
    if (callBack != nullptr) callBack(ty, k, o, controller);
  });
  if (run(dialog) != QDialog::Accepted) return 0;
  values(*types, *kind, *options);
  return 1;
}

int ShowReSynchronizeSettings(int) { return 0; }

// A box's text as it is shown: a word longer than a line holds (a long
// path, a long file name) may break after each slash and every few dozen
// characters, so that no line runs past the box's edge. Shorter words,
// and the text's characters, stay as they are.
QString breakable(const QString& prmText) {
  constexpr int kLongWord = 48;
  const QChar mayBreak(0x200B);  // a break that takes no room
  QString shown;
  shown.reserve(prmText.size());
  for (qsizetype at = 0; at < prmText.size();) {
    qsizetype end = at;
    while (end < prmText.size() && !prmText[end].isSpace()) ++end;
    if (end - at <= kLongWord) {
      shown += prmText.mid(at, end - at);
    } else {
      int run = 0;
      for (qsizetype i = at; i < end; ++i) {
        shown += prmText[i];
        if (prmText[i] == QLatin1Char('/') || ++run == kLongWord) {
          shown += mayBreak;
          run = 0;
        }
      }
    }
    for (at = end; at < prmText.size() && prmText[at].isSpace(); ++at) shown += prmText[at];
  }
  return shown;
}

int HMessageBox(uintptr_t ownerWindow, const char* text, const char* caption, unsigned style) {
  const char* daemon = std::getenv("HDAEMON");
  if ((daemon != nullptr && *daemon != '\0') || !haveApplication()) {
    std::fprintf(stderr, "%s: %s\n", caption != nullptr ? caption : "", text != nullptr ? text : "");
    return cautiousAnswer(style);
  }
  struct Button {
    QMessageBox::StandardButton button;
    int answer;
  };
  static const std::vector<Button> kinds[] = {
      {{QMessageBox::Ok, SKEDRA_IDOK}},
      {{QMessageBox::Ok, SKEDRA_IDOK}, {QMessageBox::Cancel, SKEDRA_IDCANCEL}},
      {{QMessageBox::Abort, 3}, {QMessageBox::Retry, 4}, {QMessageBox::Ignore, 5}},
      {{QMessageBox::Yes, SKEDRA_IDYES}, {QMessageBox::No, SKEDRA_IDNO},
       {QMessageBox::Cancel, SKEDRA_IDCANCEL}},
      {{QMessageBox::Yes, SKEDRA_IDYES}, {QMessageBox::No, SKEDRA_IDNO}},
      {{QMessageBox::Retry, 4}, {QMessageBox::Cancel, SKEDRA_IDCANCEL}},
  };
  const unsigned kind = style & 0xF;
  const std::vector<Button>& buttons = kinds[kind < 6 ? kind : 0];
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (style & 0xF0) {
    case SKEDRA_MB_ICONERROR: icon = QMessageBox::Critical; break;
    case SKEDRA_MB_ICONQUESTION: icon = QMessageBox::Question; break;
    case SKEDRA_MB_ICONWARNING: icon = QMessageBox::Warning; break;
    case SKEDRA_MB_ICONINFORMATION: icon = QMessageBox::Information; break;
    default: break;
  }
  QMessageBox box(icon, qtext(caption), breakable(qtext(text)), QMessageBox::NoButton,
                  owner(ownerWindow));
  for (const Button& b : buttons) box.addButton(b.button);
  // The default button: the first, or the one the style names (0x100 second, 0x200 third).
  const size_t defaultIndex = (style >> 8) & 0xF;
  box.setDefaultButton(buttons[defaultIndex < buttons.size() ? defaultIndex : 0].button);
  const int cautious = cautiousAnswer(style);
  for (const Button& b : buttons)
    if (b.answer == cautious) box.setEscapeButton(b.button);
  run(box);
  QAbstractButton* clicked = box.clickedButton();
  for (const Button& b : buttons)
    if (clicked != nullptr && box.standardButton(clicked) == b.button) return b.answer;
  return cautious;  // closed without a button
}

intptr_t SSCreate(void) {
  intptr_t form = newHandle();
  state().sequenceForms.insert(form);
  return form;
}

int SSAddResource(intptr_t form, int, int) { return state().sequenceForms.count(form) ? 1 : 0; }

int SSShow(intptr_t form, int* option1, int* option2, int* option3) {
  (void)option2;  // carried through unchanged: the viewer reads the first option only
  (void)option3;
  if (state().sequenceForms.erase(form) == 0 || option1 == nullptr || !haveApplication()) return 0;
  QDialog dialog(owner());
  dialog.setWindowTitle(Companion::tr("Sequences"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* one = new QRadioButton(Companion::tr("&One sequence key for all the selected blocks"),
                               &dialog);
  one->setObjectName(QStringLiteral("oneKey"));
  auto* each = new QRadioButton(Companion::tr("One sequence key for &each block"), &dialog);
  each->setObjectName(QStringLiteral("keyPerBlock"));
  (*option1 != 0 ? one : each)->setChecked(true);
  layout->addWidget(one);
  layout->addWidget(each);
  layout->addWidget(okCancel(dialog));
  if (run(dialog) != QDialog::Accepted) return 0;
  *option1 = one->isChecked() ? 1 : 0;
  return 1;
}

intptr_t PBShow(const char* title, int mode) {
  if (!haveApplication()) return 0;
  auto* bar = new QProgressDialog(qtext(title), QString(), 0, 100, owner());
  bar->setWindowTitle(QStringLiteral("skedra"));
  bar->setObjectName(QStringLiteral("progress"));
  bar->setAutoClose(false);
  bar->setAutoReset(false);
  bar->setMinimumDuration(0);
  if (mode == 0) {
    // A chart load: Cancel stops it.
    auto* cancel = new QPushButton(Companion::tr("Cancel"), bar);
    cancel->setObjectName(QStringLiteral("cancel"));
    bar->setCancelButton(cancel);
  } else {
    bar->setCancelButton(nullptr);
  }
  bar->setValue(0);
  bar->setWindowModality(Qt::ApplicationModal);
  place(*bar);
  bar->show();
  QCoreApplication::processEvents();
  intptr_t handle = newHandle();
  state().bars[handle] = bar;
  return handle;
}

namespace {
QProgressDialog* bar(intptr_t handle) {
  auto it = state().bars.find(handle);
  return it != state().bars.end() ? it->second.data() : nullptr;
}
}  // namespace

void PBHide(intptr_t handle) {
  QProgressDialog* b = bar(handle);
  state().bars.erase(handle);
  delete b;
}

void PBSetProgression(intptr_t handle, int percent) {
  if (QProgressDialog* b = bar(handle)) {
    b->setValue(percent < 0 ? 0 : percent > 100 ? 100 : percent);
    QCoreApplication::processEvents();
  }
}

void PBSetText(intptr_t handle, const char* text) {
  if (QProgressDialog* b = bar(handle)) b->setLabelText(qtext(text));
}

int PBEnableCancel(intptr_t handle, int enable) {
  QProgressDialog* b = bar(handle);
  if (b == nullptr) return 0;
  if (auto* cancel = b->findChild<QPushButton*>(QStringLiteral("cancel"))) {
    cancel->setEnabled(enable != 0);
    return 1;
  }
  return 0;
}

int PBIsCancelled(intptr_t handle) {
  QProgressDialog* b = bar(handle);
  if (b == nullptr) return 0;
  // The person's Cancel arrives as an event while the caller works.
  QCoreApplication::processEvents();
  b = bar(handle);
  return b != nullptr && b->wasCanceled() ? 1 : 0;
}

void ConnectToOLEServer(void) {}  // there is no automation server on Linux

void GetMOInfo(int id, intptr_t* form) {
  detailForm(QT_TRANSLATE_NOOP("Companion", "Manufacturing order"), id, form);
}
void GetMOStepInfo(int id, intptr_t* form) {
  detailForm(QT_TRANSLATE_NOOP("Companion", "Manufacturing order step"), id, form);
}
void GetHSTWorkTeamInfo(int id, intptr_t* form) {
  detailForm(QT_TRANSLATE_NOOP("Companion", "Historical work team"), id, form);
}
void GetSCHWorkTeamInfo(int id, intptr_t* form) {
  detailForm(QT_TRANSLATE_NOOP("Companion", "Scheduled work team"), id, form);
}
void GetLVLWorkTeamInfo(int id, intptr_t* form) {
  detailForm(QT_TRANSLATE_NOOP("Companion", "Leveled work team"), id, form);
}

int CloseForm(intptr_t form) {
  State& s = state();
  auto it = s.forms.find(form);
  if (it == s.forms.end()) return 0;
  QPointer<QDialog> window = it->second;
  s.forms.erase(it);
  if (window.isNull()) return 0;
  delete window.data();
  return 1;
}

void GetZelvoLanguage(char* code) { put(code, SKEDRA_LANGUAGE_SIZE, state().language); }

int SetZelvoLanguage(const char* code) {
  state().language = code != nullptr ? code : "";
  useLanguage();
  return 1;
}

void GetLanguageList(char* names, char* codes) {
  std::vector<std::pair<std::string, std::string>> files;
  const std::string ini = messageIni();
  fileopen::Fault why;
  // No file there gives no languages; anything else is said.
  if (!readSection(ini, "Language Files", files, &why) &&
      (why.error != ENOENT || why.kind != fileopen::Kind::None))
    std::fprintf(stderr, "skedra: the message library's ini file %s cannot be read (%s): no languages\n",
                 ini.c_str(), fileopen::Describe(why).c_str());
  std::string nameList, codeList;
  for (const auto& file : files) {
    const char* name = languageName(file.first);
    const std::string nextName = nameList + (name != nullptr ? name : file.first) + "\r\n";
    const std::string nextCode = codeList + file.first + "\r\n";
    // The lists stay in step: an entry goes in whole or not at all.
    if (nextName.size() >= SKEDRA_LANGUAGE_SIZE || nextCode.size() >= SKEDRA_LANGUAGE_SIZE) break;
    nameList = nextName;
    codeList = nextCode;
  }
  put(names, SKEDRA_LANGUAGE_SIZE, nameList);
  put(codes, SKEDRA_LANGUAGE_SIZE, codeList);
}

int SetLanguage(const char* code) { return SetZelvoLanguage(code); }

intptr_t SELCreate(const char* title, const char* caption) {
  intptr_t list = newHandle();
  std::vector<Entry>& entries = state().lists[list];
  entries.push_back({title != nullptr ? title : "", 0});  // the first two hold the texts
  entries.push_back({caption != nullptr ? caption : "", 0});
  return list;
}

int SELAddString(intptr_t list, const char* text, int value) {
  auto it = state().lists.find(list);
  if (it == state().lists.end()) return 0;
  it->second.push_back({text != nullptr ? text : "", value});
  return 1;
}

int SELShow(intptr_t list, int* selection) {
  auto it = state().lists.find(list);
  if (it == state().lists.end()) return 0;
  const std::vector<Entry> entries = std::move(it->second);
  state().lists.erase(it);
  if (selection == nullptr || !haveApplication()) return 0;
  QDialog dialog(owner());
  dialog.setWindowTitle(QString::fromStdString(entries[0].text).remove(QLatin1Char('&')));
  auto* layout = new QVBoxLayout(&dialog);
  auto* items = new QListWidget(&dialog);
  items->setObjectName(QStringLiteral("list"));
  auto* caption = new QLabel(QString::fromStdString(entries[1].text), &dialog);
  caption->setBuddy(items);
  layout->addWidget(caption);
  for (size_t i = 2; i < entries.size(); ++i) {
    auto* item = new QListWidgetItem(QString::fromStdString(entries[i].text), items);
    item->setData(Qt::UserRole, entries[i].value);
    if (entries[i].value == *selection) items->setCurrentItem(item);
  }
  layout->addWidget(items);
  QDialogButtonBox* buttons = okCancel(dialog);
  layout->addWidget(buttons);
  // The entry chosen is the one selected; OK waits for one.
  auto update = [=] {
    buttons->button(QDialogButtonBox::Ok)->setEnabled(!items->selectedItems().isEmpty());
  };
  QObject::connect(items, &QListWidget::itemSelectionChanged, &dialog, update);
  QObject::connect(items, &QListWidget::itemActivated, &dialog, [=, &dialog](QListWidgetItem* item) {
    item->setSelected(true);
    dialog.accept();
  });
  update();
  items->setFocus();
  if (run(dialog) != QDialog::Accepted || items->selectedItems().isEmpty()) return 0;
  *selection = items->selectedItems().front()->data(Qt::UserRole).toInt();
  return 1;
}

}  // namespace dialogs
