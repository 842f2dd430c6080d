/*
 * Tests how the view layer turns Qt input and painting into calls on its views, mostly through
 * Probe subviews that log what reaches them. Views puts probe a at (10,10)-(110,110) and probe b
 * at (120,10)-(220,110). Frames, including those of nested views, are given in window coordinates,
 * and each event reaches its view in local coordinates, meaning the window point minus the frame's
 * top-left. ScrollBars adds two NScrollBar objects inside a and checks the events they send to a.
 */
#include <QApplication>
#include <QCoreApplication>
#include <algorithm>

#include "xvt/recorder.h"
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QScrollBar>

#include "fixture.h"

namespace {

class Views : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    a = new Probe(win, CRect(10, 10, 110, 110), &log);
    b = new Probe(win, CRect(120, 10, 220, 110), &log);
  }

 public:
  Probe* a = nullptr;
  Probe* b = nullptr;
};

// Right and bottom edges lie outside a frame: (109,109) is a's last pixel at local (99,99), and
// (115,50) falls between a and b onto the window, which logs nothing.
TEST_F(Views, MouseEventsGoToTheSubviewUnderThePointer) {
  // Each case gives a window point, a member pointer to the probe that must receive it, and the
  // expected local point; for example (20,30) in a at (10,10) gives (10,20).
  struct Case { int x, y; Probe* Views::*target; float lx, ly; } cases[] = {
      {20, 30, &Views::a, 10, 20},
      {10, 10, &Views::a, 0, 0},
      {109, 109, &Views::a, 99, 99},
      {120, 10, &Views::b, 0, 0},
      {219, 50, &Views::b, 99, 40},
  };
  for (const Case& c : cases) {
    log.clear();
    xvttest::press(win, c.x, c.y);
    xvttest::release(win, c.x, c.y);
    ASSERT_EQ(2u, log.size()) << c.x << "," << c.y;
    EXPECT_EQ(this->*c.target, log[0].first);
    EXPECT_EQ((Event{"down", c.lx, c.ly, MB_LEFT}), log[0].second);
    EXPECT_EQ((Event{"up", c.lx, c.ly, MB_LEFT}), log[1].second);
  }
  log.clear();
  xvttest::press(win, 115, 50);  // between the two: the window itself
  xvttest::release(win, 115, 50);
  EXPECT_TRUE(log.empty());
}

TEST_F(Views, ButtonsAndModifiersAreReported) {
  xvttest::press(win, 20, 20, Qt::RightButton, Qt::ShiftModifier);
  xvttest::release(win, 20, 20, Qt::RightButton, Qt::ShiftModifier);
  xvttest::press(win, 20, 20, Qt::MiddleButton, Qt::ControlModifier);
  xvttest::release(win, 20, 20, Qt::MiddleButton, Qt::ControlModifier);
  xvttest::press(win, 20, 20, Qt::BackButton);  // extra buttons are dropped
  xvttest::release(win, 20, 20, Qt::BackButton);
  xvttest::press(win, 20, 20, Qt::ForwardButton);
  xvttest::release(win, 20, 20, Qt::ForwardButton);
  // Four entries, because the Back and Forward presses left no trace; (20,20) in a is local
  // (10,10).
  ASSERT_EQ(4u, log.size());
  EXPECT_EQ((Event{"down", 10, 10, MB_RIGHT, true, false}), log[0].second);
  EXPECT_EQ((Event{"up", 10, 10, MB_RIGHT, true, false}), log[1].second);
  EXPECT_EQ((Event{"down", 10, 10, MB_MIDDLE, false, true}), log[2].second);
  EXPECT_EQ((Event{"up", 10, 10, MB_MIDDLE, false, true}), log[3].second);
}

TEST_F(Views, InnermostVisibleViewTakesTheMouse) {
  // inner's frame is in window coordinates: (60,70) lies in both inner and a, and inner gets local
  // (10,20); once inner is hidden, a gets the same press as local (50,60).
  auto* inner = new Probe(a, CRect(50, 50, 80, 80), &log);
  xvttest::press(win, 60, 70);
  xvttest::release(win, 60, 70);
  ASSERT_EQ(2u, log.size());
  EXPECT_EQ(inner, log[0].first);
  EXPECT_EQ((Event{"down", 10, 20, MB_LEFT}), log[0].second);
  log.clear();
  inner->Hide();
  xvttest::press(win, 60, 70);
  xvttest::release(win, 60, 70);
  ASSERT_EQ(2u, log.size());
  EXPECT_EQ(a, log[0].first);
  EXPECT_EQ((Event{"down", 50, 60, MB_LEFT}), log[0].second);
}

