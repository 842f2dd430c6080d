// Services that the chart data call and that live elsewhere in the viewer:
// texts by number, chart-type names, the data and interface locales, path
// splitting, the language's font family and the progress bar of the
// companion forms library.
//
// qgdtasvc.cpp gives each of them a simple default body so that the chart
// data can be built and tested on their own; the viewer's own services
// replace those bodies.
#pragma once

#include <cstdint>

#include "hvlib.h"

// ---------------------------------------------------------------------------
// Texts and languages
// ---------------------------------------------------------------------------

// The interface text of a message number with its first "&" removed. The
// text stays valid until the next call.
const char* QGSGetString(long prmMessage);

// Each out name receives a new copy (free with hvmemfre) of the name of its
// code, or nullptr when the code has no name.
void QGSGetChartTypeNames(int prmObjectKind, char** prmObjectNameP, int prmLineKind,
                          char** prmLineNameP, int prmScheduleKind, char** prmScheduleNameP);

// The data language (a three-letter code; empty means the interface
// language) and the switch of the collation between it and the interface
// language.
void QGSSetDataLanguage(const char* prmCodeP);
void QGSUseDataLocale();
void QGSUseInterfaceLocale();

// Splits a path into drive (with its colon; always empty here), directory
// (with its trailing separator, "/" or "\\"), file name and extension (with
// its dot). Each buffer holds QGS_MAX_PATH bytes; longer parts are cut.
constexpr int QGS_MAX_PATH = 1024;
void QGSSplitPath(const char* prmPathP, char* prmDriveP, char* prmDirP, char* prmNameP,
                  char* prmExtP);

// The font family of the selected language, in which texts are drawn.
const char* QGSGetLanguageFont();

// ---------------------------------------------------------------------------
// Progress bar with a Cancel button
// ---------------------------------------------------------------------------

// The progress bar shown while a chart loads. The document passes one to
// QGSGanttData::Load; the companion library's progress bar implements it.
class QGSLoadProgress {
 public:
  virtual ~QGSLoadProgress() = default;
  virtual void Show(const char* prmTitleP) = 0;
  virtual void SetText(const char* prmTextP) = 0;
  virtual void SetProgression(int prmPercent) = 0;
  // Non-zero once the user has pressed Cancel.
  virtual int IsCancelled() = 0;
  virtual void Hide() = 0;
};

// A progress bar that shows nothing and is never cancelled.
class QGSNoProgress : public QGSLoadProgress {
 public:
  void Show(const char*) override {}
  void SetText(const char*) override {}
  void SetProgression(int) override {}
  int IsCancelled() override { return 0; }
  void Hide() override {}
};
