// Printing the chart: page setup, the print command and the page routine.
//
// A chart window prints as one page. The page routine has the chart window
// controller draw the whole client area, with all its panes, through the
// drawing primitives redirected to the print window and scaled to the page,
// then writes a one-line footer with the chart's name and title.
#include <unistd.h>

#include <QMdiSubWindow>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "framework/window.h"
#include "hvlib.h"
#include "qgapp.h"
#include "qgappdoc.h"
#include "qgdta.h"
#include "qggntdrw.h"
#include "qglibdll.h"
#include "qglibutl.h"
#include "xvt/print.h"

namespace {

// Room left under the chart's image for the footer, in page units, when the
// paper and the window have the same orientation.
constexpr int kFooterRoom = 225;
// Height of the footer box in window units.
constexpr int kFooterHeight = 25;
constexpr size_t kFooterSize = 1024;

constexpr int32_t kWhite = 0x0BFFFFFF;
constexpr int32_t kBlack = 0x07000000;

// Messages.
constexpr long kMsgPrint = 550400;
constexpr long kMsgNoWindow = 550401;
constexpr long kMsgNoPage = 550402;
constexpr long kMsgNotPrinted = 550403;
constexpr long kMsgNoFile = 550404;

// The print hand-over pair.
QGSGanttData* printGanttData = nullptr;
QGSGanttSubview* printController = nullptr;
int lastFailure = QGS_PRINT_DONE;
bool pageRoutineRan = false;

// Sets the pair for one print call and clears it however the call ends.
class PrintHandOver {
 public:
  PrintHandOver(QGSGanttData* prmGanttDataP, QGSGanttSubview* prmControllerP) {
    printGanttData = prmGanttDataP;
    printController = prmControllerP;
  }
  ~PrintHandOver() {
    printGanttData = nullptr;
    printController = nullptr;
  }
  PrintHandOver(const PrintHandOver&) = delete;
  PrintHandOver& operator=(const PrintHandOver&) = delete;
};

// Redirects the primitives to the print window for one page and puts them
// back (no window, scale 1) however the page ends.
class PageDrawing {
 public:
  PageDrawing(xvt::Device* prmPrintWindow, float prmXScale, float prmYScale) {
    QGSSetDrawWindow(prmPrintWindow);
    QGSSetDrawScale(prmXScale, prmYScale);
  }
  ~PageDrawing() {
    QGSSetDrawWindow(nullptr);
    QGSSetDrawScale(1.0f, 1.0f);
  }
  PageDrawing(const PageDrawing&) = delete;
  PageDrawing& operator=(const PageDrawing&) = delete;
};

const char* orEmpty(const char* prmTextP) { return prmTextP != nullptr ? prmTextP : ""; }

// The client rectangle of the chart window around the controller; empty
// when the window is minimized (it shows nothing then).
xvt::Rct chartClientRect(const QGSGanttSubview* prmControllerP) {
  CWindow* window = prmControllerP->GetCWindow();
  if (window == nullptr) return {};
  if (QMdiSubWindow* sub = window->GetQMdiSubWindow(); sub != nullptr && sub->isMinimized())
    return {};
  return window->GetClientRect().ToXvt();
}

bool isMinimizedOrEmpty(CWindow* prmWindowP) {
  if (prmWindowP == nullptr) return true;
  if (QMdiSubWindow* sub = prmWindowP->GetQMdiSubWindow(); sub != nullptr && sub->isMinimized())
    return true;
  return prmWindowP->GetClientRect().ToXvt().empty();
}

// A band of the page (page units) as the part of the window it shows.
xvt::Rct unscaled(const xvt::Rct& prmBand, float prmXScale, float prmYScale) {
  auto lower = [](int prmA, float prmScale) {
    return static_cast<int>(std::floor(static_cast<double>(prmA) / prmScale));
  };
  auto upper = [](int prmA, float prmScale) {
    return static_cast<int>(std::ceil(static_cast<double>(prmA) / prmScale));
  };
  return {lower(prmBand.left, prmXScale), lower(prmBand.top, prmYScale),
          upper(prmBand.right, prmXScale), upper(prmBand.bottom, prmYScale)};
}

}  // namespace

QGSGanttData* QGSGetPrintGanttData() { return printGanttData; }
QGSGanttSubview* QGSGetPrintController() { return printController; }
int QGSGetLastPrintFailure() { return lastFailure; }

