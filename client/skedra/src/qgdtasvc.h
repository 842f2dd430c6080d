// Services that the chart data call and that live elsewhere in the viewer:
// block colours and the progress bar of the companion forms library. The
// texts, chart-type names, locales and path splitting they use are the
// viewer's own (qglibutl.h).
//
// qgdtasvc.cpp gives the colours a simple default body so that the chart
// data can be built and tested on their own.
#pragma once

#include <cstdint>

#include "hvlib.h"
#include "qglibutl.h"

// ---------------------------------------------------------------------------
// Colours
// ---------------------------------------------------------------------------

// The colour of a value in a colour mode: -2 the twelve constraint colours,
// -1 none (0), 1, 2, 3 and 10 a colour hashed from the value (0 gives the
// default grey 0x09A0A0A0).
int32_t QGSGetColor(int32_t prmValue, int prmMode);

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
