// The recording back end.
#include "xvt/recorder.h"

#include "internal.h"

namespace xvt {

// Measures with the fixed rules rather than a real font: for an 8-point font each character is
// 8*7/10 = 5 wide, so "ab" measures 10.
FontMetrics RecordingDevice::metrics() const { return fixedMetricsOf(font_); }
int RecordingDevice::textWidth(std::string_view utf8) const { return fixedTextWidth(font_, utf8); }

// Each figure is logged with the tools, font and clip in force when it is drawn, so later state
// changes leave earlier entries as they were.
void RecordingDevice::doLine(Pnt from, Pnt to, bool arrowBegin, bool arrowEnd) {
  // Fields that do not apply to a line, such as the rectangle and the text, stay empty.
  DrawCall c{DrawCall::LINE, tools_, font_, from, to, arrowBegin, arrowEnd, {}, {}, clip()};
  calls.push_back(std::move(c));
}

void RecordingDevice::doRect(const Rct& r) {
  DrawCall c{DrawCall::RECT, tools_, font_, {}, {}, false, false, r, {}, clip()};
  calls.push_back(std::move(c));
}

void RecordingDevice::doText(int x, int y, std::string_view utf8) {
  DrawCall c{DrawCall::TEXT, tools_, font_, {x, y}, {}, false, false, {}, std::string(utf8), clip()};
  calls.push_back(std::move(c));
}

}  // namespace xvt