// The press in a captures the pointer, so moves over b and outside the window still go to a, with
// local points that may be negative: (-40,900) becomes (-50,890).
TEST_F(Views, PressCapturesThePointerThroughADragThatLeavesTheWindow) {
  xvttest::press(win, 20, 20);
  xvttest::move(win, 150, 50, Qt::LeftButton);    // over b
  xvttest::move(win, -40, 900, Qt::LeftButton);   // outside the window
  xvttest::release(win, -40, 900);
  ASSERT_EQ(4u, log.size());
  for (auto& [view, e] : log) EXPECT_EQ(a, view) << e;
  EXPECT_EQ((Event{"move", 140, 40, MB_LEFT}), log[1].second);
  EXPECT_EQ((Event{"move", -50, 890, MB_LEFT}), log[2].second);
  EXPECT_EQ((Event{"up", -50, 890, MB_LEFT}), log[3].second);
  // Released: the next move goes by frame again.
  log.clear();
  xvttest::move(win, 150, 50);
  ASSERT_EQ(1u, log.size());
  EXPECT_EQ(b, log[0].first);
}

TEST_F(Views, TrappedPointerStaysWithTheViewUntilReleased) {
  // While a traps the pointer, the move, press and release over b all go to a, which makes three
  // entries, until ReleasePointer.
  a->TrapPointer();
  EXPECT_TRUE(a->HasPointer());
  xvttest::move(win, 150, 50);
  xvttest::press(win, 150, 50);
  xvttest::release(win, 150, 50);
  ASSERT_EQ(3u, log.size());
  for (auto& [view, e] : log) EXPECT_EQ(a, view) << e;
  a->ReleasePointer();
  log.clear();
  xvttest::move(win, 150, 50);
  ASSERT_EQ(1u, log.size());
  EXPECT_EQ(b, log[0].first);
  // A view that goes away gives the pointer back.
  b->TrapPointer();
  // b is deleted while it holds the pointer, so the next move is routed by frame again and goes to
  // a.
  delete b;
  b = nullptr;
  log.clear();
  xvttest::move(win, 20, 20);
  ASSERT_EQ(1u, log.size());
  EXPECT_EQ(a, log[0].first);
}

TEST_F(Views, LeavingTheWindowReachesAViewThatHoldsThePointer) {
  // A Leave sent to the surface becomes one move for the view that holds the pointer, and nothing
  // when no view holds it.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(win->GetSurface(), &leave);
  EXPECT_TRUE(log.empty());  // nobody holds the pointer
  a->TrapPointer();
  QApplication::sendEvent(win->GetSurface(), &leave);
  ASSERT_EQ(1u, log.size());
  EXPECT_EQ(a, log[0].first);
  EXPECT_EQ("move", log[0].second.what);
}

// Records the update rectangle and the watched device's clip at the moment Draw runs, so a test
// sees which clip was in force.
class ClipSpy : public CSubview {
 public:
  ClipSpy(CView* enclosure, const CRect& frame, xvt::Device* watched)
      : CSubview(enclosure, frame), watched_(watched) {}
  void Draw(const CRect& update) override {
    updates.push_back(update);
    clips.push_back(watched_->clip());
  }
  std::vector<CRect> updates;
  std::vector<xvt::Rct> clips;

 private:
  xvt::Device* watched_;
};

// Given a device and a clip, DrawClipped clips that device for the draw and passes the view's
// rectangle as the update, and afterwards the printer has no clip. On the window's own device the
// clip is the update rectangle, and the clip set before, (1,2,3,4), is put back.
TEST_F(Views, DrawClippedSetsAndRestoresTheClipOfTheChosenDevice) {
  xvt::RecordingDevice printer({0, 0, 1000, 1000});
  auto* onPrinter = new ClipSpy(win, CRect(0, 0, 50, 50), &printer);
  onPrinter->DrawClipped(CRect(0, 0, 50, 50), &printer, {10, 10, 500, 500});
  ASSERT_EQ(1u, onPrinter->clips.size());
  EXPECT_EQ((xvt::Rct{10, 10, 500, 500}), onPrinter->clips[0]);
  EXPECT_EQ(CRect(0, 0, 50, 50), onPrinter->updates[0]);
  EXPECT_FALSE(printer.hasClip());  // restored

  xvt::Device* screen = win->GetXvtWindow();
  auto* onScreen = new ClipSpy(win, CRect(0, 0, 50, 50), screen);
  screen->setClip({1, 2, 3, 4});
  onScreen->DrawClipped(CRect(20, 20, 40, 40));
  ASSERT_EQ(1u, onScreen->clips.size());
  EXPECT_EQ((xvt::Rct{20, 20, 40, 40}), onScreen->clips[0]);
  EXPECT_EQ((xvt::Rct{1, 2, 3, 4}), screen->clip());
  // Removes the clip the test set, so the window's device is left without one.
  screen->clearClip();
}

