// Printing the chart: the page layout, the footer, the redirected drawing
// and the print command of a chart window, to PDF files checked with the
// poppler tools.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <QMdiSubWindow>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/window.h"
#include "hvlib.h"
#include "qgapp.h"
#include "qgappdoc.h"
#include "qgdta.h"
#include "qggntdrw.h"
#include "qggntfct.h"
#include "qggph.h"
#include "qglibdll.h"
#include "qglibtest.h"
#include "qgprogtest.h"
#include "qglibutl.h"
#include "qgsub.h"
#include "qgsubbar.h"
#include "qgsubgrd.h"
#include "qgsubscl.h"
#include "qgsubsta.h"
#include "win/winshim.h"
#include "xvt/qtdevice.h"
#include "xvt/recorder.h"
#include "xvttest/xvttest.h"

namespace fs = std::filesystem;

namespace {

const std::string kDemoFooter = "demo.gna : Manufacturing Order Steps / Resources (Scheduled)";

// ---- Page layout ----

struct LayoutCase {
  const char* name;
  xvt::Rct page, window;
  float xScale, yScale;
  int footerLeft, footerTop, footerRight, footerBottom;
};

TEST(PrintLayout, FourOrientationsTable) {
  const LayoutCase cases[] = {
      // Portrait paper, tall window: the page less 225 units, footer below.
      {"portrait tall", {0, 0, 600, 1000}, {0, 0, 300, 400}, 2.0f, 775.0f / 400, 0, 400, 300, 425},
      // Portrait paper, wide window: the upper half, footer just below.
      {"portrait wide", {0, 0, 600, 1000}, {0, 0, 400, 200}, 1.5f, 2.5f, 0, 200, 400, 225},
      // Landscape paper, tall window: the left half; the footer in the right
      // half, at the bottom of the image and inside the page.
      {"landscape tall", {0, 0, 1000, 600}, {0, 0, 200, 400}, 2.5f, 1.5f, 200, 375, 400, 399},
      // Landscape paper, wide window: the page less 225 units.
      {"landscape wide", {0, 0, 1000, 600}, {0, 0, 400, 300}, 2.5f, 1.25f, 0, 300, 400, 325},
      // Square paper counts as landscape, a square window as wide.
      {"square on square", {0, 0, 800, 800}, {0, 0, 200, 200}, 4.0f, 2.875f, 0, 200, 200, 225},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    QGSPrintLayout layout;
    ASSERT_EQ(QGSComputePrintLayout(c.page, c.window, &layout), QGS_PRINT_DONE);
    EXPECT_FLOAT_EQ(layout.xScale, c.xScale);
    EXPECT_FLOAT_EQ(layout.yScale, c.yScale);
    EXPECT_EQ(layout.footerLeft, c.footerLeft);
    EXPECT_EQ(layout.footerTop, c.footerTop);
    EXPECT_EQ(layout.footerRight, c.footerRight);
    EXPECT_EQ(layout.footerBottom, c.footerBottom);
    // The image and its footer stay on the page.
    EXPECT_LE(static_cast<int>(c.window.right * layout.xScale), c.page.right);
    EXPECT_LE(static_cast<int>(layout.footerRight * layout.xScale), c.page.right);
    EXPECT_LE(static_cast<int>(layout.footerBottom * layout.yScale), c.page.bottom);
  }
}

TEST(PrintLayout, NoRoomPrintsNothing) {
  const struct {
    const char* name;
    xvt::Rct page, window;
    int failure;
  } cases[] = {
      {"window without width", {0, 0, 600, 1000}, {0, 0, 0, 400}, QGS_PRINT_NO_WINDOW},
      {"window without height", {0, 0, 600, 1000}, {0, 0, 300, 0}, QGS_PRINT_NO_WINDOW},
      {"window turned inside out", {0, 0, 600, 1000}, {0, 0, -5, 400}, QGS_PRINT_NO_WINDOW},
      {"portrait page under the footer room", {0, 0, 200, 225}, {0, 0, 100, 300},
       QGS_PRINT_NO_PAGE},
      {"landscape page under the footer room", {0, 0, 300, 200}, {0, 0, 300, 100},
       QGS_PRINT_NO_PAGE},
      {"page without size", {0, 0, 0, 0}, {0, 0, 300, 400}, QGS_PRINT_NO_PAGE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QGSPrintLayout layout;
    layout.xScale = 7.0f;
    EXPECT_EQ(QGSComputePrintLayout(c.page, c.window, &layout), c.failure);
    EXPECT_EQ(layout.xScale, 7.0f);  // left alone
  }
}

// Outside a print call the page routine has nothing to print and leaves the
// primitives alone.
TEST(PrintLayout, PageRoutineOutsideAPrintCallPrintsNothing) {
  xvt::PrintRecord record;
  record.outputFile = "/nonexistent-dir/page.pdf";
  EXPECT_EQ(QGSDocument::PrintPage(nullptr), 0);
  EXPECT_EQ(QGSDocument::PrintPage(&record), 0);
  record.paper = "Napkin";
  EXPECT_EQ(QGSDocument::PrintPage(&record), 0);
  EXPECT_EQ(QGSGetLastPrintFailure(), QGS_PRINT_NO_OUTPUT);
  EXPECT_EQ(QGSGetDrawWindow(), nullptr);
  EXPECT_EQ(QGSGetPrintGanttData(), nullptr);
  EXPECT_EQ(QGSGetPrintController(), nullptr);
}

// ---- Redirected drawing ----

TEST(PrintDrawing, ClipOfTheGivenWindowFollowsScaled) {
  qglibtest::StartChecks("UTC");
  xvt::RecordingDevice screen({0, 0, 400, 300});
  xvt::RecordingDevice printer({0, 0, 1200, 900});
  QGSSetDrawWindow(&printer);
  QGSSetDrawScale(3.0f, 2.5f);
  screen.setClip({10, 20, 50, 60});
  QGSDrawBlock(&screen, 0, 0, 100, 100, 0x123456, 0, 0);
  screen.setClip({50, 20, 90, 60});  // the next pane
  QGSDrawLine(&screen, 0, 30, 200, 30, 0x654321, 0, 1, 0, 0);
  // A pane reaching beyond the window's right edge, which the screen cuts
  // off: the paper too.
  screen.setClip({350, 20, 450, 60});
  QGSDrawBlock(&screen, 0, 0, 1000, 100, 0x123456, 0, 0);
  QGSSetDrawWindow(nullptr);
  QGSSetDrawScale(1.0f, 1.0f);
  ASSERT_EQ(printer.calls.size(), 3u);
  EXPECT_TRUE(screen.calls.empty());
  EXPECT_EQ(printer.calls[0].clip, (xvt::Rct{30, 50, 150, 150}));
  EXPECT_EQ(printer.calls[0].rect, (xvt::Rct{0, 0, 301, 251}));
  // The two panes meet on paper without overlapping.
  EXPECT_EQ(printer.calls[1].clip, (xvt::Rct{150, 50, 270, 150}));
  EXPECT_EQ(printer.calls[2].clip, (xvt::Rct{1050, 50, 1200, 150}));
  // Back on the screen: unscaled, into the window given.
  QGSDrawBlock(&screen, 1, 1, 1, 1, 0x123456, 0, 0);
  ASSERT_EQ(screen.calls.size(), 1u);
  EXPECT_EQ(screen.calls[0].rect, (xvt::Rct{1, 1, 2, 2}));
  EXPECT_TRUE(qglibtest::Reports().empty());
  hvsetfat(nullptr);
}

// ---- The print command ----

std::string Shell(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, p) != nullptr) out += buffer;
  pclose(p);
  return out;
}

