// Inside the framework: the widgets of a chart window.
#pragma once

#include <QImage>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <memory>

#include "framework/window.h"

class Surface;

class CWindow::Impl {
 public:
  QPointer<QMdiSubWindow> sub;
  QPointer<Surface> surface;
  QImage image;
  QRegion pending;
  bool flushScheduled = false;
  QRect shown;              // drawn, not yet asked to be shown
  unsigned paints = 0;      // paint events that copied the image to the screen
  CView* pressView = nullptr;
  Qt::MouseButtons pressed;
  int depth = 0;            // handlers running
  bool closePending = false;
  bool closing = false;
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

// Counts a handler run on a window; a window closed meanwhile is destroyed
// when the outermost handler has returned.
class WindowDispatch {
 public:
  explicit WindowDispatch(CWindow* w);
  ~WindowDispatch();
  WindowDispatch(const WindowDispatch&) = delete;
  WindowDispatch& operator=(const WindowDispatch&) = delete;

 private:
  CWindow* w_;
  std::weak_ptr<bool> alive_;
};

// Maps a Qt key event to the key codes of DoKey and the shift state the key
// table sees; -1 for keys that are not passed on (modifiers alone).
int mapQtKey(int qtKey, Qt::KeyboardModifiers mods, const QString& text, bool* shift);
