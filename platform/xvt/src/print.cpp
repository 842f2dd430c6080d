// Printing through Qt's print support: PDF files and printers.
#include <QApplication>
#include <QGuiApplication>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <memory>

#include "internal.h"
#include "xvt/print.h"
#include "xvt/qtdevice.h"

namespace xvt {

namespace {

// Looks up the four known paper names; an unknown name returns false and leaves *id untouched.
bool paperId(const std::string& name, QPageSize::PageSizeId* id) {
  static const struct { const char* name; QPageSize::PageSizeId id; } papers[] = {
      {"A4", QPageSize::A4}, {"Letter", QPageSize::Letter}, {"Legal", QPageSize::Legal},
      {"A3", QPageSize::A3}};
  for (const auto& p : papers)
    if (name == p.name) {
      *id = p.id;
      return true;
    }
  return false;
}

// Any size but Letter, Legal and A3 reads back as "A4".
std::string paperName(QPageSize::PageSizeId id) {
  switch (id) {
    case QPageSize::Letter: return "Letter";
    case QPageSize::Legal: return "Legal";
    case QPageSize::A3: return "A3";
    default: return "A4";
  }
}

// An unknown paper name falls back to A4 because the id is preset. The record's one margin is used
// on all four sides.
QPageLayout layoutOf(const PrintRecord& r) {
  QPageSize::PageSizeId id = QPageSize::A4;
  paperId(r.paper, &id);
  return QPageLayout(QPageSize(id), r.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                     QMarginsF(r.marginMm, r.marginMm, r.marginMm, r.marginMm), QPageLayout::Millimeter);
}

// Dialogs need a widget application, not just a QGuiApplication, on a platform other than
// offscreen.
bool canShowDialogs() {
  return qobject_cast<QApplication*>(QCoreApplication::instance()) &&
         QGuiApplication::platformName() != QLatin1String("offscreen");
}

// The output of the running job.
struct Job {
  PrintRecord* record = nullptr;
  std::unique_ptr<QPdfWriter> pdf;
  std::unique_ptr<QPrinter> printer;
  // printStart sets either pdf or printer, never both; the device is whichever one it set.
  QPagedPaintDevice* device() const {
    if (pdf) return pdf.get();
    return printer.get();
  }
};
// Points at printStart's local Job only while the page routine runs and is nullptr otherwise. This
// also stops a second job from starting inside the first.
Job* g_job = nullptr;

// A print window. It paints on the job's writer or printer, and the inverting draw modes are
// turned off.
class PrinterDevice : public PainterDevice {
 public:
  explicit PrinterDevice(QPagedPaintDevice* target) : target_(target) {}
  ~PrinterDevice() override {
    if (painter_.isActive()) painter_.end();
  }
  // Must succeed before anything is drawn. While the painter is inactive, painter() returns
  // nullptr and figures are dropped.
  bool begin() { return painter_.begin(target_); }
  // The printable area inside the margins, in device pixels with its origin at 0,0. A4 portrait at
  // 300 dpi with 10 mm margins is about 2244 by 3272.
  Rct clientRect() const override {
    const QRect r = target_->pageLayout().paintRectPixels(target_->logicalDpiX());
    return {0, 0, r.width(), r.height()};
  }
  bool invertingModes() const override { return false; }
  bool newPage() { return target_->newPage(); }
  // No ligatures on paper: the page's text reads back (searched, copied)
  // letter by letter as it was written.
  QFont qtFont() const override {
    QFont font = PainterDevice::qtFont();
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
  }

  // Page bookkeeping shared by printOpenPage, printNextBand and printClosePage.
  int pagesOpened = 0;
  bool pageOpen = false;
  bool bandGiven = false;

 protected:
  QPainter* painter() override { return painter_.isActive() ? &painter_ : nullptr; }
  const QPaintDevice* paintDevice() const override { return target_; }
  void clipChanged() override {
    if (!painter_.isActive()) return;
    if (hasClip_) painter_.setClipRect(toQRect(clip_));
    else painter_.setClipping(false);
  }