int PdfPages(const std::string& file) {
  const std::string info = Shell("pdfinfo '" + file + "' 2>&1");
  const size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// The page rendered at a resolution (pixels per inch).
QImage PdfPage(const std::string& file, int dpi) {
  const std::string png = file + ".render";
  Shell("pdftoppm -r " + std::to_string(dpi) + " -png -singlefile '" + file + "' '" + png + "'");
  return QImage(QString::fromStdString(png + ".png"));
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

int ConfirmBox(const char*, const char*, unsigned) { return IDOK; }

// A pane that fills far beyond its frame, clipped to its frame as the panes
// of a chart window clip themselves.
class Spiller : public CSubview {
 public:
  Spiller(CView* enclosure, const CRect& frame) : CSubview(enclosure, frame) {}
  void Draw(const CRect&) override {
    xvt::Device* dev = GetXvtWindow();
    const bool had = dev->hasClip();
    const xvt::Rct saved = dev->clip();
    dev->setClip(GetFrame().ToXvt());
    QGSDrawBlock(dev, 0, 0, 2000, 2000, 0x123456, 0, 0);
    if (had) dev->setClip(saved);
    else dev->clearClip();
  }
};

// The program's application over the scripted companion library, in a
// folder of its own, with the demo chart open.
class Print : public qgprogtest::Program {
 protected:
  Print() : Program("print", ConfirmBox) {}
  // Starts the program on a chart of the chart folder (the demo chart by
  // default) with these extra script lines.
  QGSDocument* Open(const std::string& script, const std::string& chart = "demo.gna") {
    std::ofstream(folder / "script") << "GetZelvoInfo 1||planner|secret|planner\n"
                                        "GanttAccess 1\n"
                                     << script;
    if (Begin({"/Open:" + chart}) != 1) return nullptr;
    for (CDocument* d : app->GetDocuments())
      if (auto* q = dynamic_cast<QGSDocument*>(d)) {
        q->GetChartWindow()->FlushInvalid();
        return q;
      }
    return nullptr;
  }

  std::string Log() const {
    std::ifstream in(folder / "log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Chooses File > Print and checks that the hand-over pair was cleared and
  // the primitives put back.
  void ChoosePrint() {
    ASSERT_TRUE(xvttest::chooseMenu(app.get(), QGS_CMD_PRINT));
    xvttest::processEvents();
    EXPECT_EQ(QGSGetPrintGanttData(), nullptr);
    EXPECT_EQ(QGSGetPrintController(), nullptr);
    EXPECT_EQ(QGSGetDrawWindow(), nullptr);
  }

  WinBoxAnswerer previousAnswerer = nullptr;
};

TEST_F(Print, FooterIsCutAtAWholeCharacter) {
  QGSDocument* doc = Open("");
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(QGSPrintFooter(doc->GetGanttData()), kDemoFooter);
  std::string title;
  for (int i = 0; i < 1500; ++i) title += "\xC3\xA9";  // é
  doc->GetGanttData()->SetTitle(title.c_str());
  const std::string footer = QGSPrintFooter(doc->GetGanttData());
  EXPECT_LT(footer.size(), 1024u);
  EXPECT_GT(footer.size(), 1020u);
  EXPECT_EQ(footer.rfind("demo.gna : \xC3\xA9", 0), 0u);
  EXPECT_EQ((footer.size() - std::string("demo.gna : ").size()) % 2, 0u);  // whole characters
  EXPECT_EQ(QGSPrintFooter(nullptr), "");
}

// The demo chart on one page: its blocks in their colours, its footer.
TEST_F(Print, DemoChartOnOnePdfPage) {
  const fs::path pdf = folder / "out" / "demo.pdf";
  fs::create_directories(folder / "out");
  QGSDocument* doc = Open("AskSave 1|" + pdf.string() + "\n");
  ASSERT_NE(doc, nullptr);
  CWindow* window = doc->GetChartWindow();
  // Large enough for the blocks to show their colours over a few pixels.
  window->SetDesktopFrame(CRect(0, 0, 1100, 500));
  xvttest::processEvents();
  window->FlushInvalid();
  const QImage screen = window->GetImage().copy();
  const xvt::Rct canvas = doc->GetController()->GetGraph()->GetFrame().ToXvt();

  ChoosePrint();
  EXPECT_NE(Log().find("AskSave(\"demo.pdf\", \"\", \"Print\") -> 1"), std::string::npos)
      << Log();
  ASSERT_TRUE(fs::exists(pdf)) << Log();
  EXPECT_EQ(PdfPages(pdf.string()), 1);
  // Nothing but the PDF itself is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder / "out"), fs::directory_iterator()), 1);
  EXPECT_NE(Shell("pdftotext '" + pdf.string() + "' -").find(kDemoFooter), std::string::npos);

  // Where a window pixel lands on the page rendered at 72 dpi: the printable
  // area begins after the 10 mm margins and the window fills its width.
  const int dpi = 72;
  const QImage page = PdfPage(pdf.string(), dpi);
  ASSERT_FALSE(page.isNull());
  const double margin = 10.0 / 25.4 * dpi;
  // Portrait paper, wide window: the image fills the upper half of the page.
  ASSERT_GT(screen.width(), screen.height());
  const double xScale = (page.width() - 2 * margin) / screen.width();
  const double yScale = (page.height() - 2 * margin) / 2 / screen.height();
  // Block colours inside the canvas: points of a colour other than grey
  // (the canvas's background, calendar and grid), white and black, with the
  // same colour beside them and above and below them.
  std::map<uint32_t, int> seen, matched;
  for (int y = canvas.top + 4; y < canvas.bottom - 4; y += 2)
    for (int x = canvas.left + 2; x < canvas.right - 2; ++x) {
      const uint32_t c = xvttest::pixel(screen, x, y);
      if ((c >> 16) == ((c >> 8) & 0xFF) && (c >> 16) == (c & 0xFF)) continue;  // greys
      bool solid = xvttest::pixel(screen, x - 1, y) == c && xvttest::pixel(screen, x + 1, y) == c;
      for (int d = -3; d <= 3 && solid; ++d) solid = xvttest::pixel(screen, x, y + d) == c;
      if (!solid) continue;
      ++seen[c];
      const int px = static_cast<int>(margin + (x + 0.5) * xScale);
      const int py = static_cast<int>(margin + (y + 0.5) * yScale);
      if (xvttest::pixel(page, px, py) == c) ++matched[c];
    }
  ASSERT_GE(seen.size(), 5u) << "the demo chart shows blocks of several colours";
  int total = 0, found = 0;
  for (const auto& [color, count] : seen) {
    EXPECT_GT(matched[color], 0) << std::hex << color;
    total += count;
    found += matched[color];
  }
  EXPECT_GE(found * 10, total * 9) << found << " of " << total;
}

// Each pane stays inside its own part of the page: a pane that fills far
// beyond its frame, clipped to its frame, shows on paper only there.
TEST_F(Print, PanesKeepToTheirFramesOnPaper) {
  const fs::path pdf = folder / "spill.pdf";
  QGSDocument* doc = Open("AskSave 1|" + pdf.string() + "\n");
  ASSERT_NE(doc, nullptr);
  new Spiller(doc->GetController(), CRect(100, 100, 160, 140));
  const QImage screen = doc->GetChartWindow()->GetImage();
  const int vw = screen.width(), vh = screen.height();
  ChoosePrint();
  ASSERT_EQ(PdfPages(pdf.string()), 1) << Log();
  const int dpi = 72;
  const QImage page = PdfPage(pdf.string(), dpi);
  ASSERT_FALSE(page.isNull());
  const double margin = 10.0 / 25.4 * dpi;
  const double xScale = (page.width() - 2 * margin) / vw;
  const double yScale = (page.height() - 2 * margin) / 2 / vh;
  auto at = [&](double x, double y) {
    return xvttest::pixel(page, static_cast<int>(margin + x * xScale),
                          static_cast<int>(margin + y * yScale));
  };
  EXPECT_EQ(at(130, 120), 0x123456u);
  EXPECT_EQ(at(103, 103), 0x123456u);
  EXPECT_EQ(at(157, 137), 0x123456u);
  for (const auto& [x, y] : std::vector<std::pair<double, double>>{
           {96, 120}, {164, 120}, {130, 96}, {130, 144}, {20, 20}, {300, 250}})
    EXPECT_NE(at(x, y), 0x123456u) << x << "," << y;
}

TEST_F(Print, LandscapePaperKeepsOnePageAndTheFooter) {
  const fs::path pdf = folder / "wide.pdf";
  QGSDocument* doc = Open("AskSave 1|" + pdf.string() + "\n");
  ASSERT_NE(doc, nullptr);
  doc->GetPrintRecord()->landscape = true;
  ChoosePrint();
  ASSERT_EQ(PdfPages(pdf.string()), 1) << Log();
  const std::string info = Shell("pdfinfo '" + pdf.string() + "'");
  EXPECT_NE(info.find("842 x 595"), std::string::npos) << info;  // A4 across
  EXPECT_NE(Shell("pdftotext '" + pdf.string() + "' -").find(kDemoFooter), std::string::npos);
}

// Every way a print ends clears the hand-over pair (ChoosePrint checks it)
// and tells the planner what went wrong.
TEST_F(Print, FailuresAreToldAndLeaveFilesAlone) {
  fs::create_directories(folder / "taken");
  QGSDocument* doc = Open("AskSave 0\n"
                          "AskSave 1|" + (folder / "missing" / "x.pdf").string() + "\n" +
                          "AskSave 1|" + (folder / "taken").string() + "\n");
  ASSERT_NE(doc, nullptr);

  // Cancelled: nothing printed, nothing said.
  ChoosePrint();
  EXPECT_EQ(Log().find("HMessageBox(0, \"The chart"), std::string::npos) << Log();

  // A folder that does not exist.
  ChoosePrint();
  std::string log = Log();
  EXPECT_NE(log.find("The chart could not be printed.\\nThe PDF file could not be written:\\n" +
                     (folder / "missing" / "x.pdf").string()),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("\"Error : Print\""), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(folder / "missing"));

  // A name that is taken by a folder: the page is written but cannot take
  // the name; the folder stays and no part file is left.
  ChoosePrint();
  log = Log();
  EXPECT_NE(log.find("The PDF file could not be written:\\n" + (folder / "taken").string()),
            std::string::npos)
      << log;
  EXPECT_TRUE(fs::is_directory(folder / "taken"));
  for (const auto& e : fs::directory_iterator(folder))
    EXPECT_EQ(e.path().string().find(".part"), std::string::npos) << e.path();

  // A minimized window prints nothing and says so, without asking for a file.
  const size_t asked = Count(log, "AskSave(");
  doc->GetChartWindow()->GetQMdiSubWindow()->showMinimized();
  xvttest::processEvents();
  ChoosePrint();
  log = Log();
  EXPECT_NE(log.find("The chart window is minimized or has no size: nothing was printed."),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("\"Warning : Print\""), std::string::npos) << log;
  EXPECT_EQ(Count(log, "AskSave("), asked);
}

// Page setup cannot show its dialog without a display: the record stays.
TEST_F(Print, PageSetupWithoutADisplayKeepsTheRecord) {
  QGSDocument* doc = Open("");
  ASSERT_NE(doc, nullptr);
  const xvt::PrintRecord before = *doc->GetPrintRecord();
  ASSERT_TRUE(xvttest::chooseMenu(app.get(), QGS_CMD_PAGE_SETUP));
  EXPECT_EQ(doc->GetPrintRecord()->paper, before.paper);
  EXPECT_EQ(doc->GetPrintRecord()->landscape, before.landscape);
  EXPECT_TRUE(qglibtest::Reports().empty());
}

// ---- Every text the screen shows, on paper ----

// A word of a PDF page as pdftotext finds it, in points from the page's
// top-left corner.
struct PdfWord {
  std::string text;
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

std::vector<PdfWord> PdfWords(const std::string& file) {
  const std::string html = Shell("pdftotext -bbox '" + file + "' -");
  auto number = [&](size_t from, const char* name) {
    const size_t at = html.find(std::string(" ") + name + "=\"", from);
    double value = -1;
    if (at != std::string::npos) {
      const char* begin = html.c_str() + at + std::strlen(name) + 3;
      std::from_chars(begin, html.c_str() + html.size(), value);  // whatever the locale
    }
    return value;
  };
  auto unescape = [](std::string text) {
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [entity, character] : entities)
      for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
        text.replace(at, std::strlen(entity), character);
    return text;
  };
  std::vector<PdfWord> words;
  for (size_t at = html.find("<word "); at != std::string::npos; at = html.find("<word ", at + 1)) {
    const size_t open = html.find('>', at), close = html.find("</word>", at);
    if (open == std::string::npos || close == std::string::npos) break;
    words.push_back({unescape(html.substr(open + 1, close - open - 1)), number(at, "xMin"),
                     number(at, "yMin"), number(at, "xMax"), number(at, "yMax")});
  }
  return words;
}

// A text the screen shows and the cell it shows it in (window units).
struct ShownText {
  std::string what, text;
  CRect cell;
};

// Every text of the label list's codes and names, the time scale, the
// status bar's captions and the control bar's full captions that the
// chart window shows as it stands.
std::vector<ShownText> TextsOnScreen(QGSGanttSubview* prmController) {
  std::vector<ShownText> shown;
  xvt::Device* screen = prmController->GetCWindow()->GetDevice();
  auto width = [&](const char* text, int style, int size) {
    int w = 0, leading = 0, ascent = 0, descent = 0;
    QGSGetTextSize(screen, text, &w, &leading, &ascent, &descent, style, size);
    return w;
  };
  auto trimmed = [](const char* text) {
    std::string t = text != nullptr ? text : "";
    t.erase(0, t.find_first_not_of(' '));
    t.erase(t.find_last_not_of(' ') + 1);
    return t;
  };

  // The label list: the headers, codes and names of the rows shown whole
  // above its scroll bar.
  QGSLabelList* list = prmController->GetLabelList();
  QGSGanttData* data = prmController->GetGanttData();
  const CRect lf = list->GetFrame();
  EXPECT_EQ(list->GetFirstRow(), 0);
  EXPECT_EQ(list->GetFirstColumn(), 0);
  float x1 = lf.Left() + static_cast<float>(list->GetColumnWidth(0));
  const float x2 = x1 + static_cast<float>(list->GetColumnWidth(1));
  const float x3 = x2 + static_cast<float>(list->GetColumnWidth(2));
  float y = lf.Top();
  for (int row = 0; row < list->CntRow(); ++row) {
    const QGSLabelRow r = list->GetRow(row);
    const float bottom = y + static_cast<float>(r.height) - 1;
    if (bottom >= lf.Bottom() - 17) break;
    if (row == 0) {
      shown.push_back({"header", QGSGetString(550175), CRect(x1, y, x2, bottom)});
      shown.push_back({"header", QGSGetString(550274), CRect(x2, y, x3, bottom)});
    } else {
      QGSGanttLabel* label = data->GetLabel(r.labelIndex);
      shown.push_back({"code", trimmed(label->GetCode()), CRect(x1, y, x2, bottom)});
      shown.push_back({"name", trimmed(label->GetName()), CRect(x2, y, x3, bottom)});
    }
    y = bottom + 1;
  }

  // The time scale: a day text at each new day, an hour text at each tick
  // finer than a day, each shown when it ends 4 pixels before the right
  // edge.
  QGSScale* scale = prmController->GetScale();
  scale->ComputeScaleLayout();
  const CRect sf = scale->GetFrame();
  const int l = static_cast<int>(sf.Left()), t = static_cast<int>(sf.Top());
  const int r = static_cast<int>(sf.Right()) - 1, b = static_cast<int>(sf.Bottom()) - 1;
  const int mid = t + (b - t + 1) / 2;
  const int32_t begin = scale->GetDisplayBeginDate(), end = scale->GetDisplayEndDate();
  const int32_t step = scale->GetStep();
  int previousDay = -1;
  for (int64_t tick = scale->GetFirstTick(); step > 0 && tick >= begin && tick <= end;
       tick += step) {
    const int32_t moment = static_cast<int32_t>(tick);
    struct tm local {};
    hvmmttm(moment, &local);
    const bool newDay = tick == scale->GetFirstTick() ||
                        (local.tm_mday != previousDay && local.tm_hour == 0 && local.tm_min == 0);
    previousDay = local.tm_mday;
    const int x = l + QGSTimeToPixel(begin, end, moment, r - l + 1);
    auto text = [&](int kind, int top, int style, int size) {
      char buffer[MMTLEN + 1];
      scale->ScaleMomentToString(buffer, moment, step, kind);
      const int w = width(buffer, style, size);
      if (x + w + 4 < r)
        shown.push_back({kind == 2 ? "day" : "hour", buffer,
                         CRect(static_cast<float>(x), static_cast<float>(top),
                               static_cast<float>(x + w), static_cast<float>(top + 17))});
    };
    if (newDay) text(2, t, scale->GetDayFontStyle(), scale->GetDayFontSize());
    if (step < 86400) text(1, mid, scale->GetHourFontStyle(), scale->GetHourFontSize());
  }

  // The status bar's captions.
  QGSStatusBar* bar = prmController->GetStatusBar();
  for (const QGSStatusBar::Slot* slot :
       {&bar->GetCodeSlot(), &bar->GetDateSlot(), &bar->GetDurationSlot()})
    if (slot->shown) shown.push_back({"status caption", slot->caption, slot->captionRect});

  // The control bar's buttons that show their whole caption inside the bar.
  QGSCtrlBar* controls = prmController->GetCtrlBar();
  const CRect cf = controls->GetFrame();
  for (int i = 0; i < controls->CntCtrl(); ++i) {
    const QGSCtrl* ctrl = controls->GetCtrl(i);
    const CRect box = controls->GetCtrlRect(i);
    const bool whole = ctrl->full == 1 || ctrl->kind == QGS_CTRL_TITLE;
    if (whole && box.Width() > 0 && box.Left() >= cf.Left() + 16 &&
        box.Right() <= cf.Right() - 16 && ctrl->caption != nullptr && std::strlen(ctrl->caption) > 1)
      shown.push_back({"button", ctrl->caption, box});
  }
  return shown;
}

// The texts of a list that the page does not carry in their cells: each
// word of a text must be printed where its cell lands on the page.
std::vector<std::string> MissingOnPaper(const std::vector<ShownText>& prmShown,
                                        const std::string& prmPdf, const xvt::PrintRecord& prmRecord,
                                        const xvt::Rct& prmWindow) {
  std::vector<std::string> missing;
  const std::vector<PdfWord> words = PdfWords(prmPdf);
  const std::string info = Shell("pdfinfo '" + prmPdf + "'");
  double pageWidth = 0, pageHeight = 0;
  if (sscanf(info.c_str() + std::min(info.size(), info.find("Page size:")), "Page size: %lf x %lf",
             &pageWidth, &pageHeight) != 2) {
    missing.push_back("(no page size: " + info + ")");
    return missing;
  }
  // The printable area in the printer's pixels, and the factors from window
  // pixels to points.
  const double margin = prmRecord.marginMm / 25.4 * 72, pointsPerPixel = 72.0 / prmRecord.resolution;
  const xvt::Rct area{0, 0,
                      static_cast<int>((pageWidth - 2 * margin) / pointsPerPixel),
                      static_cast<int>((pageHeight - 2 * margin) / pointsPerPixel)};
  QGSPrintLayout layout;
  if (QGSComputePrintLayout(area, prmWindow, &layout) != QGS_PRINT_DONE) {
    missing.push_back("(no layout)");
    return missing;
  }
  auto pageX = [&](double x) { return margin + x * layout.xScale * pointsPerPixel; };
  auto pageY = [&](double y) { return margin + y * layout.yScale * pointsPerPixel; };
  for (const ShownText& s : prmShown) {
    const double left = pageX(s.cell.Left()) - 2, right = pageX(s.cell.Right() + 1) + 2;
    const double top = pageY(s.cell.Top()) - 2, bottom = pageY(s.cell.Bottom() + 1) + 2;
    std::istringstream parts(s.text);
    std::string part;
    while (parts >> part) {
      const bool found = std::any_of(words.begin(), words.end(), [&](const PdfWord& w) {
        const double cx = (w.xMin + w.xMax) / 2, cy = (w.yMin + w.yMax) / 2;
        return w.text == part && cx >= left && cx <= right && cy >= top && cy <= bottom;
      });
      if (!found) {
        missing.push_back(s.what + " \"" + s.text + "\"");
        break;
      }
    }
  }
  return missing;
}

// The plant chart printed on portrait and on landscape paper, in English
// and in French, at the whole chart and zoomed in to hours: the page
// carries, each in its cell, every text the screen shows of the label
// list, the time scale, the status bar's captions and the control bar.
TEST_F(Print, PlantChartPrintsEveryTextTheScreenShows) {
  for (const auto& e : fs::directory_iterator(SKEDRA_DEMO_DIR))
    if (e.path().filename().string().rfind("plant.", 0) == 0 && e.path().extension() != ".py" &&
        e.path().extension() != ".db")
      fs::copy_file(e.path(), folder / "charts" / e.path().filename());
  const struct {
    const char* language;
    bool zoomed, landscape;
  } cases[] = {
      {"ENU", false, false}, {"ENU", false, true}, {"ENU", true, false}, {"ENU", true, true},
      {"FRA", false, false}, {"FRA", false, true}, {"FRA", true, false}, {"FRA", true, true},
  };
  std::string script = "GetLanguageList English|ENU|Français|FRA|Deutsch|DEU\n";
  for (size_t i = 0; i < std::size(cases); ++i)
    script += "AskSave 1|" + (folder / ("page" + std::to_string(i) + ".pdf")).string() + "\n";
  QGSDocument* doc = Open(script, "plant.gna");
  ASSERT_NE(doc, nullptr);
  CWindow* window = doc->GetChartWindow();
  // A window a planner works in, large enough to list every resource.
  window->SetDesktopFrame(CRect(0, 0, 1200, 720));
  QGSGanttSubview* controller = doc->GetController();
  auto languageCommand = [&](const std::string& code) {
    const auto& list = app->GetLanguageList();
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i].code == code) return QGS_CMD_LANGUAGE_FIRST + static_cast<long>(i);
    return 0L;
  };
  std::string language = "ENU";
  bool zoomed = false;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(std::string(c.language) + (c.zoomed ? " zoomed in" : " whole chart") +
                 (c.landscape ? " landscape" : " portrait"));
    if (c.language != language) {
      ASSERT_TRUE(xvttest::chooseMenu(app.get(), languageCommand(c.language)));
      language = c.language;
    }
    if (c.zoomed != zoomed) {
      // Zoom in until the scale names hours, or back to the whole chart.
      for (int n = 0; n < 12 && (c.zoomed ? controller->GetScale()->GetStep() >= 86400 : true);
           ++n) {
        ASSERT_TRUE(xvttest::chooseMenu(app.get(), c.zoomed ? 14301 : 14303));
        xvttest::processEvents();
        if (!c.zoomed) break;
      }
      zoomed = c.zoomed;
    }
    xvttest::processEvents();
    window->FlushInvalid();
    const std::vector<ShownText> shown = TextsOnScreen(controller);
    const auto count = [&](const char* what) {
      return std::count_if(shown.begin(), shown.end(),
                           [&](const ShownText& s) { return s.what == std::string(what); });
    };
    // The window shows every label, day texts, hour texts when zoomed in,
    // the three captions and the buttons of the control bar.
    EXPECT_EQ(count("code"), controller->GetLabelList()->CntRow() - 1);
    EXPECT_GE(count("day"), 2);
    EXPECT_EQ(count("hour") > 0, c.zoomed);
    EXPECT_EQ(count("status caption"), 3);
    EXPECT_GE(count("button"), 4);

    doc->GetPrintRecord()->landscape = c.landscape;
    ChoosePrint();
    const std::string pdf = (folder / ("page" + std::to_string(i) + ".pdf")).string();
    ASSERT_EQ(PdfPages(pdf), 1) << Log();
    const std::vector<std::string> missing =
        MissingOnPaper(shown, pdf, *doc->GetPrintRecord(), window->GetClientRect().ToXvt());
    std::string list;
    for (const std::string& m : missing) list += "\n  " + m;
    EXPECT_TRUE(missing.empty()) << missing.size() << " of " << shown.size()
                                 << " texts are not on paper:" << list;
  }
}

}  // namespace
