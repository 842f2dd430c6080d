// After a modal box the chart windows draw themselves whole: a box runs an
// event loop of its own, so a window may have been drawn half way through
// the command that raised it. Each case leaves the demo chart's window with
// a stale picture, raises a box the way a planner does, and checks that the
// window shows afterwards what a whole redraw shows.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "framework/window.h"
#include "hvlib.h"
#include "qgapp.h"
#include "qgappdoc.h"
#include "qglibdll.h"
#include "qglibtest.h"
#include "qgprogtest.h"
#include "qglibutl.h"
#include "win/winshim.h"
#include "xvt/qtdevice.h"
#include "xvt/xvt.h"
#include "xvttest/xvttest.h"

namespace fs = std::filesystem;

namespace {

using qglibtest::Reports;

int g_boxes = 0;
// Every box of the viewer's own (a failed log-on among them) is confirmed.
int ConfirmBox(const char*, const char*, unsigned) {
  ++g_boxes;
  return IDOK;
}

struct BoxCase {
  const char* name;
  const char* script;  // lines after the login; "@" stands for the charts folder
  long command;        // the menu command that raises the box
  const char* logged;  // a piece of the companion library's log, "" for none
  int ownBoxes;        // boxes of the viewer's own the command shows at least
};

void PrintTo(const BoxCase& c, std::ostream* out) { *out << c.name; }

class AfterABox : public qgprogtest::Program, public ::testing::WithParamInterface<BoxCase> {
 protected:
  AfterABox() : Program("afterbox", ConfirmBox) {}
  void SetUp() override {
    Program::SetUp();
    g_boxes = 0;
  }

  std::string Log() const {
    std::ifstream in(folder / "log");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Pixels of the window that are not white.
  static int Drawn(const QImage& image) {
    int drawn = 0;
    for (int y = 0; y < image.height(); y += 2)
      for (int x = 0; x < image.width(); x += 2)
        if (xvttest::pixel(image, x, y) != 0xFFFFFF) ++drawn;
    return drawn;
  }

};

TEST_P(AfterABox, TheChartWindowIsDrawnWhole) {
  const BoxCase& c = GetParam();
  std::ofstream(folder / "charts" / "broken.gna") << "not a chart\n";
  std::string script = c.script;
  for (size_t at = script.find('@'); at != std::string::npos; at = script.find('@'))
    script.replace(at, 1, (folder / "charts").string());
  // A database without the suite's tables: opening a chart window shows
  // the program's own database box.
  std::ofstream(folder / "empty.db").close();
  std::ofstream(folder / "script") << "GetZelvoInfo 1|" << (folder / "empty.db").string()
                                   << "|planner|secret|planner\nGanttAccess 2\n"
                                      "GetLanguageList English|ENU\n"
                                   << script;
  QGSDocument* demo = Start({"/Open:demo.gna"});
  ASSERT_NE(demo, nullptr);
  CWindow* window = demo->GetChartWindow();
  ASSERT_NE(window, nullptr);
  window->FlushInvalid();
  xvttest::processEvents();

  // A stale picture: the window's surface painted white behind the
  // program's back, as a drawing interrupted by a box leaves it. Nothing
  // redraws it by itself.
  xvt::Device* device = window->GetDevice();
  const xvt::DrawTools saved = device->tools();
  xvt::DrawTools white;
  white.pen.color = 0xFFFFFF;
  white.brush.color = 0xFFFFFF;
  device->setTools(white);
  device->clearClip();
  device->drawRect(device->clientRect());
  device->setTools(saved);
  xvttest::processEvents();
  ASSERT_EQ(Drawn(window->GetImage()), 0);

  const int boxesBefore = g_boxes;
  ASSERT_TRUE(xvttest::chooseMenu(app.get(), c.command));
  xvttest::processEvents();
  xvttest::processEvents();
  if (c.logged[0] != '\0') {
    EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
  }
  EXPECT_GE(g_boxes - boxesBefore, c.ownBoxes);

  // The window shows what a whole redraw shows, the chart among it.
  const QImage shown = window->GetImage().copy();
  EXPECT_GT(Drawn(shown), 1000);
  window->Invalidate();
  window->FlushInvalid();
  EXPECT_TRUE(shown == window->GetImage());
  EXPECT_TRUE(Reports().empty()) << Reports().front();
}

INSTANTIATE_TEST_SUITE_P(
    Table, AfterABox,
    ::testing::Values(
        // The companion library's box: a file that is no chart.
        BoxCase{"CompanionErrorBox", "AskFile 1|@/broken.gna\nHMessageBox OK\n", QGS_CMD_OPEN,
                "HMessageBox(0, \"", 0},
        // The viewer's own box: the second window cannot read the database.
        BoxCase{"OwnDatabaseBox", "AskFile 1|@/demo.gna\n", QGS_CMD_OPEN, "", 1}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

}  // namespace
