// Printing: a print record (page setup), a synchronous print job whose page
// routine runs on the calling (GUI) thread, print windows, pages and bands
// (one band per page). Output goes to a PDF file named in the record or, when
// the record names none, to a printer chosen in Qt's print dialog.
#pragma once

#include <functional>
#include <string>

#include "xvt/xvt.h"

namespace xvt {

struct PrintRecord {
  bool landscape = false;
  std::string paper = "A4";      // "A4", "Letter", "Legal", "A3"
  double marginMm = 10.0;
  int resolution = 300;          // device pixels per inch
  std::string outputFile;        // PDF file; empty: ask for a printer
  std::string printerName;       // filled in when a printer was chosen
};

bool printRecordValid(const PrintRecord* record);

// Whether the page-setup and print dialogs can be shown to a person (a
// widget application on a real display, not offscreen).
bool printDialogsAvailable();

// The page-setup dialog on a record. Returns false when cancelled or when no
// GUI can be shown (offscreen), leaving the record unchanged.
bool pageSetupDialog(PrintRecord* record);

// Runs the page routine once, synchronously; returns its result, or false
// when the job could not start (no output chosen, dialog cancelled).
using PageRoutine = std::function<bool(PrintRecord*)>;
bool printStart(const PageRoutine& routine, PrintRecord* record);

// Within a page routine: the print window (a Device) for the record, or
// nullptr when none can be made; its client rectangle is the printable area.
Device* printCreateWindow(PrintRecord* record, const std::string& title = "");
void printDestroyWindow(Device* printWindow);
bool printOpenPage(Device* printWindow);
// The next band of the open page: the whole page once, then false.
bool printNextBand(Device* printWindow, Rct* band);
bool printClosePage(Device* printWindow);

}  // namespace xvt
