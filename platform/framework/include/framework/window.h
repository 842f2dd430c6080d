// A chart window: a QMdiSubWindow in the task window's desktop whose client
// area is one surface backed by a QImage. Everything drawn through the
// window's device goes into the image and is then shown; a paint event only
// copies the image. The window is the root of its tree of views; mouse events
// are routed by frame to the innermost visible view, a press captures the
// pointer for that view until the release, and keys go to the keyboard view.
#pragma once

#include <memory>
#include <string>

#include "framework/view.h"

class QImage;
class QMdiSubWindow;
class QWidget;
class CMenuBar;
namespace xvt { class RasterDevice; }

class CWindow : public CView {
 public:
  // frame: the window's outer rectangle in the desktop.
  CWindow(CDocument* document, const CRect& frame, const std::string& title);
  ~CWindow() override;

  CWindow* GetCWindow() const override { return const_cast<CWindow*>(this); }
  CDocument* GetOwnerDocument() const { return document_; }

  void SetTitle(const std::string& title);
  std::string GetTitle() const;

  // Client area: (0, 0, width, height).
  CRect GetClientRect() const override;
  // Outer rectangle in the desktop; setting it resizes (Size follows).
  CRect GetDesktopFrame() const;
  void SetDesktopFrame(const CRect& frame);
  // Restores a minimized or maximized window.
  void Restore();
  void BringToFront();

  // The view that gets the keys (the window itself by default).
  void SetKeyboardView(CView* view) { keyView_ = view; }
  CView* GetKeyboardView() const { return keyView_; }

  // Background colour of the surface (drawing environment).
  void SetBackground(xvt::Color c) { background_ = c; }
  xvt::Color GetBackground() const { return background_; }

  // The window's own menu bar, shown while it is active (nullptr: the
  // application's bar).
  void SetMenuBar(CMenuBar* bar);
  CMenuBar* GetMenuBar() const { return menuBar_; }

  // The palette attached to the window (not owned).
  void SetPalette(xvt::Palette* palette) { palette_ = palette; }
  xvt::Palette* GetPalette() const { return palette_; }

  // Asks the document (CloseWindow) and closes; false when refused.
  bool Close();

  // Draw: fills the update rectangle with the background, then the views.
  void Draw(const CRect& update) override;
  // Size: the glued enclosed views follow the new client rectangle.
  void Size(const CRect& newFrame) override;
  void DoCommand(long command, CommandData data) override;        // to the document
  void DoMenuCommand(long command, bool shift, bool control) override;  // to the document
  void DoKey(int, bool, bool) override {}

  xvt::RasterDevice* GetDevice() const { return device_.get(); }
  const QImage& GetImage() const;
  QWidget* GetSurface() const;
  // How many times the surface has been painted: the toolkit began painting
  // it and the window's image was copied there. A window that the toolkit
  // cannot paint (no room for its painter, a drawing thread it cannot
  // start) never counts one.
  unsigned Paints() const;
  QMdiSubWindow* GetQMdiSubWindow() const;

  // Pointer capture (see CView::TrapPointer).
  void Trap(CView* view) { trapped_ = view; }
  CView* Trapped() const { return trapped_; }

  // Redraws what was invalidated, at once.
  void FlushInvalid();

  class Impl;

 private:
  friend class CView;
  friend class WindowDispatch;
  friend class Surface;
  friend class FrameWindow;
  friend class CApplication;
  void Forget(CView* view);  // a view is being destroyed
  void Resized();  // the surface changed size

  CDocument* document_;
  xvt::Color background_ = 0xC0C0C0;
  CView* keyView_;
  CView* trapped_ = nullptr;
  CMenuBar* menuBar_ = nullptr;
  xvt::Palette* palette_ = nullptr;
  std::unique_ptr<Impl> impl_;
  std::unique_ptr<xvt::RasterDevice> device_;
};
