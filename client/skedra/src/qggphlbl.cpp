// The label list's rows as the chart canvas's labels grid follows them.
#include <vector>

#include "qgsub.h"
#include "qgsubgrd.h"

bool QGSGanttSubview::GetLabelRowSteps(int prmPixels, int* prmHiddenP,
                                       std::vector<int>* prmHeightsP) const {
  QGS_TRACE("QGSGanttSubview::GetLabelRowSteps", HV_RET_BOOL);
  const QGSLabelList* list = GetLabelList();
  if (list == nullptr) HV_RETURN(false);
  // Row 0 is the header; the canvas's top line lies that many line heights
  // down the rows that follow it.
  int pixels = list->GetFirstRow() * QGSLabelList::kCanvasLineHeight;
  int row = 1;
  while (row < list->CntRow() && pixels >= list->GetRow(row).height) {
    pixels -= list->GetRow(row).height;
    ++row;
  }
  *prmHiddenP = pixels;
  prmHeightsP->clear();
  for (int covered = -pixels; row < list->CntRow() && covered < prmPixels; ++row) {
    const int height = list->GetRow(row).height;
    prmHeightsP->push_back(height);
    covered += height;
  }
  HV_RETURN(true);
}