int QGSComputePrintLayout(const xvt::Rct& prmPage, const xvt::Rct& prmWindow,
                          QGSPrintLayout* prmLayoutP) {
  const int pw = prmPage.right - prmPage.left, ph = prmPage.bottom - prmPage.top;
  const int vw = prmWindow.right - prmWindow.left, vh = prmWindow.bottom - prmWindow.top;
  // A minimized or collapsed window has nothing to scale.
  if (vw <= 0 || vh <= 0) return QGS_PRINT_NO_WINDOW;
  if (pw <= 0 || ph <= 0) return QGS_PRINT_NO_PAGE;

  QGSPrintLayout layout;
  layout.footerLeft = prmWindow.left;
  layout.footerTop = prmWindow.bottom;
  layout.footerRight = prmWindow.right;
  layout.footerBottom = prmWindow.bottom + kFooterHeight;
  const float fpw = static_cast<float>(pw), fph = static_cast<float>(ph);
  const float fvw = static_cast<float>(vw), fvh = static_cast<float>(vh);
  if (ph > pw) {
    layout.xScale = fpw / fvw;
    if (vh > vw) {  // tall window, portrait paper: the page less the footer room
      if (ph - kFooterRoom <= 0) return QGS_PRINT_NO_PAGE;
      layout.yScale = static_cast<float>(ph - kFooterRoom) / fvh;
    } else {  // wide window, portrait paper: the upper half
      layout.yScale = (fph / 2.0f) / fvh;
    }
  } else if (vh > vw) {
    // Tall window, landscape paper: the left half, the footer in the right
    // half. Its box lies at the bottom of the image, inside the page (below
    // the image it would stand off the paper).
    layout.xScale = (fpw / 2.0f) / fvw;
    layout.yScale = fph / fvh;
    layout.footerLeft = prmWindow.right;
    layout.footerRight = prmWindow.right + vw;
    layout.footerTop = std::max(prmWindow.top, prmWindow.bottom - kFooterHeight);
    layout.footerBottom = prmWindow.bottom - 1;
  } else {  // wide window, landscape paper: the page less the footer room
    if (ph - kFooterRoom <= 0) return QGS_PRINT_NO_PAGE;
    layout.xScale = fpw / fvw;
    layout.yScale = static_cast<float>(ph - kFooterRoom) / fvh;
  }
  if (!(layout.xScale > 0.0f) || !(layout.yScale > 0.0f) || !std::isfinite(layout.xScale) ||
      !std::isfinite(layout.yScale))
    return QGS_PRINT_NO_PAGE;
  *prmLayoutP = layout;
  return QGS_PRINT_DONE;
}

std::string QGSPrintFooter(const QGSGanttData* prmGanttDataP) {
  if (prmGanttDataP == nullptr) return "";
  char text[kFooterSize];
  const int n = snprintf(text, sizeof text, "%s%s : %s", orEmpty(prmGanttDataP->GetFileName()),
                         orEmpty(prmGanttDataP->GetFileExt()), orEmpty(prmGanttDataP->GetTitle()));
  if (n < 0) return "";
  size_t length = std::strlen(text);
  if (static_cast<size_t>(n) > length) {
    // Cut: drop a character whose last bytes did not fit.
    size_t start = length;
    while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80) --start;
    if (start > 0) {
      const unsigned char lead = static_cast<unsigned char>(text[start - 1]);
      const size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      if (length - (start - 1) < need) length = start - 1;
    }
  }
  return std::string(text, length);
}

int16_t QGSDocument::PrintPage(xvt::PrintRecord* prmRecordP) {
  QGS_TRACE("QGSDocument::PrintPage", HV_RET_INT);
  pageRoutineRan = true;
  lastFailure = QGS_PRINT_NO_OUTPUT;
  if (prmRecordP == nullptr || !xvt::printRecordValid(prmRecordP)) HV_RETURN(0);
  QGSGanttData* ganttDataP = printGanttData;
  QGSGanttSubview* controllerP = printController;
  if (ganttDataP == nullptr || controllerP == nullptr) HV_RETURN(0);
  xvt::Device* printWindow = xvt::printCreateWindow(prmRecordP, "");
  if (printWindow == nullptr) HV_RETURN(0);

  int16_t result = 0;
  QGSPrintLayout layout;
  const int fits =
      QGSComputePrintLayout(printWindow->clientRect(), chartClientRect(controllerP), &layout);
  if (fits != QGS_PRINT_DONE) {
    lastFailure = fits;
  } else {
    PageDrawing drawing(printWindow, layout.xScale, layout.yScale);
    if (xvt::printOpenPage(printWindow)) {
      xvt::Rct band;
      while (xvt::printNextBand(printWindow, &band)) {
        const xvt::Rct part = unscaled(band, layout.xScale, layout.yScale)
                                  .intersected(controllerP->GetFrame().ToXvt());
        if (!part.empty()) controllerP->DrawClipped(CRect::FromXvt(part));
      }
      // The footer lies outside every pane: no pane's clip.
      printWindow->clearClip();
      const std::string footer = QGSPrintFooter(ganttDataP);
      QGSDrawText(printWindow, layout.footerLeft, layout.footerTop, layout.footerRight,
                  layout.footerBottom, footer.c_str(), kWhite, kBlack, QGS_ALIGN_CENTER, 2, 0, 10,
                  0);
      if (xvt::printClosePage(printWindow)) {
        result = 1;
        lastFailure = QGS_PRINT_DONE;
      }
    }
  }
  xvt::printDestroyWindow(printWindow);
  HV_RETURN(result);
}

