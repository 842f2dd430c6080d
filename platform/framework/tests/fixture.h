// A started application with one document and one window, offscreen.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/application.h"
#include "framework/window.h"
#include "xvttest/xvttest.h"

// Records what reaches a view.
struct Event {
  // what names the handler that ran; key events keep the key code in x, and scroll events keep the
  // scroll kind in x and the position in y.
  std::string what;
  float x = 0, y = 0;
  int button = 0;
  bool shift = false, control = false;
  // The defaulted comparison checks every field, so an expected Event must give the button and
  // modifiers as well as the position.
  friend bool operator==(const Event&, const Event&) = default;
};

inline std::ostream& operator<<(std::ostream& o, const Event& e) {
  return o << e.what << "(" << e.x << "," << e.y << " b" << e.button << (e.shift ? " S" : "")
           << (e.control ? " C" : "") << ")";
}

// A subview that appends each mouse, key and scroll call to a shared log, paired with itself, so a
// test can tell which view got an event and in what order; draw and size rectangles, timer ticks
// and the last command stay on the probe.
class Probe : public CSubview {
 public:
  Probe(CView* enclosure, const CRect& frame, std::vector<std::pair<Probe*, Event>>* log)
      : CSubview(enclosure, frame), log_(log) {}
  void MouseDown(const CPoint& p, int b, bool s, bool c) override { Log("down", p, b, s, c); }
  void MouseUp(const CPoint& p, int b, bool s, bool c) override { Log("up", p, b, s, c); }
  void MouseMove(const CPoint& p, int b, bool s, bool c) override { Log("move", p, b, s, c); }
  void MouseDouble(const CPoint& p, int b, bool s, bool c) override { Log("double", p, b, s, c); }
  void DoKey(int key, bool s, bool c) override { log_->push_back({this, {"key", float(key), 0, 0, s, c}}); }
  void HScroll(int kind, float pos) override { log_->push_back({this, {"h", float(kind), pos}}); }
  void VScroll(int kind, float pos) override { log_->push_back({this, {"v", float(kind), pos}}); }
  void DoTimer(long) override { ++timers; }
  void DoCommand(long command, CommandData data) override {
    lastCommand = command;
    lastData = data;
  }
  // When fill is set, the whole frame is painted in that color first so that pixel checks show
  // which views redrew; the base Draw still runs afterwards.
  void Draw(const CRect& update) override {
    draws.push_back(update);
    if (fill) {
      xvt::Device* d = GetXvtWindow();
      xvt::DrawTools t;
      t.pen.color = t.brush.color = *fill;
      d->setTools(t);
      d->drawRect(GetFrame().ToXvt());
    }
    CSubview::Draw(update);
  }
  // The frame is recorded and then passed to the base, so the base's resizing still happens.
  void Size(const CRect& f) override {
    sizes.push_back(f);
    CSubview::Size(f);
  }

  std::vector<CRect> draws, sizes;
  std::optional<xvt::Color> fill;
  long lastCommand = 0;
  CommandData lastData;
  int timers = 0;

 private:
  void Log(const char* what, const CPoint& p, int b, bool s, bool c) {
    log_->push_back({this, {what, p.X(), p.Y(), b, s, c}});
  }
  // Not owned; the log, normally the fixture's, must outlive the probe.
  std::vector<std::pair<Probe*, Event>>* log_;
};

class AppFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    xvttest::ensureApplication();
    app = std::make_unique<CApplication>();
    int argc = 1;
    char arg0[] = "test";
    char* argv[] = {arg0, nullptr};
    app->StartFramework(argc, argv, "task");
  }
  // FinishFramework runs before the application is destroyed, and events that are still queued are
  // processed after that.
  void TearDown() override {
    app->FinishFramework();
    app.reset();
    xvttest::processEvents();
  }
  std::unique_ptr<CApplication> app;
};

class WindowFixture : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    // The fixture keeps doc and win as raw pointers and never deletes them itself.
    doc = new CDocument(app.get(), app->NextDocumentNumber());
    win = new CWindow(doc, CRect(10, 10, 410, 330), "chart");
    xvttest::processEvents();
  }
  CDocument* doc = nullptr;
  CWindow* win = nullptr;
  // Shared by every probe of a test, in the order the events arrived.
  std::vector<std::pair<Probe*, Event>> log;
};