// A rubber band as the canvas draws it: an inverted outline on every move.
class Band : public CSubview {
 public:
  using CSubview::CSubview;
  // from_ and to_ both start at the pressed point in window coordinates, and the first outline is
  // drawn.
  void MouseDown(const CPoint& p, int, bool, bool) override {
    from_ = to_ = Abs(p);
    Sketch();
  }
  // Moves are ignored while no outline is shown; otherwise the old outline is drawn again to erase
  // it, and then the new one is drawn.
  void MouseMove(const CPoint& p, int, bool, bool) override {
    if (!down_) return;
    Sketch();  // erase
    to_ = Abs(p);
    Sketch();
  }
  void MouseUp(const CPoint&, int, bool, bool) override {
    // The release erases the outline if one is shown, so nothing is left behind.
    if (down_) Sketch();
  }

 private:
  // Adding the frame's top-left turns a local point into window coordinates; for a band at (0,0)
  // the two are equal.
  CPoint Abs(const CPoint& p) const { return p + GetFrame().TopLeft(); }
  // Each call flips down_, so down_ is true exactly while an outline is on screen; with NOT_XOR
  // drawing, a second identical outline undoes the first.
  void Sketch() {
    down_ = !down_;
    xvt::Device* d = GetXvtWindow();
    xvt::DrawTools t;
    t.mode = xvt::M_NOT_XOR;
    t.pen.color = 0x000000;
    t.pen.style = xvt::LS_DOTTED;
    d->setTools(t);
    // Sorting the corners keeps the rectangle proper when the drag goes up or to the left.
    const int l = int(std::min(from_.X(), to_.X())), r = int(std::max(from_.X(), to_.X()));
    const int tp = int(std::min(from_.Y(), to_.Y())), b = int(std::max(from_.Y(), to_.Y()));
    d->moveTo({l, tp});
    d->lineTo({r, tp});
    d->lineTo({r, b});
    d->lineTo({l, b});
    d->lineTo({l, tp});
    // Copy mode is restored so that later drawing on the device is not inverted.
    d->setDrawMode(xvt::M_COPY);
  }
  CPoint from_, to_;
  bool down_ = false;
};

TEST_F(Views, InvertedSketchLeavesTheWindowAsItWasAfterADrag) {
  // Both probes are filled and drawn at once, so the image under the band has known colors.
  a->fill = 0x3366CC;
  b->fill = 0xC0C0C0;
  win->Invalidate();
  win->UpdateNow();
  new Band(win, CRect(0, 0, 300, 200));  // on top of a and b
  const QImage before = win->GetImage().copy();
  xvttest::press(win, 30, 30);
  xvttest::move(win, 150, 90, Qt::LeftButton);
  EXPECT_NE(before, win->GetImage());  // the band shows
  xvttest::move(win, 200, 60, Qt::LeftButton);
  // Here the outline runs past the window's edge, and erasing it must still restore every pixel.
  xvttest::move(win, 500, 400, Qt::LeftButton);  // beyond the window
  xvttest::release(win, 500, 400);
  EXPECT_EQ(before, win->GetImage());
}

TEST_F(Views, DoubleClickReplacesTheSecondPress) {
  // The double call takes the place of the second down; (130,20) in b is local (10,10).
  xvttest::doubleClick(win, 130, 20);
  ASSERT_EQ(4u, log.size());
  EXPECT_EQ("down", log[0].second.what);
  EXPECT_EQ("up", log[1].second.what);
  EXPECT_EQ((Event{"double", 10, 10, MB_LEFT}), log[2].second);
  EXPECT_EQ("up", log[3].second.what);
}

