// Recording back end: keeps a log of the figures drawn with the drawing state
// in force, for tests of coordinates, colours and order. Text metrics are the
// fixed ones (see setFixedFontMetrics).
#pragma once

#include <string>
#include <vector>

#include "xvt/xvt.h"

namespace xvt {

struct DrawCall {
  enum Kind { LINE, RECT, TEXT } kind;
  DrawTools tools;
  FontDesc font;
  Pnt from, to;  // LINE; TEXT: from is the baseline point
  bool arrowBegin = false, arrowEnd = false;
  Rct rect;      // RECT
  std::string text;
  Rct clip;
};

class RecordingDevice : public Device {
 public:
  explicit RecordingDevice(Rct client = {0, 0, 640, 480}) : client_(client) {}
  Rct clientRect() const override { return client_; }
  void setClientRect(const Rct& r) { client_ = r; }
  FontMetrics metrics() const override;
  int textWidth(std::string_view utf8) const override;
  void invalidate(const Rct& r) override { invalidated.push_back(r); }
  void updateNow() override { ++updates; }

  std::vector<DrawCall> calls;
  std::vector<Rct> invalidated;
  int updates = 0;

 protected:
  void doLine(Pnt from, Pnt to, bool arrowBegin, bool arrowEnd) override;
  void doRect(const Rct& r) override;
  void doText(int x, int y, std::string_view utf8) override;

 private:
  Rct client_;
};

}  // namespace xvt
