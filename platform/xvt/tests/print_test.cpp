/*
 * Tests printing to a PDF file through printStart, whose callback makes a print window, opens each
 * page, draws in each band, closes the page and destroys the window. Each test writes into its own
 * temporary directory at 72 dpi unless it sets another resolution. Calls made out of order, such
 * as a band with no page open or a page opened twice, must fail. Output is checked by running the
 * command-line tools pdfinfo and pdftoppm on the file, so the page and pixel checks depend on them
 * being installed.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "xvt/print.h"
#include "xvttest/xvttest.h"

using namespace xvt;

namespace {

// atoi skips the spaces after the label. -1 means the label is absent, as when pdfinfo failed and
// printed an error.
int pagesOf(const std::string& info) {
  const size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// Returns the command's standard output, or an empty string if it could not be started.
std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[512];
  while (fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  return out;
}

class Printing : public ::testing::Test {
 protected:
  void SetUp() override {
    xvttest::ensureApplication();
    ASSERT_TRUE(dir.isValid());
    // Giving an output file prints to PDF, so no printer dialog is needed.
    record.outputFile = (dir.path() + "/page.pdf").toStdString();
    record.resolution = 72;
  }
  QTemporaryDir dir;
  PrintRecord record;
};

// The page routine as a chart window uses it: window, page, bands, close.
bool drawOnePage(PrintRecord* r, Rct* client, int* bands) {
  // The callback returns false as soon as a step fails. Once the window is made, it is destroyed
  // whatever happens on the page.
  Device* w = printCreateWindow(r);
  if (!w) return false;
  *client = w->clientRect();
  bool ok = printOpenPage(w);
  Rct band;
  // With one band per page the band is the whole client area, so the black rectangle is its
  // top-left quarter.
  while (ok && printNextBand(w, &band)) {
    ++*bands;
    Pen pen;
    pen.color = 0;
    w->setPen(pen);
    Brush brush;
    brush.color = 0;
    w->setBrush(brush);
    w->drawRect({0, 0, band.width() / 2, band.height() / 2});  // top-left quarter black
    DrawTools t = w->tools();
    t.fore = 0;
    w->setTools(t);
    w->drawText(band.width() / 2 + 10, band.height() - 20, "footer");
  }
  // If opening or drawing failed, the page is not closed, but the result stays false.
  ok = ok && printClosePage(w);
  printDestroyWindow(w);
  return ok;
}

TEST_F(Printing, OnePagePdfWithOneBand) {
  Rct client;
  int bands = 0;
  ASSERT_TRUE(printStart([&](PrintRecord* r) { return drawOnePage(r, &client, &bands); }, &record));
  EXPECT_EQ(1, bands);
  // A4 at 72 dpi less 10 mm margins: about 539 x 785 units.
  EXPECT_NEAR(539, client.width(), 3);
  EXPECT_NEAR(785, client.height(), 3);

  const std::string info = run("pdfinfo '" + record.outputFile + "' 2>&1");
  EXPECT_EQ(1, pagesOf(info)) << info;
  const std::string png = (dir.path() + "/page").toStdString();
  // -r 36 renders at half the PDF's 72 dpi; -singlefile writes page.png with no page-number
  // suffix.
  run("pdftoppm -r 36 -png -singlefile '" + record.outputFile + "' '" + png + "'");
  QImage page(QString::fromStdString(png + ".png"));
  ASSERT_FALSE(page.isNull());
  // Margin white, the quarter black, the rest white.
  EXPECT_EQ(0xFFFFFFu, xvttest::pixel(page, 2, 2));
  // A quarter of the page's size lands inside the black quarter, since the margins are small next
  // to the page.
  EXPECT_EQ(0x000000u, xvttest::pixel(page, page.width() / 4, page.height() / 4));
  EXPECT_EQ(0xFFFFFFu, xvttest::pixel(page, page.width() * 3 / 4, page.height() / 4));
}

TEST_F(Printing, LandscapeSwapsTheClientRectangle) {
  record.landscape = true;
  Rct client;
  int bands = 0;
  ASSERT_TRUE(printStart([&](PrintRecord* r) { return drawOnePage(r, &client, &bands); }, &record));
  EXPECT_GT(client.width(), client.height());
}

TEST_F(Printing, FailuresAreReportedNotHidden) {
  Rct client;
  int bands = 0;
  // A print window can be made only inside printStart's callback.
  EXPECT_EQ(nullptr, printCreateWindow(&record));  // outside a job
  EXPECT_FALSE(printStart(nullptr, &record));
  EXPECT_FALSE(printStart([](PrintRecord*) { return true; }, nullptr));
  PrintRecord bad = record;
  // An unknown paper name makes the record invalid, and printStart refuses it before any drawing.
  bad.paper = "Napkin";
  EXPECT_FALSE(printRecordValid(&bad));
  EXPECT_FALSE(printStart([](PrintRecord*) { return true; }, &bad));
  PrintRecord unwritable = record;
  // The directory does not exist, so the file cannot be written and the job must report failure.
  unwritable.outputFile = "/nonexistent-dir/x.pdf";
  EXPECT_FALSE(printStart([&](PrintRecord* r) { return drawOnePage(r, &client, &bands); }, &unwritable));
  // Offscreen, without a file, no printer dialog can be shown.
  PrintRecord noFile;
  EXPECT_FALSE(printStart([](PrintRecord*) { return true; }, &noFile));
  EXPECT_FALSE(pageSetupDialog(&noFile));
}

TEST_F(Printing, PagesAndBandsKeepTheirOrder) {
  ASSERT_TRUE(printStart(
      [](PrintRecord* r) {
        Device* w = printCreateWindow(r);
        if (!w) return false;
        Rct band;
        // Before printOpenPage, both banding and closing fail.
        EXPECT_FALSE(printNextBand(w, &band));  // no page open
        EXPECT_FALSE(printClosePage(w));
        for (int page = 0; page < 2; ++page) {
          EXPECT_TRUE(printOpenPage(w));
          EXPECT_FALSE(printOpenPage(w));  // already open
          // Each page gives exactly one band, then printNextBand reports the end.
          EXPECT_TRUE(printNextBand(w, &band));
          EXPECT_FALSE(printNextBand(w, &band));
          EXPECT_TRUE(printClosePage(w));
        }
        printDestroyWindow(w);
        return true;
      },
      &record));
  // Two open-close pairs must give a two-page PDF.
  EXPECT_EQ(2, pagesOf(run("pdfinfo '" + record.outputFile + "'")));
}

// A font given a screen scale is the screen's font grown by that factor on
// the page, whatever the page's resolution; without one its points are the
// page's own.
TEST_F(Printing, ScreenScaledFontsGrowTheScreensText) {
  // At 300 dpi, one screen pixel is 300/96 ≈ 3.1 page pixels.
  record.resolution = 300;
  const FontDesc screen{"DejaVu Sans", FS_PLAIN, 10};
  const int onScreen = textWidth(screen, "Duration");
  const FontMetrics screenMetrics = fontMetrics(screen);
  struct Case {
    double scale;
    double width, height;  // expected on the page, in its pixels
  };
  const Case cases[] = {
      {2.0, 2.0 * onScreen, 2.0 * (screenMetrics.ascent + screenMetrics.descent)},
      {0.75, 0.75 * onScreen, 0.75 * (screenMetrics.ascent + screenMetrics.descent)},
      {0.0, onScreen * 300.0 / 96, (screenMetrics.ascent + screenMetrics.descent) * 300.0 / 96},
  };
  ASSERT_TRUE(printStart(
      [&](PrintRecord* r) {
        Device* w = printCreateWindow(r);
        if (!w) return false;
        for (const Case& c : cases) {
          SCOPED_TRACE(c.scale);
          FontDesc font = screen;
          font.screenScale = c.scale;
          w->setFont(font);
          // The tolerances are 5% on width and 10% on height, plus one pixel, since fonts rendered
          // at other sizes do not scale exactly.
          EXPECT_NEAR(w->textWidth("Duration"), c.width, c.width * 0.05 + 1);
          EXPECT_NEAR(w->metrics().ascent + w->metrics().descent, c.height, c.height * 0.1 + 1);
        }
        printDestroyWindow(w);
        return true;
      },
      &record));
}

}  // namespace