TEST_F(Views, KeysReachTheKeyboardViewWithViewerCodes) {
  // Keys go to the keyboard view set here, not to the view under the pointer; the logged x holds
  // the viewer code, and control is set exactly when Control was held.
  win->SetKeyboardView(b);
  const auto kShift = Qt::ShiftModifier, kPad = Qt::KeypadModifier, kCtrl = Qt::ControlModifier;
  // A printed character's shift is in the character (US "+" is Shift and
  // "="): the key table sees Shift with the keypad's characters and with
  // "-", "_" and "*" only, which one layout types with Shift and another
  // alone.
  struct Case {
    int qtKey;
    Qt::KeyboardModifiers mods;
    const char* text;
    int code;
    bool shift;
  } cases[] = {
      {Qt::Key_Plus, Qt::NoModifier, "+", 43, false},
      {Qt::Key_Plus, kShift, "+", 43, false},
      {Qt::Key_Plus, kPad, "+", 43, false},
      {Qt::Key_Plus, kShift | kPad, "+", 43, true},
      {Qt::Key_Minus, Qt::NoModifier, "-", 45, false},
      {Qt::Key_Minus, kShift | kPad, "-", 45, true},
      // Shift and the main keys' minus: the key as it came, or the
      // character the layout made of it.
      {Qt::Key_Minus, kShift, "-", 45, true},
      {Qt::Key_Minus, kShift, "_", 95, true},
      {Qt::Key_Underscore, kShift, "_", 95, true},
      // "_" alone (a French keyboard's 8); "*" alone, of Shift and "+" (a
      // German keyboard), on the keypad alone and with Shift.
      {Qt::Key_Underscore, Qt::NoModifier, "_", 95, false},
      {Qt::Key_Asterisk, Qt::NoModifier, "*", 42, false},
      {Qt::Key_Asterisk, kShift, "*", 42, true},
      {Qt::Key_Asterisk, kPad, "*", 42, false},
      {Qt::Key_Asterisk, kShift | kPad, "*", 42, true},
      {Qt::Key_G, kCtrl, "\x07", 7, false},
      {Qt::Key_G, kCtrl | kShift, "\x07", 7, true},
      {Qt::Key_Z, kCtrl, "\x1a", 26, false},
      {Qt::Key_Tab, Qt::NoModifier, "\t", K_TAB, false},
      {Qt::Key_Backtab, kShift, "", K_BTAB, true},
      {Qt::Key_Question, kShift, "?", 63, false},
      {Qt::Key_AsciiTilde, kShift, "~", 126, false},
      {Qt::Key_Delete, Qt::NoModifier, "", K_DEL, false},
      {Qt::Key_Up, Qt::NoModifier, "", 301, false},
      {Qt::Key_Up, kShift, "", 301, true},
      {Qt::Key_Down, Qt::NoModifier, "", 302, false},
      {Qt::Key_Right, Qt::NoModifier, "", 303, false},
      {Qt::Key_Left, Qt::NoModifier, "", 304, false},
      {Qt::Key_PageUp, Qt::NoModifier, "", 305, false},
      {Qt::Key_PageDown, Qt::NoModifier, "", 306, false},
      {Qt::Key_Home, Qt::NoModifier, "", 307, false},
      {Qt::Key_End, Qt::NoModifier, "", 308, false},
      {Qt::Key_F3, Qt::NoModifier, "", 333, false},
      {Qt::Key_F3, kShift, "", 333, true},
  };
  for (const Case& c : cases) {
    log.clear();
    xvttest::key(win, c.qtKey, c.mods, QString::fromLatin1(c.text));
    ASSERT_EQ(1u, log.size()) << c.code;
    EXPECT_EQ(b, log[0].first);
    EXPECT_EQ(c.code, int(log[0].second.x));
    EXPECT_EQ(c.shift, log[0].second.shift) << c.code << " " << c.mods;
    EXPECT_EQ((c.mods & Qt::ControlModifier) != 0, log[0].second.control) << c.code;
  }
  log.clear();
  xvttest::key(win, Qt::Key_Shift, Qt::ShiftModifier);  // a modifier alone is no key
  EXPECT_TRUE(log.empty());
}

