// Test support for the toolkit and the framework: starts Qt offscreen with
// a pinned font (DejaVu Sans) at 96 dpi and fixed scroll-bar sizes, sends
// mouse, key, menu and scroll-bar events through the same widget paths as a
// user's, and reads pixels from a window's image.
#pragma once

#include <QAbstractSlider>
#include <QImage>
#include <QPoint>
#include <Qt>
#include <string>

#include "framework/geometry.h"
#include "framework/view.h"
#include <vector>

class CWindow;
class CApplication;
class NScrollBar;
class QAction;

namespace xvttest {

// Scroll-bar size used by the tests.
inline constexpr int kScrollBarExtent = 16;

// Creates the Qt application once (offscreen); safe to call repeatedly.
void ensureApplication();
// Runs pending events (queued redraws, deferred deletions).
void processEvents();

// Mouse events at window (surface) coordinates; buttons Qt::LeftButton etc.
void press(CWindow* w, int x, int y, Qt::MouseButton b = Qt::LeftButton,
           Qt::KeyboardModifiers mods = Qt::NoModifier);
void move(CWindow* w, int x, int y, Qt::MouseButtons held = Qt::NoButton,
          Qt::KeyboardModifiers mods = Qt::NoModifier);
void release(CWindow* w, int x, int y, Qt::MouseButton b = Qt::LeftButton,
             Qt::KeyboardModifiers mods = Qt::NoModifier);
void doubleClick(CWindow* w, int x, int y, Qt::MouseButton b = Qt::LeftButton,
                 Qt::KeyboardModifiers mods = Qt::NoModifier);
// A key press (and release) on the window's surface.
void key(CWindow* w, int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier,
         const QString& text = QString());
// A turn of the mouse wheel at window coordinates, to the widget under the
// pointer (a scroll bar there, else the surface); notches of 120, positive
// away from the user (y) or to the left (x).
void wheel(CWindow* w, int x, int y, QPoint angleDelta,
           Qt::KeyboardModifiers mods = Qt::NoModifier);

// The QAction mirrored for a menu item number, nullptr when not in the bar.
// The bar's menus are opened for it as a user would (a menu's items are
// made when it first opens).
QAction* findAction(CApplication* app, long id);
// Triggers the mirrored action (as a click in the menu); false when absent
// or disabled.
bool chooseMenu(CApplication* app, long id);
// Titles of the bar's menus as shown (with "&").
std::vector<std::string> barTitles(CApplication* app);

// Scroll-bar actions through the QScrollBar: a click on an arrow or the
// track, or a drag of the thumb to a value and its release.
void scrollAction(NScrollBar* bar, QAbstractSlider::SliderAction action);
void dragThumb(NScrollBar* bar, int to, bool releaseAfter = true);
// A left click on the QScrollBar widget at a point of its own.
void clickScrollBar(NScrollBar* bar, int x, int y);

// 0xRRGGBB of a pixel of the window's image.
uint32_t pixel(const CWindow* w, int x, int y);
uint32_t pixel(const QImage& image, int x, int y);

}  // namespace xvttest