int QGSDocument::DoPageSetup() {
  QGS_TRACE("QGSDocument::DoPageSetup", HV_RET_INT);
  // Without a display the dialog cannot be shown; the record stays as it is.
  CDocument::DoPageSetup();
  HV_RETURN(1);
}

int QGSDocument::DoPrint() {
  QGS_TRACE("QGSDocument::DoPrint", HV_RET_INT);
  if (!ganttData || controller == nullptr || window == nullptr) HV_RETURN(1);
  if (isMinimizedOrEmpty(window)) {
    ReportPrintFailure(QGS_PRINT_NO_WINDOW, "");
    HV_RETURN(1);
  }
  xvt::PrintRecord* record = GetPrintRecord();
  std::string outputFile;
  if (!xvt::printDialogsAvailable()) {
    // No print dialog can be shown: the companion library names the PDF file.
    char path[QGS_PATH_SIZE];
    char description[QGS_PATH_SIZE] = "";
    snprintf(path, sizeof path, "%s%s.pdf", orEmpty(ganttData->GetFilePath()),
             orEmpty(ganttData->GetFileName()));
    const std::string caption = QGSGetString(kMsgPrint);
    int confirmed;
    {
      QGSFormsLibrary forms;
      confirmed = forms.AskSave(path, description, caption.c_str());
    }
    path[sizeof path - 1] = '\0';
    if (confirmed == 0 || path[0] == '\0') HV_RETURN(1);
    outputFile = path;
  }
  // A PDF file is written under a name of its own beside it and takes the
  // chosen name only once the page is whole: a failed print leaves an
  // earlier file of that name as it was.
  const std::string partFile =
      outputFile.empty() ? "" : outputFile + ".part" + std::to_string(getpid());
  record->outputFile = partFile;  // empty: the print dialog chooses
  bool printed;
  pageRoutineRan = false;
  lastFailure = QGS_PRINT_DONE;
  {
    xvt::BusyCursor busy;
    PrintHandOver handOver(ganttData.get(), controller);
    printed = xvt::printStart([](xvt::PrintRecord* r) { return PrintPage(r) == 1; }, record);
  }
  record->outputFile.clear();
  std::error_code error;
  if (printed && !partFile.empty()) {
    std::filesystem::rename(partFile, outputFile, error);
    if (error) {
      printed = false;
      pageRoutineRan = true;
      lastFailure = QGS_PRINT_NO_OUTPUT;
    }
  }
  if (!partFile.empty() && !printed) std::filesystem::remove(partFile, error);
  // Nothing ran: the print dialog was cancelled.
  if (printed || !pageRoutineRan) HV_RETURN(1);
  ReportPrintFailure(lastFailure, outputFile);
  HV_RETURN(1);
}

void QGSDocument::ReportPrintFailure(int prmFailure, const std::string& prmOutputFile) const {
  QGS_TRACE("QGSDocument::ReportPrintFailure", HV_RET_NONE);
  const std::string title = QGSGetString(kMsgPrint);
  std::string text;
  switch (prmFailure) {
    case QGS_PRINT_NO_WINDOW: text = QGSGetMessage(kMsgNoWindow); break;
    case QGS_PRINT_NO_PAGE: text = QGSGetMessage(kMsgNoPage); break;
    default:
      text = QGSGetMessage(kMsgNotPrinted);
      if (!prmOutputFile.empty()) {
        text += "\n";
        text += QGSGetMessage(kMsgNoFile);
        text += "\n";
        text += prmOutputFile;
      }
      break;
  }
  QGSFormsLibrary forms;
  if (prmFailure == QGS_PRINT_NO_OUTPUT) forms.ErrorBox(title.c_str(), text.c_str());
  else forms.WarningBox(title.c_str(), text.c_str());
}