TEST_F(Views, DrawingOutsidePaintGoesToTheImageAtOnce) {
  // a's device draws in window coordinates, and the rectangle (30,30,40,40) covers pixels 30 to
  // 39, so (40,40) keeps its old color.
  xvt::Device* d = a->GetXvtWindow();
  ASSERT_NE(nullptr, d);
  xvt::DrawTools t;
  t.pen.color = t.brush.color = 0x00FF00;
  d->setTools(t);
  d->drawRect({30, 30, 40, 40});
  EXPECT_EQ(0x00FF00u, xvttest::pixel(win, 30, 30));
  EXPECT_EQ(0x00FF00u, xvttest::pixel(win, 39, 39));
  EXPECT_NE(0x00FF00u, xvttest::pixel(win, 40, 40));
  // What is shown on the surface is the image.
  const QImage shown = win->GetSurface()->grab().toImage();
  EXPECT_EQ(0x00FF00u, xvttest::pixel(shown, 35, 35));
}

// A paint of the surface by the toolkit is counted: what shows that the
// window reached the screen. A window that is not shown is never painted.
TEST_F(Views, EachPaintOfTheSurfaceIsCounted) {
  xvttest::processEvents();
  EXPECT_GE(win->Paints(), 1u);  // shown once built
  const unsigned before = win->Paints();
  // A direct repaint of the shown surface adds exactly one paint.
  win->GetSurface()->repaint();
  EXPECT_EQ(before + 1, win->Paints());
  // Once the subwindow is hidden, the same repaint and the queued events add no paint.
  win->GetQMdiSubWindow()->hide();
  win->GetSurface()->repaint();
  xvttest::processEvents();
  EXPECT_EQ(before + 1, win->Paints());
}

TEST_F(Views, InvalidatedAreaIsRedrawnLaterOrAtOnce) {
  a->fill = 0x0000FF;
  a->draws.clear();
  b->draws.clear();
  // Invalidate only marks the area, and Draw runs when events are processed, for the views that
  // meet the area. The probe fills its whole frame, but painting is clipped to the area, so
  // (25,25) takes the fill and (60,60) does not.
  a->Invalidate(CRect(20, 20, 30, 30));
  EXPECT_TRUE(a->draws.empty());  // later
  xvttest::processEvents();
  ASSERT_EQ(1u, a->draws.size());
  EXPECT_TRUE(a->draws[0].Intersects(CRect(20, 20, 30, 30)));
  EXPECT_TRUE(b->draws.empty());  // not in the area
  EXPECT_EQ(0x0000FFu, xvttest::pixel(win, 25, 25));
  EXPECT_NE(0x0000FFu, xvttest::pixel(win, 60, 60));  // clipped to the area

  a->fill = 0xFF0000;
  a->Invalidate(CRect(50, 50, 60, 60));
  // UpdateNow draws the pending area at once, without processing events, so the second draw and
  // its fill are there right away.
  a->UpdateNow();
  EXPECT_EQ(2u, a->draws.size());
  EXPECT_EQ(0xFF0000u, xvttest::pixel(win, 55, 55));
}

TEST_F(Views, GluedSubviewFollowsTheWindowAndMovesItsChildren) {
  auto* glued = new Probe(win, win->GetClientRect(), &log);
  // With glue -1 the view follows the client rectangle when the window resizes: widening by 50 and
  // raising the height by 20 gives it the new client rectangle, while its child and the unglued a
  // keep their frames.
  glued->SetGlue(-1);
  auto* child = new Probe(glued, CRect(5, 5, 15, 15), &log);
  const CRect before = win->GetClientRect();
  const CRect frame = win->GetDesktopFrame();
  win->SetDesktopFrame(CRect(frame.Left(), frame.Top(), frame.Right() + 50, frame.Bottom() + 20));
  const CRect after = win->GetClientRect();
  EXPECT_EQ(before.Width() + 50, after.Width());
  EXPECT_EQ(before.Height() + 20, after.Height());
  ASSERT_FALSE(glued->sizes.empty());
  EXPECT_EQ(after, glued->GetFrame());
  EXPECT_EQ(CRect(5, 5, 15, 15), child->GetFrame());  // same top-left: stays
  EXPECT_EQ(CRect(10, 10, 110, 110), a->GetFrame());  // not glued: stays
  // The window's image is resized along with its client area.
  EXPECT_EQ(after.Width(), win->GetImage().width());

  // DoSize shifts the children by the change of top-left, here (10,20) because the glued frame
  // started at the client rectangle's (0,0), so (5,5,15,15) becomes (15,25,25,35); Resize changes
  // only the frame.
  glued->DoSize(CRect(10, 20, 100, 100));  // the resize that moves children
  EXPECT_EQ(CRect(15, 25, 25, 35), child->GetFrame());
  glued->Resize(CRect(0, 0, 100, 100));  // the plain one does not
  EXPECT_EQ(CRect(15, 25, 25, 35), child->GetFrame());
}

