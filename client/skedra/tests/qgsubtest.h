// Shared by the tests of the panes around the canvas: an offscreen chart
// window with a stand-in controller that records the commands and menu
// commands its panes send, and the recording of a pane's drawing.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/application.h"
#include "framework/window.h"
#include "hvlib.h"
#include "qggntdrw.h"
#include "qglibtest.h"
#include "qgsub.h"
#include "qgsubscl.h"
#include "qgwintest.h"
#include "xvt/recorder.h"
#include "xvttest/xvttest.h"

namespace qgsubtest {

using qglibtest::RecordReport;
using qglibtest::Reports;

// The chart window as its panes see it.
class FakeController : public QGSGanttPaneHost, public QGSScaleOwner {
 public:
  // Only the pane host gets the enclosure and frame; the scale owner side is built with its
  // defaults.
  FakeController(CView* enclosure, const CRect& frame) : QGSGanttPaneHost(enclosure, frame) {}

  // The host's queries answer fixed values, apart from the grid and calendar modes, which come
  // from the fields that a test sets before its pane draws.
  QGSGanttData* GetGanttData() const override { return nullptr; }
  int GetEditMode() const override { return 0; }
  int GetBorderStyle() const override { return 0; }
  int GetFocusMode() const override { return 0; }
  int GetGridMode() const override { return grid; }
  int GetCalendarMode() const override { return calendar; }
  int GetSnapMode() const override { return 0; }
  int GetMoveBlockMode() const override { return 0; }
  int GetTimeFenceShown() const override { return 0; }
  bool MoveBlockCheckConstraints(int, int32_t*) override { return true; }
  bool IsDuplicated(int) override { return false; }
  int MoveBlock(int, int32_t, int, int) override { return 0; }
  void UpdateProbe(int32_t) override {}
  void UpdateDate(int32_t) override {}
  void UpdateDuration_2(int32_t) override {}

  // Each command is recorded with the int its data points to, or -999 when the data carries no int
  // pointer.
  void DoCommand(long command, CommandData d) override {
    commands.push_back({command, d.AsIntPointer() != nullptr ? *d.AsIntPointer() : -999});
  }
  // The command is recorded and 1 is returned whatever the two flags are.
  int MyDoMenuCommand(long command, bool, bool) override {
    menuCommands.push_back(command);
    return 1;
  }

  int grid = 0, calendar = 0;
  std::vector<std::pair<long, int>> commands;
  std::vector<long> menuCommands;
};

class PaneTest : public qgwintest::WindowTest {
 protected:
  // Checks start in UTC before the window opens, and pending events run so that the client
  // rectangle is settled before the controller is built over it.
  void SetUp() override {
    qglibtest::StartChecks("UTC");
    OpenWindow(700, 600);
    xvttest::processEvents();
    controller = new FakeController(win, win->GetClientRect());
  }
  // The window closes first, then hvsetfat is given nullptr.
  void TearDown() override {
    CloseWindow();
    hvsetfat(nullptr);
  }

  // Keeps the text of each TEXT call in drawn order and skips every other kind of call.
  static std::vector<std::string> Texts(const std::vector<xvt::DrawCall>& calls) {
    std::vector<std::string> texts;
    for (const auto& c : calls)
      if (c.kind == xvt::DrawCall::TEXT) texts.push_back(c.text);
    return texts;
  }

  // The moment of a UTC time.
  static int32_t Moment(int year, int month, int day, int hour = 0, int minute = 0) {
    // For example, Moment(2024, 3, 20, 8) fills tm_year 124, tm_mon 2, tm_mday 20 and tm_hour 8.
    struct tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    // A value of -1 leaves daylight saving to the conversion rather than forcing it on or off.
    t.tm_isdst = -1;
    return hvtmmmt(&t);
  }

  FakeController* controller = nullptr;
};

}  // namespace qgsubtest
