// The progress bar that the chart data report to while a chart loads. The
// document passes one to QGSGanttData::Load; QGSFormsProgress (qglibdll.h)
// shows it through the companion forms library. The texts, chart-type
// names, locales and path splitting the chart data use are the viewer's
// own (qglibutl.h); the colours are in qggntfct.h.
#pragma once

#include <cstdint>

#include "hvlib.h"
#include "qglibutl.h"

// The progress bar shown while a chart loads.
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