TEST_F(Views, CommandsTravelToTheEnclosureWithTheirDatum) {
  auto* inner = new Probe(a, CRect(20, 20, 30, 30), &log);
  int value = 42;
  // The base DoCommand forwards the command and its datum to the enclosure a; a pointer datum
  // stays a pointer, and a long datum reads back as a long with AsPointer null.
  inner->CSubview::DoCommand(25004, &value);
  EXPECT_EQ(25004, a->lastCommand);
  ASSERT_TRUE(a->lastData.IsPointer());
  EXPECT_EQ(42, *a->lastData.AsIntPointer());
  inner->CSubview::DoCommand(25013, 170);
  EXPECT_EQ(25013, a->lastCommand);
  EXPECT_FALSE(a->lastData.IsPointer());
  EXPECT_EQ(170, a->lastData.AsLong());
  EXPECT_EQ(nullptr, a->lastData.AsPointer());
  // A nested view still reports the fixture's document and window.
  EXPECT_EQ(doc, inner->GetDocument());
  EXPECT_EQ(win, inner->GetCWindow());
}

class Closer : public CSubview {
 public:
  // Closes its window from inside MouseDown, then records whether the window still holds its three
  // subviews, a, b and this one.
  Closer(CView* enclosure, const CRect& frame, bool* done) : CSubview(enclosure, frame), done_(done) {}
  void MouseDown(const CPoint&, int, bool, bool) override {
    GetCWindow()->Close();
    *done_ = GetCWindow()->GetSubviews().size() == 3;  // still whole while the handler runs
  }

 private:
  bool* done_;
};

TEST_F(Views, AWindowClosedFromItsOwnHandlerGoesAfterTheHandler) {
  bool done = false;
  new Closer(win, CRect(300, 10, 350, 60), &done);
  xvttest::press(win, 310, 20);
  EXPECT_TRUE(done);
  // The close takes the window out of its document by the time the press returns.
  EXPECT_TRUE(doc->GetWindows().empty());
  xvttest::processEvents();
  EXPECT_EQ(1u, app->GetDocuments().size());  // the document went with its last window
}

