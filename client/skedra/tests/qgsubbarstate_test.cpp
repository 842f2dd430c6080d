// The chart window's control bar over the demo chart opened for editing: a
// button the planner may press draws its caption in its own colour, one he
// may not in grey; the buttons follow the menu items they mirror.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/window.h"
#include "hvlib.h"
#include "qgapp.h"
#include "qgappdoc.h"
#include "qggntdrw.h"
#include "qglibdll.h"
#include "qglibtest.h"
#include "qgprogtest.h"
#include "qglibutl.h"
#include "qgsub.h"
#include "qgsubbar.h"
#include "win/winshim.h"
#include "xvt/recorder.h"
#include "xvttest/xvttest.h"

namespace fs = std::filesystem;

namespace {

using qglibtest::Reports;

int ConfirmBox(const char*, const char*, unsigned) { return IDOK; }

class EditableBar : public qgprogtest::Program {
 protected:
  EditableBar() : Program("ctrlbar", ConfirmBox) {}
  void SetUp() override {
    Program::SetUp();
    fs::current_path(folder);
    const std::string db = (folder / "demo.db").string();
    fs::copy_file(SKEDRA_DEMO_DB, db, fs::copy_options::overwrite_existing);
    fs::permissions(db, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
    std::ofstream(folder / "script") << "GetZelvoInfo 1|" << db << "|planner||planner\n"
                                     << "GanttAccess 2\nGetLanguageList English|ENU\n";
    doc = Start({"/Open:demo.gna"});
    ASSERT_NE(doc, nullptr);
    ctl = doc->GetController();
    ASSERT_NE(ctl, nullptr);
    bar = ctl->GetCtrlBar();
  }

  // The caption colour each button's text is drawn in, by caption.
  std::map<std::string, uint32_t> Captions() {
    CWindow* window = doc->GetChartWindow();
    xvt::RecordingDevice rec(window->GetClientRect().ToXvt());
    QGSSetDrawWindow(&rec);
    bar->Draw(bar->GetFrame());
    QGSSetDrawWindow(nullptr);
    std::map<std::string, uint32_t> colours;
    for (const xvt::DrawCall& c : rec.calls)
      if (c.kind == xvt::DrawCall::TEXT) colours[c.text] = c.tools.fore;
    return colours;
  }

  QGSDocument* doc = nullptr;
  QGSGanttSubview* ctl = nullptr;
  QGSCtrlBar* bar = nullptr;
};

// What the planner sees: a collapsed group's title in white, pressable
// buttons in their black caption colour and the others in grey. A double
// click on the Edit title opens its group.
TEST_F(EditableBar, CaptionsShowWhichButtonsArePressable) {
  ASSERT_EQ(ctl->GetEditAllowed(), 1);
  CWindow* window = doc->GetChartWindow();
  window->SetDesktopFrame(CRect(0, 0, 1000, 600));  // the whole Edit group fits
  xvttest::processEvents();
  window->FlushInvalid();
  // Pixels of a button's caption: inside its box, within its border rings.
  struct Ink {
    int dark = 0, grey = 0, white = 0;
  };
  auto ink = [&](int command) {
    Ink counted;
    const CRect box = bar->GetCtrlRect(bar->FndCtrl(command));
    EXPECT_GT(box.Width(), 0) << command;
    EXPECT_LE(box.Right(), window->GetImage().width()) << command;
    const int inset = bar->GetCtrl(bar->FndCtrl(command))->kind == 0 ? 1 : 3;
    for (int y = static_cast<int>(box.Top()) + inset; y < static_cast<int>(box.Bottom()) - inset; ++y)
      for (int x = static_cast<int>(box.Left()) + inset; x < static_cast<int>(box.Right()) - inset;
           ++x) {
        const uint32_t p = xvttest::pixel(window, x, y);
        const int r = static_cast<int>(p >> 16), g = static_cast<int>((p >> 8) & 0xFF),
                  b = static_cast<int>(p & 0xFF);
        if (r < 0x50 && g < 0x50 && b < 0x50) ++counted.dark;
        if (p == 0x808080) ++counted.grey;
        if (p == 0xFFFFFF) ++counted.white;
      }
    return counted;
  };
  const Ink collapsed = ink(10000);
  EXPECT_GT(collapsed.white, 0);
  EXPECT_EQ(collapsed.dark, 0);

  const CRect title = bar->GetCtrlRect(bar->FndCtrl(10000));
  xvttest::doubleClick(window, static_cast<int>(title.Left() + title.Width() / 2),
                       static_cast<int>(title.Top() + title.Height() / 2));
  xvttest::processEvents();
  window->FlushInvalid();
  ASSERT_EQ(bar->GetFull(10000), 1);
  struct Case {
    int command;
    bool pressable;
  };
  // Editing is allowed but off: On, Time Fence and Find may be pressed;
  // Undo, Sequence, Move and Save not; Go to needs a selected block.
  const Case cases[] = {{10000, true}, {10100, true},  {10300, true},  {10600, true},
                        {10200, false}, {10400, false}, {10500, false}, {10900, false},
                        {10700, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(bar->GetCtrl(bar->FndCtrl(c.command))->enabled, c.pressable ? 1 : 0);
    const Ink seen = ink(c.command);
    if (c.pressable) {
      EXPECT_GT(seen.dark, 0);
    } else {
      EXPECT_EQ(seen.dark, 0);
      EXPECT_GT(seen.grey, 0);
    }
  }
  EXPECT_TRUE(Reports().empty()) << Reports().front();
}

}  // namespace
