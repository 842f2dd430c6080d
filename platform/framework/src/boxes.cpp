/*
 * Answers a message-box request with a Qt dialog; fwInstallQtBoxes registers this answerer with
 * the shim. When no window can be seen, the request goes to the shim's default answer instead.
 * Otherwise the type's button bits choose a table that pairs Qt buttons with answer codes, and its
 * first entry becomes the default button. The clicked button is mapped back to its code, and a box
 * closed without a button gets the cautious answer.
 */
#include "framework/boxes.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

#include <cstdlib>

#include "win/winshim.h"

namespace {

// True when HDAEMON is set to any value, when the running core application is not a QApplication
// (so no widgets can be shown), or on the offscreen platform.
bool nobodyCanSee() {
  if (std::getenv("HDAEMON") != nullptr) return true;
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return true;
  return QGuiApplication::platformName() == QLatin1String("offscreen");
}

// Only the icon bits of the type count; no icon bits, or bits matching none of these cases, give a
// box without an icon.
QMessageBox::Icon iconOf(unsigned type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

// One button of a box and the answer code returned when it is clicked.
struct Button {
  QMessageBox::StandardButton button;
  int answer;
};

}  // namespace

int fwQtBoxAnswer(const char* text, const char* caption, unsigned type) {
  if (nobodyCanSee()) return winDefaultBoxAnswer(text, caption, type);

  static const Button kOk[] = {{QMessageBox::Ok, IDOK}};
  static const Button kOkCancel[] = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
  static const Button kAbortRetryIgnore[] = {
      {QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
  static const Button kYesNoCancel[] = {
      {QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
  static const Button kYesNo[] = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
  static const Button kRetryCancel[] = {{QMessageBox::Retry, IDRETRY},
                                        {QMessageBox::Cancel, IDCANCEL}};
  // Any type whose button bits match no case below, MB_OK included, gets the single Ok button.
  const Button* buttons = kOk;
  int count = 1;
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: buttons = kOkCancel; count = 2; break;
    case MB_ABORTRETRYIGNORE: buttons = kAbortRetryIgnore; count = 3; break;
    case MB_YESNOCANCEL: buttons = kYesNoCancel; count = 3; break;
    case MB_YESNO: buttons = kYesNo; count = 2; break;
    case MB_RETRYCANCEL: buttons = kRetryCancel; count = 2; break;
    default: break;
  }

  QMessageBox box(iconOf(type), QString::fromUtf8(caption != nullptr ? caption : ""),
                  QString::fromUtf8(text != nullptr ? text : ""), QMessageBox::NoButton,
                  QApplication::activeWindow());
  for (int i = 0; i < count; ++i) box.addButton(buttons[i].button);
  // The first entry of each table is the default, for example Yes for MB_YESNO.
  box.setDefaultButton(buttons[0].button);
  // With standard buttons, exec returns the clicked button's StandardButton value, which is
  // compared against the table.
  const int chosen = box.exec();
  for (int i = 0; i < count; ++i) {
    if (chosen == buttons[i].button) return buttons[i].answer;
  }
  // Closed without a button (Escape or the window's close box).
  return winCautiousAnswer(type);
}

void fwInstallQtBoxes() { winSetBoxAnswerer(fwQtBoxAnswer); }