TEST_F(Views, TimersReachTheirView) {
  // StartTimer returns a positive id; the loop waits up to five seconds for two ticks, so a slow
  // machine does not fail the test.
  const long id = a->StartTimer(1);
  ASSERT_GT(id, 0);
  QElapsedTimer clock;
  clock.start();
  while (a->timers < 2 && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  EXPECT_GE(a->timers, 2);
  // After StopTimer, no tick may arrive during the next 20 ms of event processing.
  a->StopTimer(id);
  const int seen = a->timers;
  clock.restart();
  while (clock.elapsed() < 20) QCoreApplication::processEvents();
  EXPECT_EQ(seen, a->timers);
}

// ---------------------------------------------------------------- scroll bars

class ScrollBars : public Views {
 protected:
  // Both bars sit inside a, run from 0 to 100 with a line step of 1 and a page step of 10, and
  // start at 50; the log is cleared so only events caused by a test count.
  void SetUp() override {
    Views::SetUp();
    h = new NScrollBar(a, CRect(10, 94, 94, 110), NScrollBar::HORIZONTAL);
    v = new NScrollBar(a, CRect(94, 10, 110, 94), NScrollBar::VERTICAL);
    for (NScrollBar* s : {h, v}) {
      s->SetRange(0, 100);
      s->SetLineStep(1);
      s->SetPageStep(10);
      s->SetPosition(50);
    }
    log.clear();
  }
  NScrollBar* h = nullptr;
  NScrollBar* v = nullptr;
};

// Each action sends a one event carrying its kind and the new position. A move to either end comes
// as a thumb release, and a step past an end stays at 100 or 0. After that single move, the Qt
// widget's value must equal the position.
TEST_F(ScrollBars, EachActionGivesOneEventOfItsKind) {
  using A = QAbstractSlider;
  struct Case { A::SliderAction action; int kind; float pos; } cases[] = {
      {A::SliderSingleStepAdd, SC_LINE_FORWARD, 51}, {A::SliderSingleStepSub, SC_LINE_BACK, 50},
      {A::SliderPageStepAdd, SC_PAGE_FORWARD, 60},   {A::SliderPageStepSub, SC_PAGE_BACK, 50},
      {A::SliderToMaximum, SC_THUMB_RELEASED, 100},   {A::SliderPageStepAdd, SC_PAGE_FORWARD, 100},
      {A::SliderToMinimum, SC_THUMB_RELEASED, 0},     {A::SliderSingleStepSub, SC_LINE_BACK, 0},
  };
  for (NScrollBar* s : {h, v}) {
    s->SetPosition(50);
    for (const Case& c : cases) {
      log.clear();
      xvttest::scrollAction(s, c.action);
      ASSERT_EQ(1u, log.size()) << c.action;
      EXPECT_EQ(a, log[0].first);
      EXPECT_EQ((Event{s == h ? "h" : "v", float(c.kind), c.pos}), log[0].second);
      EXPECT_EQ(c.pos, s->GetPosition());
      EXPECT_EQ(int(c.pos), s->GetQScrollBar()->value()) << "moved once, to our position";
    }
  }
}

TEST_F(ScrollBars, ClicksOnTheWidgetGiveOneEventEach) {
  QScrollBar* q = h->GetQScrollBar();
  const int w = q->width(), mid = q->height() / 2;
  // Each click moves one line, 50 to 51 and back to 50, and the widget ends at 50 too.
  xvttest::clickScrollBar(h, w - 3, mid);  // the forward arrow
  ASSERT_EQ(1u, log.size());
  EXPECT_EQ((Event{"h", SC_LINE_FORWARD, 51}), log[0].second);
  xvttest::clickScrollBar(h, 2, mid);  // the back arrow
  ASSERT_EQ(2u, log.size());
  EXPECT_EQ((Event{"h", SC_LINE_BACK, 50}), log[1].second);
  xvttest::processEvents();  // no repeat after the release
  EXPECT_EQ(2u, log.size());
  EXPECT_EQ(50, q->value());
}

TEST_F(ScrollBars, DraggingTheThumbGivesDraggedThenReleased) {
  // A drag that is not released gives only dragged events; the released one adds a thumb release
  // at the last position, 75.
  xvttest::dragThumb(h, 70, false);
  xvttest::dragThumb(h, 75, true);
  ASSERT_EQ(3u, log.size());
  EXPECT_EQ((Event{"h", SC_THUMB_DRAGGED, 70}), log[0].second);
  EXPECT_EQ((Event{"h", SC_THUMB_DRAGGED, 75}), log[1].second);
  EXPECT_EQ((Event{"h", SC_THUMB_RELEASED, 75}), log[2].second);
  EXPECT_EQ(75, h->GetPosition());
}

TEST_F(ScrollBars, HandlerMaySetThePositionItself) {
  struct Owner : CSubview {
    using CSubview::CSubview;
    NScrollBar* bar = nullptr;
    // Setting the position inside the scroll handler wins over the page step, so both the position
    // and the widget read 20 instead of 60.
    void HScroll(int, float) override { bar->SetPosition(20); }
  };
  auto* owner = new Owner(win, CRect(250, 10, 350, 110));
  owner->bar = new NScrollBar(owner, CRect(250, 94, 350, 110), NScrollBar::HORIZONTAL);
  owner->bar->SetRange(0, 100);
  owner->bar->SetPosition(50);
  xvttest::scrollAction(owner->bar, QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(20, owner->bar->GetPosition());
  EXPECT_EQ(20, owner->bar->GetQScrollBar()->value());
}

TEST_F(ScrollBars, ProgrammaticChangesSendNothingAndKeepAPositionBeyondTheMaximum) {
  // Setting range, position and steps from code sends no event; a position of 6 above the maximum
  // of 5 is kept as the position, while the widget shows 5.
  h->SetRange(0, 5);
  h->SetPosition(6);
  h->SetLineStep(2);
  h->SetPageStep(3);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(6, h->GetPosition());
  EXPECT_EQ(5, h->GetMaximum());
  EXPECT_EQ(5, h->GetQScrollBar()->value());
  h->SetPosition(2.5f);  // shown rounded half up
  EXPECT_EQ(3, h->GetQScrollBar()->value());
}

// The wheel over a view turns its scroll bar as a turn over the bar itself
// does: Qt's lines a notch, one move to the new position; Shift or a
// sideways wheel turns the horizontal bar; a view without bars passes the
// wheel to its enclosure's; a hidden bar turns nothing.
TEST_F(ScrollBars, TheWheelTurnsTheScrollBarOfTheViewUnderThePointer) {
  // One notch is 120 units; -120 in y turns down and adds Qt's wheel lines to the position, and
  // +120 takes them back off.
  const float lines = static_cast<float>(QApplication::wheelScrollLines());
  auto* inner = new Probe(a, CRect(20, 20, 60, 60), &log);
  struct Case {
    const char* name;
    QPoint at;
    QPoint turn;
    Qt::KeyboardModifiers mods;
    const char* bar;  // "" for none
    float pos;
  } cases[] = {
      {"down", {40, 70}, {0, -120}, Qt::NoModifier, "v", 50 + lines},
      {"up", {40, 70}, {0, 120}, Qt::NoModifier, "v", 50},
      {"over the bar itself", {100, 50}, {0, -120}, Qt::NoModifier, "v", 50 + lines},
      {"inside an inner view", {30, 30}, {0, 120}, Qt::NoModifier, "v", 50},
      {"shift: right", {40, 70}, {0, -120}, Qt::ShiftModifier, "h", 50 + lines},
      {"shift: left", {40, 70}, {0, 120}, Qt::ShiftModifier, "h", 50},
      {"sideways", {40, 70}, {-120, 0}, Qt::NoModifier, "h", 50 + lines},
      {"no bars", {150, 50}, {0, -120}, Qt::NoModifier, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    xvttest::wheel(win, c.at.x(), c.at.y(), c.turn, c.mods);
    // An empty bar name marks a case that must log nothing: (150,50) lies in b, which has no bars.
    if (*c.bar == '\0') {
      EXPECT_TRUE(log.empty());
      continue;
    }
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ(a, log[0].first);
    EXPECT_EQ((Event{c.bar, SC_THUMB_RELEASED, c.pos}), log[0].second);
    // Each turn is logged as a thumb release at the new position, and the widget shows that
    // position.
    NScrollBar* s = *c.bar == 'v' ? v : h;
    EXPECT_EQ(c.pos, s->GetPosition());
    EXPECT_EQ(int(c.pos), s->GetQScrollBar()->value());
  }
  delete inner;
  // With v hidden, a plain turn over a sends nothing and leaves v at 50, even though h is still
  // shown.
  v->Hide();
  log.clear();
  xvttest::wheel(win, 40, 70, {0, -120});
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(50, v->GetPosition());
}

TEST_F(ScrollBars, ShowHideAndPlacement) {
  EXPECT_TRUE(h->IsShown());
  EXPECT_TRUE(h->GetQScrollBar()->isVisible());
  // The widget's geometry comes from the frame in window coordinates: (10,94,94,110) gives x 10, y
  // 94, width 84, height 16.
  EXPECT_EQ(QRect(10, 94, 84, 16), h->GetQScrollBar()->geometry());
  h->Hide();
  EXPECT_FALSE(h->IsShown());
  EXPECT_FALSE(h->GetQScrollBar()->isVisible());
  a->Hide();
  // Show only marks the bar as shown; its widget stays hidden until every enclosure is shown
  // again, even two levels up, as holder shows.
  h->Show();
  EXPECT_FALSE(h->GetQScrollBar()->isVisible());  // its enclosure is hidden
  a->Show();
  EXPECT_TRUE(h->GetQScrollBar()->isVisible());
  auto* holder = new Probe(win, CRect(200, 150, 300, 250), &log);  // a bar two levels down
  auto* pane = new Probe(holder, CRect(200, 150, 300, 250), &log);
  auto* deep = new NScrollBar(pane, CRect(200, 234, 300, 250), NScrollBar::HORIZONTAL);
  EXPECT_TRUE(deep->GetQScrollBar()->isVisible());
  holder->Hide();
  EXPECT_FALSE(deep->GetQScrollBar()->isVisible());
  holder->Show();
  EXPECT_TRUE(deep->GetQScrollBar()->isVisible());
  a->DoSize(CRect(20, 10, 120, 110));  // moves its bars along
  // a's left moved from 10 to 20, so h's widget x moves from 10 to 20 and its size stays the same.
  EXPECT_EQ(QRect(20, 94, 84, 16), h->GetQScrollBar()->geometry());
}

}  // namespace