 private:
  QPagedPaintDevice* target_;
  QPainter painter_;
};

}  // namespace

// Fails for null, an unknown paper, a resolution outside 72 to 2400, or a margin below 0 or of 50
// mm and more.
bool printRecordValid(const PrintRecord* record) {
  QPageSize::PageSizeId id;
  return record && paperId(record->paper, &id) && record->resolution >= 72 &&
         record->resolution <= 2400 && record->marginMm >= 0 && record->marginMm < 50;
}

bool printDialogsAvailable() { return canShowDialogs(); }

bool pageSetupDialog(PrintRecord* record) {
  if (!record || !canShowDialogs()) return false;
  // Only the orientation, the paper and the left margin are read back, since the record keeps one
  // margin for all sides. Its resolution and output file stay as they were.
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageLayout(layoutOf(*record));
  QPageSetupDialog dialog(&printer);
  if (dialog.exec() != QDialog::Accepted) return false;
  const QPageLayout l = printer.pageLayout();
  record->landscape = l.orientation() == QPageLayout::Landscape;
  record->paper = paperName(l.pageSize().id());
  record->marginMm = l.margins(QPageLayout::Millimeter).left();
  return true;
}

bool printStart(const PageRoutine& routine, PrintRecord* record) {
  // Refuses a missing routine, an invalid record, and a call made while a job is already running.
  if (!routine || !printRecordValid(record) || g_job) return false;
  Job job;
  job.record = record;
  // A named output file is written as PDF at the record's resolution; otherwise a printer is
  // picked in the print dialog.
  if (!record->outputFile.empty()) {
    job.pdf = std::make_unique<QPdfWriter>(QString::fromStdString(record->outputFile));
    job.pdf->setResolution(record->resolution);
    job.pdf->setPageLayout(layoutOf(*record));
    job.pdf->setCreator(QStringLiteral("skedra"));
  } else {
    if (!canShowDialogs()) return false;
    job.printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    job.printer->setPageLayout(layoutOf(*record));
    QPrintDialog dialog(job.printer.get());
    if (dialog.exec() != QDialog::Accepted) return false;
    record->printerName = job.printer->printerName().toStdString();
  }
  // Windows made in the routine must be destroyed before it returns, because the Job's writer or
  // printer goes away when printStart returns.
  g_job = &job;
  const bool ok = routine(record);
  g_job = nullptr;
  return ok;
}

// Only the record of the running job gets a window. If begin() fails, the device is deleted and
// nullptr is returned; the title is not used.
Device* printCreateWindow(PrintRecord* record, const std::string&) {
  if (!g_job || record != g_job->record) return nullptr;
  auto dev = std::make_unique<PrinterDevice>(g_job->device());
  if (!dev->begin()) return nullptr;
  return dev.release();
}

void printDestroyWindow(Device* printWindow) { delete printWindow; }

bool printOpenPage(Device* printWindow) {
  auto* d = dynamic_cast<PrinterDevice*>(printWindow);
  if (!d || d->pageOpen) return false;
  // The first page is the one the device starts with. Each later page asks the target for a new
  // page, and if that fails the page stays closed.
  if (d->pagesOpened > 0 && !d->newPage()) return false;
  d->pageOpen = true;
  d->bandGiven = false;
  ++d->pagesOpened;
  return true;
}

bool printNextBand(Device* printWindow, Rct* band) {
  auto* d = dynamic_cast<PrinterDevice*>(printWindow);
  // One band per page: a second call on the same page, or a call with no page open, returns false.
  if (!d || !d->pageOpen || d->bandGiven || !band) return false;
  d->bandGiven = true;
  *band = d->clientRect();
  return true;
}

bool printClosePage(Device* printWindow) {
  auto* d = dynamic_cast<PrinterDevice*>(printWindow);
  // Closing only clears the flag; the next printOpenPage starts the new page.
  if (!d || !d->pageOpen) return false;
  d->pageOpen = false;
  return true;
}

}  // namespace xvt
