// The schedule analysis views: how late each block is against a reference
// date (the comparison view and the palette's current value), how much its
// lateness grows over its predecessor's, which schedule constraint governs
// it (the constraint view and the constraint markers), how the blocks linked
// to it are synchronised, and the per-label statistics of the displayed
// lines.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "hvlib.h"
#include "qgdta.h"
#include "qgdtablk.h"
#include "qgdtadel.h"
#include "qgdtalnk.h"
#include "qgdtaviw.h"
#include "qggntfct.h"
#include "qggph.h"
#include "qglibdll.h"
#include "qglibutl.h"
#include "qgsub.h"
#include "qgsubgrd.h"
#include "qgsubpal.h"

namespace {

constexpr int32_t kLeftOut = QGS_COLOR_DEFAULT_GREY;
constexpr long kCompareProgress = 550317;
constexpr long kConstraintProgress = 550318;
constexpr long kSynchronisationProgress = 550319;

// Views 1 (comparison) and 2 (schedule constraints) are built in; custom
// views start at 3.
constexpr int kComparisonView = 1;
constexpr int kFirstCustomView = 3;

int32_t Clamped(int64_t prmValue) {
  return static_cast<int32_t>(std::clamp<int64_t>(prmValue, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// The reference date kind of each compare date mode.
constexpr int kReferenceKinds[5] = {QGSDUEDATE, QGSPLANNEDDATE, QGSLEVELEDDATE,
                                    QGSCALCULATEDDATE, QGSBACKUPDATE};

// Seconds by which the shown dates are later than the reference dates,
// compared at the begin (kind 0), the end (1) or as durations (2); 0 when
// either side is not set.
int32_t CompareDates(int64_t prmBegin, int64_t prmEnd, int64_t prmReferenceBegin,
                     int64_t prmReferenceEnd, int prmKind) {
  int64_t actual = 0, reference = 0;
  switch (prmKind) {
    case 0:
      actual = prmBegin;
      reference = prmReferenceBegin;
      break;
    case 1:
      actual = prmEnd;
      reference = prmReferenceEnd;
      break;
    case 2:
      actual = prmEnd - prmBegin;
      reference = prmReferenceEnd - prmReferenceBegin;
      break;
    default:
      HV_DEFAULT_ASSERT();
      break;
  }
  return actual != 0 && reference != 0 ? Clamped(actual - reference) : 0;
}

// The text of a constraint type on its marker, and the text's colour.
struct MarkerText {
  long message;  // 0: the fixed text
  int32_t color;
};

MarkerText MarkerTextOf(int prmType) {
  switch (prmType) {
    case 1: return {550188, QGS_COLOR_BLACK};   // machine
    case 2: return {550187, QGS_COLOR_WHITE};   // employee
    case 3: return {550198, QGS_COLOR_BLACK};   // tool
    case 4: return {550192, QGS_COLOR_BLACK};   // predecessor
    case 5: return {550194, QGS_COLOR_BLACK};   // subassembly
    case 6: return {550199, QGS_COLOR_BLACK};   // wait
    case 7: return {550189, QGS_COLOR_BLACK};   // raw material
    case 8: return {550191, QGS_COLOR_WHITE};   // perishability between operations
    case 9: return {550190, QGS_COLOR_WHITE};   // perishability within operations
    case 10: return {550186, QGS_COLOR_BLACK};  // fixed buffer
    case 11: return {550185, QGS_COLOR_WHITE};  // dynamic buffer
    case 12: return {0, QGS_COLOR_WHITE};       // transfer time
    default: return {550294, QGS_COLOR_BLACK};
  }
}

// The palette counts a lateness as on time (its converted value 0),
// earlier (below 0) or later (above 0); the converted value follows the
// lateness's sign and grows with it. The two limits of the on-time band,
// found once through the palette itself, class the lateness of every block
// without a call per block.
struct LatenessBand {
  int64_t earlierTo;  // the latest lateness counted earlier
  int64_t laterFrom;  // the earliest lateness counted later
};

LatenessBand BandOf(const QGSColorPalette& prmPalette) {
  constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  auto converted = [&](int64_t prmSeconds) {
    return prmPalette.ConvertValue(static_cast<int32_t>(prmSeconds));
  };
  LatenessBand band{kMin - 1, kMax + 1};
  if (converted(kMax) > 0) {
    int64_t onTime = 0, later = kMax;
    while (later - onTime > 1) {
      const int64_t middle = onTime + (later - onTime) / 2;
      (converted(middle) > 0 ? later : onTime) = middle;
    }
    band.laterFrom = later;
  }
  if (converted(kMin) < 0) {
    int64_t earlier = kMin, onTime = 0;
    while (onTime - earlier > 1) {
      const int64_t middle = earlier + (onTime - earlier) / 2;
      (converted(middle) < 0 ? earlier : onTime) = middle;
    }
    band.earlierTo = earlier;
  }
  return band;
}

// The progress bar of a view update, while the companion library is there.
class ViewProgress {
 public:
  ViewProgress(long prmTitle, int prmGroups) : groups_(prmGroups) {
    if (QGSFormsLibrary::IsLoaded() != 0) {
      const char* title = QGSGetString(prmTitle);
      forms_.PBShow(title != nullptr ? title : "", 5);
      shown_ = true;
    }
  }
  ~ViewProgress() {
    if (shown_) forms_.PBHide();
  }
  ViewProgress(const ViewProgress&) = delete;
  ViewProgress& operator=(const ViewProgress&) = delete;
  // After line group g (from 0).
  void Done(int prmGroup) {
    if (shown_ && groups_ > 0)
      forms_.PBSetProgression(static_cast<int>(static_cast<int64_t>(prmGroup) * 100 / groups_));
  }

 private:
  QGSFormsLibrary forms_;
  int groups_;
  bool shown_ = false;
};

// The label of each canvas line: the label list's rows from row 1, each
// covering its height in canvas lines; -1 for a line no row covers.
std::vector<int> LineLabels(const QGSLabelList* prmListP, const QGSGraph* prmGraphP) {
  std::vector<int> labels(static_cast<size_t>(std::max(prmGraphP->CntRowData(), 0)), -1);
  const int lineHeight = std::max(prmGraphP->GetLineHeight(), 1);
  size_t line = 0;
  for (int r = 1; r < prmListP->CntRow() && line < labels.size(); ++r) {
    const QGSLabelRow row = prmListP->GetRow(r);
    for (int k = 0; k < row.height / lineHeight && line < labels.size(); ++k)
      labels[line++] = row.labelIndex;
  }
  return labels;
}

// The counts of the label statistics over some lines of one label.
struct LabelCounters {
  int earlier = 0, onTime = 0, later = 0, blocks = 0;
  int64_t downTime = 0, duration = 0;
  void Add(const LabelCounters& prmOther) {
    earlier += prmOther.earlier;
    onTime += prmOther.onTime;
    later += prmOther.later;
    blocks += prmOther.blocks;
    downTime += prmOther.downTime;
    duration += prmOther.duration;
  }
};

// Lines in a row of one label (-1: lines without a label) and their counts.
struct LabelRun {
  int label;
  LabelCounters counters;
};

// What the counting of a piece of the lines found.
struct LabelRuns {
  std::vector<LabelRun> runs;
  int unknownKinds = 0;  // blocks of neither kind
};

}  // namespace

// ---- Compare values ----

void QGSGanttSubview::GetCompareDates(int prmBlockIndex, int32_t* prmBeginP, int32_t* prmEndP) {
  QGS_TRACE("QGSGanttSubview::GetCompareDates", HV_RET_NONE);
  *prmBeginP = 0;
  *prmEndP = 0;
  QGSGanttData* data = GetGanttData();
  if (data == nullptr || prmBlockIndex < 0 || prmBlockIndex >= data->CntBlock()) return;
  if (data->GetGanttView()->GetCurrentViewIndex() >= kFirstCustomView) return;
  if (compareDateMode < 0 || compareDateMode > 4) {
    HV_DEFAULT_ASSERT();
    return;
  }
  const QGSGanttBlock* block = data->GetBlock(prmBlockIndex);
  *prmBeginP = block->GetBeginDate(kReferenceKinds[compareDateMode]);
  *prmEndP = block->GetEndDate(kReferenceKinds[compareDateMode]);
}

int32_t QGSGanttSubview::GetCompareValue(int prmBlockIndex) {
  QGS_TRACE("QGSGanttSubview::GetCompareValue", HV_RET_INT);
  QGSGanttData* data = GetGanttData();
  if (data == nullptr || prmBlockIndex < 0 || prmBlockIndex >= data->CntBlock()) HV_RETURN(0);
  QGSGanttView* views = data->GetGanttView();
  const int view = views->GetCurrentViewIndex();
  if (view >= kFirstCustomView) HV_RETURN(views->GetValue(view, prmBlockIndex));

  int32_t referenceBegin = 0, referenceEnd = 0;
  GetCompareDates(prmBlockIndex, &referenceBegin, &referenceEnd);
  const QGSGanttBlock* block = data->GetBlock(prmBlockIndex);
  const int mode = data->GetDateMode();
  HV_RETURN(CompareDates(block->GetBeginDate(mode), block->GetEndDate(mode), referenceBegin,
                         referenceEnd, compareKind));
}

void QGSGanttSubview::UpdateLateness() {
  QGS_TRACE("QGSGanttSubview::UpdateLateness", HV_RET_NONE);
  QGSGanttData* data = GetGanttData();
  if (data == nullptr || ganttGraphP->CntCurrentBlock() == 0) {
    ganttColorPaletteP->SetCurrentValue(0, 0);
    return;
  }
  const int block = ganttGraphP->GetCurrentBlock(0);
  QGSGanttView* views = data->GetGanttView();
  int32_t value = 0;
  if (synchronisation != 0)
    value = views->GetValue(views->GetCurrentViewIndex(), block);
  else if ((compareOptions & 4) != 0)
    value = views->GetValue(kComparisonView, block);
  else
    value = GetCompareValue(block);
  ganttColorPaletteP->SetCurrentValue(value, 1);
}

int QGSGanttSubview::UpdateCompareView() {
  QGS_TRACE("QGSGanttSubview::UpdateCompareView", HV_RET_INT);
  QGSGanttData* data = GetGanttData();
  if (data == nullptr) HV_RETURN(0);
  QGSGanttView* views = data->GetGanttView();
  const int view = views->GetCurrentViewIndex();
  if (compareOn != 1 || views->GetViewType(view) != -1) HV_RETURN(0);

  const int groups = data->CntConnection();
  ViewProgress progress(kCompareProgress, groups);
  for (int g = 0; g < groups; ++g) {
    const QGSGanttConnection* group = data->GetConnection(g);
    for (int c = 0; c < group->CntChild(); ++c) {
      const int block = group->GetChild(c);
      int32_t value = GetCompareValue(block);
      int32_t color = kLeftOut;
      bool leftOut = false;
      if ((compareOptions & 4) != 0) {
        value = GetLatenessIncrease(block);
        if (value == 0) leftOut = true;
        else color = ganttColorPaletteP->GetDurationColor_1(value);
      } else {
        color = ganttColorPaletteP->GetDurationColor_1(value);
      }
      if (!leftOut && (((compareOptions & 1) == 0 && value < 0) ||
                       ((compareOptions & 2) == 0 && value > 0)))
        color = kLeftOut;
      views->SetValue(view, block, value);
      views->SetColor(view, block, color);
    }
    progress.Done(g);
  }
  HV_RETURN(1);
}

// ---- Lateness increase ----

int QGSGanttSubview::IsIncrease(int prmPredecessor, int prmBlockIndex, int32_t* prmValueP) {
  QGS_TRACE("QGSGanttSubview::IsIncrease", HV_RET_INT);
  const int32_t before = GetCompareValue(prmPredecessor);
  const int32_t value = GetCompareValue(prmBlockIndex);
  const double converted = ganttColorPaletteP->ConvertValue(value);
  if ((converted > 0 && value > before) || (converted < 0 && value < before)) {
    *prmValueP = Clamped(static_cast<int64_t>(value) - before);
    HV_RETURN(1);
  }
  *prmValueP = 0;
  HV_RETURN(0);
}

int32_t QGSGanttSubview::GetLatenessIncrease(int prmBlockIndex) {
  QGS_TRACE("QGSGanttSubview::GetLatenessIncrease", HV_RET_INT);
  QGSGanttData* data = GetGanttData();
  if (data == nullptr || prmBlockIndex < 0 || prmBlockIndex >= data->CntBlock()) HV_RETURN(0);

  // A resource constraint (machine, employee, tool): the block just before
  // it in the chart's block order is its predecessor.
  const int type = GetChildConstraintType(prmBlockIndex);
  if (type >= 1 && type <= 3) {
    int32_t value = 0;
    if (prmBlockIndex > 0) IsIncrease(prmBlockIndex - 1, prmBlockIndex, &value);
    HV_RETURN(value);
  }

  // Otherwise the first link group that names a predecessor of the block.
  // Groups of object links take part; custom groups, resource groups and
  // groups of another kind read from a link file do not.
  const QGSGanttLink* links = data->GetGanttLink();
  int32_t result = 0;
  for (int g = 0; g < links->CntGroup(); ++g) {
    const int dataType = links->GetGroupDataType(g);
    if (dataType < 1 || dataType > 7) continue;
    int32_t accumulated = 0;
    bool found = false;
    for (int l = 0; l < links->CntLink(g); ++l) {
      int from = -1, to = -1, value = 0;
      links->GetLink(&from, &to, &value, g, l);
      int predecessor = -1;
      if (prmBlockIndex == from && value == -1) predecessor = to;
      else if (prmBlockIndex == to && value == 1) predecessor = from;
      if (predecessor < 0) continue;
      found = true;
      int32_t increase = 0;
      if (IsIncrease(predecessor, prmBlockIndex, &increase) != 0)
        accumulated = increase > 0 ? std::max(accumulated, increase)
                                   : std::min(accumulated, increase);
    }
    result = accumulated;
    if (found) break;
  }
  HV_RETURN(result);
}

// ---- Constraints ----

int QGSGanttSubview::GetChildConstraintType(int prmBlockIndex) {
  QGS_TRACE("QGSGanttSubview::GetChildConstraintType", HV_RET_INT);
  QGSGanttData* data = GetGanttData();
  if (data == nullptr || prmBlockIndex < 0 || prmBlockIndex >= data->CntBlock()) HV_RETURN(0);
  const QGSGanttDelay* delay = data->GetGanttDelay();
  if (delay == nullptr) HV_RETURN(0);
  const int entry = delay->GetDelayBlockIndex(prmBlockIndex, data->GetBlock(prmBlockIndex)->GetId());
  if (entry < 0) HV_RETURN(0);
  int id = 0, type = 0;
  HVMoment moment = 0;
  int position = -1;
  switch (constraintKind) {
    case 0: position = delay->GetDelayFirst(entry, &id, &type, &moment); break;
    case 1: position = delay->GetDelayLast(entry, &id, &type, &moment); break;
    case 2: position = delay->GetDelayMax(entry, &id, &type, &moment); break;
    default: HV_DEFAULT_ASSERT(); HV_RETURN(0);
  }
  HV_RETURN(position < 0 ? 0 : type);
}

void QGSGanttSubview::UpdateConstraintMarkers(int prmBlockIndex, int prmAdd, int prmRedraw) {
  QGS_TRACE("QGSGanttSubview::UpdateConstraintMarkers", HV_RET_NONE);
  QGSGanttData* data = GetGanttData();
  if (data == nullptr || prmBlockIndex < 0 || prmBlockIndex >= data->CntBlock()) return;
  const QGSGanttBlock* block = data->GetBlock(prmBlockIndex);
  QGSGanttDelay* delay = data->GetGanttDelay();
  if (block->GetType() != QGSWORKBLOCK || delay == nullptr) return;
  if (prmAdd != 0 && (constraintOptions & 1) == 0) return;
  const int entry = delay->GetDelayBlockIndex(prmBlockIndex, block->GetId());
  if (entry < 0) return;
  for (int i = delay->CntDelay_1(entry) - 1; i >= 0; --i) {
    const int type = delay->GetDelayType(entry, i);
    const HVMoment moment = delay->GetDelayDate(entry, i);
    if (prmAdd == 0) {
      ganttGraphP->DelDateMarker(prmBlockIndex, type, moment, prmRedraw);
      continue;
    }
    std::string label;
    int32_t labelColor = QGS_COLOR_BLACK;
    if ((constraintOptions & 2) != 0) {
      const MarkerText text = MarkerTextOf(type);
      const char* message = text.message != 0 ? QGSGetMessage(text.message) : "TRANSFER TIME";
      label = message != nullptr ? message : "";
      labelColor = text.color;
    }
    ganttGraphP->AddDateMarker(prmBlockIndex, type, moment, QGSGetColor(type, -2),
                               label.empty() ? nullptr : label.c_str(), labelColor, 0, 0);
    if (delay->GetValidType(type) == 1)
      ganttGraphP->ShowDateMarker_2(prmBlockIndex, type, moment, prmRedraw);
    else
      ganttGraphP->HideDateMarker_2(prmBlockIndex, type, moment, prmRedraw);
  }
}

int QGSGanttSubview::UpdateDelayView() {
  QGS_TRACE("QGSGanttSubview::UpdateDelayView", HV_RET_INT);
  QGSGanttData* data = GetGanttData();
  if (data == nullptr || data->GetGanttDelay() == nullptr) HV_RETURN(0);
  QGSGanttView* views = data->GetGanttView();
  const int view = views->GetCurrentViewIndex();
  if (views->GetViewType(view) != -2) HV_RETURN(0);

  const int groups = data->CntConnection();
  ViewProgress progress(kConstraintProgress, groups);
  for (int g = 0; g < groups; ++g) {
    const QGSGanttConnection* group = data->GetConnection(g);
    for (int c = 0; c < group->CntChild(); ++c) {
      const int block = group->GetChild(c);
      const int type = GetChildConstraintType(block);
      int32_t color = kLeftOut;
      if (type != 0) {
        color = QGSGetColor(type, -2);
        const double x = ganttColorPaletteP->ConvertValue(GetCompareValue(block));
        if ((x == 0 && (compareOptions & 3) != 3) || (x < 0 && (compareOptions & 1) == 0) ||
            (x > 0 && (compareOptions & 2) == 0) ||
            ((compareOptions & 4) != 0 && GetLatenessIncrease(block) == 0))
          color = kLeftOut;
      }
      views->SetValue(view, block, type);
      views->SetColor(view, block, color);
    }
    progress.Done(g);
  }
  HV_RETURN(1);
}

// ---- Synchronisation ----

int QGSGanttSubview::UpdateSynchView() {
  QGS_TRACE("QGSGanttSubview::UpdateSynchView", HV_RET_INT);
  QGSGanttData* data = GetGanttData();
  if (data == nullptr || synchronisation == 0) HV_RETURN(0);
  QGSGanttView* views = data->GetGanttView();
  const int view = views->GetCurrentViewIndex();
  if (views->GetViewType(view) != -1) HV_RETURN(0);

  const int groups = data->CntConnection();
  {
    ViewProgress progress(kSynchronisationProgress, groups);
    for (int g = 0; g < groups; ++g) {
      const QGSGanttConnection* group = data->GetConnection(g);
      for (int c = 0; c < group->CntChild(); ++c) {
        const int block = group->GetChild(c);
        if (data->GetBlock(block)->GetType() != QGSWORKBLOCK) continue;
        ganttGraphP->DestroyFocusGroup_1();
        ganttGraphP->IsInTree(block, 0, -1, synchronisationParameter, -1);
        int32_t begin = 0, end = 0, duration = 0, gap = 0;
        ganttGraphP->GetFocusStats(QGSCALCULATEDDATE, &begin, &end, &duration, &gap);
        int32_t value = 0;
        if ((synchronisation & 1) != 0) value = duration;
        else if ((synchronisation & 2) != 0) value = gap;
        else if ((synchronisation & 4) != 0) value = 0;
        else continue;
        views->SetValue(view, block, value);
        views->SetColor(view, block, ganttColorPaletteP->GetDurationColor_1(value));
      }
      progress.Done(g);
    }
  }
  ganttGraphP->DestroyFocusGroup_1();
  HV_RETURN(1);
}

// ---- Label statistics ----

void QGSGanttSubview::ComputeLabelStatistics(int prmRedraw) {
  QGS_TRACE("QGSGanttSubview::ComputeLabelStatistics", HV_RET_NONE);
  for (int& total : statisticsTotals) total = 0;
  QGSGanttData* data = GetGanttData();
  if (data != nullptr) {
    const std::vector<int> lineLabels = LineLabels(ganttLabelListP, ganttGraphP);
    const int mode = data->GetDateMode();
    // The loop visits every displayed block: it reads them through the
    // untraced getters, and computes the compare values itself unless a
    // custom view or a setting out of range asks for GetCompareValue.
    const bool direct = data->GetGanttView()->GetCurrentViewIndex() < kFirstCustomView &&
                        compareDateMode >= 0 && compareDateMode <= 4 && compareKind >= 0 &&
                        compareKind <= 2;
    const int referenceMode = direct ? kReferenceKinds[compareDateMode] : 0;
    const LatenessBand band = BandOf(*ganttColorPaletteP);
    const int first = std::max(ganttGraphP->GetFirstLine(), 0);
    const int last = std::min(ganttGraphP->GetLastLine(), ganttGraphP->CntRowData() - 1);
    const int blockCount = data->CntBlock();
    const int compareKindNow = compareKind;

    // Counts the lines [prmFrom, prmTo) into runs of lines of one label.
    // Untraced when the compare values are computed here, so that runs of
    // lines of a large chart are counted on several threads.
    auto count = [&](int prmFrom, int prmTo, LabelRuns* prmRunsP) {
      LabelRuns& out = *prmRunsP;
      for (int line = prmFrom; line < prmTo; ++line) {
        const int label = lineLabels[static_cast<size_t>(line)];
        if (out.runs.empty() || out.runs.back().label != label) out.runs.push_back({label, {}});
        if (label < 0) continue;
        LabelCounters& counters = out.runs.back().counters;
        for (const int index : ganttGraphP->RowAt(line)) {
          if (index < 0 || index >= blockCount) continue;
          const QGSGanttBlock* block = &data->BlockAt(index);
          const int64_t begin = block->BeginDate(mode), end = block->EndDate(mode);
          const int64_t span = end - begin;
          if (block->Kind() == QGSWORKBLOCK) {
            const int32_t value =
                direct ? CompareDates(begin, end, block->BeginDate(referenceMode),
                                      block->EndDate(referenceMode), compareKindNow)
                       : GetCompareValue(index);
            if (value <= band.earlierTo) ++counters.earlier;
            else if (value >= band.laterFrom) ++counters.later;
            else ++counters.onTime;
            ++counters.blocks;
            counters.duration += span;
          } else if (block->Kind() == QGSDOWNTIMEBLOCK) {
            counters.downTime += span;
          } else {
            ++out.unknownKinds;
          }
        }
      }
    };

    std::vector<int> ends;
    const int lines = std::max(last - first + 1, 0);
    const QGSDisplayPieces pieces = DisplayPieces(blockCount);
    if (direct && pieces.threads && lines > 1) {
      ends = QGSPieceEnds(lines, pieces.blocks, [&](int prmLine) {
        return ganttGraphP->RowAt(first + prmLine).size();
      });
    } else {
      ends.push_back(lines);
    }
    std::vector<LabelRuns> counted(ends.size());
    QGSInPieces(ends.size(), ends.size() > 1, [&](size_t prmPiece) {
      count(first + (prmPiece == 0 ? 0 : ends[prmPiece - 1]), first + ends[prmPiece],
            &counted[prmPiece]);
    });

    // Stores the counters of each run of lines in its label and adds them
    // to the totals; lines without a label are counted nowhere. A run cut
    // by the end of a piece goes on in the next one.
    auto flush = [&](const LabelRun& prmRun) {
      const int label = prmRun.label;
      const LabelCounters& counters = prmRun.counters;
      if (label >= 0 && label < data->CntLabel()) {
        QGSGanttLabel* l = data->GetLabel(label);
        l->SetEarlierCount(counters.earlier);
        l->SetOnTimeCount(counters.onTime);
        l->SetLaterCount(counters.later);
        l->SetBlockCount(counters.blocks);
        l->SetDownTime(Clamped(counters.downTime));
        l->SetDuration(Clamped(counters.duration));
        statisticsTotals[0] += counters.earlier;
        statisticsTotals[1] += counters.onTime;
        statisticsTotals[2] += counters.later;
        statisticsTotals[3] += counters.blocks;
      }
    };
    LabelRun run{-1, {}};
    for (const LabelRuns& piece : counted) {
      for (int k = 0; k < piece.unknownKinds; ++k) HV_DEFAULT_ASSERT();
      for (const LabelRun& next : piece.runs) {
        if (next.label == run.label) {
          run.counters.Add(next.counters);
          continue;
        }
        flush(run);
        run = next;
      }
    }
    flush(run);
  }
  ganttLabelListP->ComputeColumnsWidth((filterMode >> 1) & 1);
  if (prmRedraw == 1) ganttLabelListP->Draw(ganttLabelListP->GetClientRect());
}
