// Block moves, undo, the stored moves and the time fence.
//
// Every record of the move list is {block id, begin before the move, from
// label id, to label id}. The records are read and written in one date
// kind, the one the first of them was made in (movesDateMode): an undo or
// a save after the chart switched to another date kind still puts back and
// writes the dates the moves changed.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/menu.h"
#include "framework/window.h"
#include "qgdta.h"
#include "qgdtablk.h"
#include "qgdtadel.h"
#include "qggph.h"
#include "qglibdll.h"
#include "qglibutl.h"
#include "qgsqlmov.h"
#include "qgsub.h"
#include "qgsubbar.h"
#include "qgsubgrd.h"

namespace {

constexpr int kFenceMarker = -1001;
constexpr int kOffsetMarker = -1000;
constexpr int32_t kFenceColor = 0xBFBF3F;
constexpr int32_t kBlack = 0x07000000;
constexpr int kCanvasLineHeight = 22;
// The question whether to save the moves before the window closes:
// task-modal, question icon, Yes / No / Cancel.
constexpr unsigned kYesNoCancelStyle = 0x2023;

// A text fetched by number followed by a line break (the boxes' form).
std::string Line(long prmMessage) {
  std::string text = QGSGetMessage(prmMessage);
  text += "\n";
  return text;
}

// The blocks of the records by their codes, each once, in the records'
// order: the first few, then how many more. A step that is not in this
// chart is named by its identifier.
std::string BlocksNamed(QGSGanttData* prmDataP, const std::vector<QGSMoveRecord>& prmRecords) {
  constexpr size_t kNamed = 5;
  std::vector<int32_t> ids;
  for (const QGSMoveRecord& r : prmRecords)
    if (std::find(ids.begin(), ids.end(), r.blockId) == ids.end()) ids.push_back(r.blockId);
  std::string names;
  for (size_t i = 0; i < ids.size() && i < kNamed; ++i) {
    if (!names.empty()) names += ", ";
    const int index = prmDataP != nullptr ? prmDataP->FindBlockIndex(ids[i]) : -1;
    const char* code = index >= 0 ? prmDataP->GetBlock(index)->GetCode() : nullptr;
    if (code != nullptr && code[0] != '\0') {
      names += code;
    } else {
      char unknown[128];
      hvsnfmt(unknown, sizeof unknown,
              QGSGetFormat(550561, "d", "step %d (not in this chart)"),
              static_cast<int>(ids[i]));
      names += unknown;
    }
  }
  if (ids.size() <= kNamed) return names;
  char text[1024];
  hvsnfmt(text, sizeof text, QGSGetFormat(550562, "s,d", "%s and %d more"), names.c_str(),
          static_cast<int>(ids.size() - kNamed));
  return text;
}

// The line group (connection) whose children hold the block; -1 when none.
int GroupOfBlock(QGSGanttData* prmDataP, int prmBlockIndex) {
  for (int g = 0; g < prmDataP->CntConnection(); ++g)
    if (prmDataP->FindChildConnection_2(prmBlockIndex, g) >= 0) return g;
  return -1;
}

// Re-sorts the blocks of the label's group (nothing for an unknown label).
void SortGroupOfLabel(QGSGanttData* prmDataP, int prmLabelIndex) {
  if (prmLabelIndex < 0) return;
  const int group = prmDataP->FindParentConnection(prmLabelIndex);
  if (group >= 0) prmDataP->SortConnectionChild_2(group);
}

// Puts the block at a new begin in a date kind, keeping its duration.
void PutBlockAt(QGSGanttBlock* prmBlockP, int prmDateMode, int32_t prmBegin) {
  const int32_t begin = prmBlockP->GetBeginDate(prmDateMode);
  const int32_t end = prmBlockP->GetEndDate(prmDateMode);
  prmBlockP->SetBeginDate(prmDateMode, prmBegin);
  prmBlockP->SetEndDate(prmDateMode, prmBegin + (end - begin));
}

// The records of a vector.
std::vector<QGSMoveRecord> RecordsOf(const HVVector* prmMovesP) {
  const QGSMoveRecord* records = hvvecdat<QGSMoveRecord>(prmMovesP);
  return std::vector<QGSMoveRecord>(records, records + prmMovesP->count);
}

// A vector of the records; the caller frees it.
HVVector VectorOf(const std::vector<QGSMoveRecord>& prmRecords) {
  HVVector v;
  hvvecini(&v, 10);
  for (const QGSMoveRecord& record : prmRecords) hvvecadd(&v, record);
  return v;
}

}  // namespace

// ---- Checks asked by the canvas ----

bool QGSGanttSubview::IsDuplicated(int prmBlockIndex) {
  QGS_TRACE("QGSGanttSubview::IsDuplicated", HV_RET_BOOL);
  QGSGanttData* data = GetGanttData();
  if (data == nullptr || prmBlockIndex < 0 || prmBlockIndex >= data->CntBlock()) HV_RETURN(false);
  const int id = data->GetBlock(prmBlockIndex)->GetId();
  const int position = data->FindSortIndex(id);
  if (position < 0) HV_RETURN(false);
  const int next = data->GetSortedBlockIndex(position + 1);  // -1 past the end
  if (next < 0 || data->GetBlock(next)->GetId() != id) HV_RETURN(false);
  QGSFormsLibrary forms;
  forms.ErrorBox("", "Block moves are not allowed on parallel work teams");
  HV_RETURN(true);
}

bool QGSGanttSubview::MoveBlockCheckConstraints(int prmBlockIndex, int32_t* prmMomentP) {
  QGS_TRACE("QGSGanttSubview::MoveBlockCheckConstraints", HV_RET_BOOL);
  QGSGanttData* data = GetGanttData();
  int32_t limit = 0;
  if (data != nullptr && prmBlockIndex >= 0 && prmBlockIndex < data->CntBlock()) {
    QGSGanttBlock* block = data->GetBlock(prmBlockIndex);
    QGSGanttDelay* delay = data->GetGanttDelay();
    if (block->GetType() == 1 && (constraintOptions & 1) != 0 && delay != nullptr) {
      const int entry = delay->GetDelayBlockIndex(prmBlockIndex, block->GetId());
      if (entry >= 0) {
        const int position = delay->GetDelayIndex(entry, 2);
        if (position >= 0) limit = delay->GetDelayDate(entry, position);
      }
    }
  }
  if (*prmMomentP < limit) {
    *prmMomentP = limit;
    HV_RETURN(false);
  }
  HV_RETURN(true);
}

int QGSGanttSubview::LineToLabelIndex(int prmLine) const {
  QGS_TRACE("QGSGanttSubview::LineToLabelIndex", HV_RET_INT);
  if (ganttLabelListP == nullptr) HV_RETURN(-1);
  int first = 1;  // the first line position of the row, from 1
  for (int r = 1; r < ganttLabelListP->CntRow(); ++r) {
    const QGSLabelRow row = ganttLabelListP->GetRow(r);
    const int lines = row.height / kCanvasLineHeight;
    if (prmLine + 1 >= first && prmLine + 1 < first + lines) HV_RETURN(row.labelIndex);
    first += lines;
  }
  HV_RETURN(-1);
}

int QGSGanttSubview::MoveBlockCheckLabels(int prmBlockIndex, int32_t, int prmOldLine,
                                          int prmNewLine) {
  QGS_TRACE("QGSGanttSubview::MoveBlockCheckLabels", HV_RET_INT);
  QGSGanttData* data = GetGanttData();
  if (connection == nullptr || data == nullptr) HV_RETURN(0);
  const int from = LineToLabelIndex(prmOldLine);
  const int to = LineToLabelIndex(prmNewLine);
  if (from < 0 || to < 0 || prmBlockIndex < 0 || prmBlockIndex >= data->CntBlock()) HV_RETURN(0);
  const int toId = data->GetLabel(to)->GetId();
  if (data->GetLabel(from)->GetId() == toId) HV_RETURN(0);
  HV_RETURN(QGSIsResourceQualified(connection, data->GetBlock(prmBlockIndex)->GetId(), toId));
}

// ---- Moving a block ----

int QGSGanttSubview::MoveBlock(int prmBlockIndex, int32_t prmNewBegin, int prmOldLine,
                               int prmNewLine) {
  QGS_TRACE("QGSGanttSubview::MoveBlock", HV_RET_INT);
  QGSGanttData* data = GetGanttData();
  const int mode = data != nullptr ? data->GetDateMode() : 0;
  // Refused without a word: moves disabled, a block or line the chart does
  // not have, a date kind other than the recorded moves'.
  if (movesEnabled != 1 || data == nullptr || prmBlockIndex < 0 ||
      prmBlockIndex >= data->CntBlock() || (moves.count > 0 && mode != movesDateMode)) {
    UpdateEditMenu(1);
    HV_RETURN(0);
  }
  QGSGanttBlock* block = data->GetBlock(prmBlockIndex);
  const int32_t b = block->GetBeginDate(mode);
  const int32_t end = block->GetEndDate(mode);
  int32_t n = prmNewBegin;
  MoveBlockCheckConstraints(prmBlockIndex, &n);

  // The time fence: a block before the fence may move anywhere but onto it;
  // a block after it only to a date before it; a block on it not at all.
  const int32_t f = fenceDate;
  const bool accepted = (n < f && b != f) || (b < f && f < n);
  const int from = LineToLabelIndex(prmOldLine);
  const int to = LineToLabelIndex(prmNewLine);
  if (!accepted || from < 0 || to < 0) {
    UpdateEditMenu(1);
    HV_RETURN(0);
  }

  bool movedInTime = n != b;
  const QGSMoveRecord record{block->GetId(), b, data->GetLabel(from)->GetId(),
                             data->GetLabel(to)->GetId()};
  bool relabel = from != to;
  if (relabel) {
    relabel = MoveBlockCheckLabels(prmBlockIndex, n, prmOldLine, prmNewLine) == 1 &&
              data->ChangeBlockLabel(prmBlockIndex, from, to);
    if (!relabel) {
      const std::string title = QGSGetMessage(550007);
      const std::string text = Line(550009);
      QGSFormsLibrary forms;
      forms.ErrorBox(title.c_str(), text.c_str());
      movedInTime = false;
    }
  }
  if (movedInTime) {
    block->SetSequenceKey(data->GetViewValue(prmBlockIndex));
    block->SetBeginDate(mode, n);
    block->SetEndDate(mode, n + (end - b));
  }
  if (movedInTime || relabel) {
    if (moves.count == 0) movesDateMode = mode;
    hvvecadd(&moves, record);
    SortGroupOfLabel(data, to);
    moving = 1;
    if (UpdateDataDisplay() == 1) Invalidate();
    moving = 0;
  }
  movesState = 1;
  UpdateEditMenu(1);
  HV_RETURN(1);
}

// ---- Undo and replay of records ----

const QGSMoveRecord* QGSGanttSubview::GetMoveRecord(int prmIndex) const {
  QGS_TRACE("QGSGanttSubview::GetMoveRecord", HV_RET_PTR);
  if (prmIndex < 0 || prmIndex >= moves.count) HV_RETURN(nullptr);
  HV_RETURN(&hvvecdat<QGSMoveRecord>(&moves)[prmIndex]);
}

int QGSGanttSubview::FindUndoIndex(int prmBlockIndex) const {
  QGS_TRACE("QGSGanttSubview::FindUndoIndex", HV_RET_INT);
  // By the block's identifier: the record names the block so in every view.
  QGSGanttData* data = GetGanttData();
  if (data == nullptr || prmBlockIndex < 0 || prmBlockIndex >= data->CntBlock()) HV_RETURN(-1);
  const int id = data->GetBlock(prmBlockIndex)->GetId();
  const QGSMoveRecord* records = hvvecdat<QGSMoveRecord>(&moves);
  for (int i = moves.count - 1; i >= 0; --i)
    if (records[i].blockId == id) HV_RETURN(i);
  HV_RETURN(-1);
}

int QGSGanttSubview::MoveBlockUndo(int prmUndoIndex) {
  QGS_TRACE("QGSGanttSubview::MoveBlockUndo", HV_RET_INT);
  HV_PRECONDITION(prmUndoIndex >= 0);
  HV_PRECONDITION(prmUndoIndex < MoveBlockCount());
  QGSGanttData* data = GetGanttData();
  if (prmUndoIndex < 0 || prmUndoIndex >= moves.count || data == nullptr) HV_RETURN(0);
  const QGSMoveRecord record = hvvecdat<QGSMoveRecord>(&moves)[prmUndoIndex];
  const int blockIndex = data->FindBlockIndex(record.blockId);
  if (blockIndex < 0) HV_RETURN(0);
  QGSGanttBlock* block = data->GetBlock(blockIndex);
  bool changed = false;
  if (block->GetBeginDate(movesDateMode) != record.moment) {
    PutBlockAt(block, movesDateMode, record.moment);
    changed = true;
  }
  const int from = data->FindLabelIndex(record.fromLabel);
  const int to = data->FindLabelIndex(record.toLabel);
  if (record.fromLabel != record.toLabel && from >= 0 && to >= 0 &&
      data->ChangeBlockLabel(blockIndex, to, from))
    changed = true;
  if (!changed) HV_RETURN(0);
  SortGroupOfLabel(data, from);
  SortGroupOfLabel(data, to);
  hvvecdel<QGSMoveRecord>(&moves, prmUndoIndex, 1);
  if (FindUndoIndex(blockIndex) == -1) {
    block->SetSequenceKey(0);
    undatedReplays.erase(record.blockId);
  }
  HV_RETURN(1);
}

int QGSGanttSubview::MoveBlockUndo() {
  QGS_TRACE("QGSGanttSubview::MoveBlockUndo", HV_RET_INT);
  const int selected = ganttGraphP != nullptr ? ganttGraphP->CntCurrentBlock() : 0;
  if (selected > 0) {
    int result = 0;
    for (int i = 0; i < selected; ++i) {
      const int undo = FindUndoIndex(ganttGraphP->GetCurrentBlock(i));
      if (undo >= 0) result = MoveBlockUndo(undo);
    }
    HV_RETURN(result);
  }
  if (moves.count > 0) HV_RETURN(MoveBlockUndo(moves.count - 1));
  HV_RETURN(0);
}

int QGSGanttSubview::MoveBlockRedo(int prmUndoIndex) {
  QGS_TRACE("QGSGanttSubview::MoveBlockRedo", HV_RET_INT);
  HV_PRECONDITION(prmUndoIndex >= 0);
  HV_PRECONDITION(prmUndoIndex < MoveBlockCount());
  QGSGanttData* data = GetGanttData();
  if (prmUndoIndex < 0 || prmUndoIndex >= moves.count || data == nullptr) HV_RETURN(0);
  QGSMoveRecord& record = hvvecdat<QGSMoveRecord>(&moves)[prmUndoIndex];
  const int blockIndex = data->FindBlockIndex(record.blockId);
  if (blockIndex < 0) HV_RETURN(0);
  QGSGanttBlock* block = data->GetBlock(blockIndex);
  bool changed = false;
  const int32_t begin = block->GetBeginDate(movesDateMode);
  // A record without a date (NULL in the database) moves the block to
  // another line only; it keeps its dates.
  if (record.moment != 0 && begin != record.moment) {
    PutBlockAt(block, movesDateMode, record.moment);
    changed = true;
  }
  record.moment = begin;  // the begin before the replay, as MoveBlock records it
  const int from = data->FindLabelIndex(record.fromLabel);
  const int to = data->FindLabelIndex(record.toLabel);
  if (record.fromLabel != record.toLabel && from >= 0 && to >= 0 &&
      data->ChangeBlockLabel(blockIndex, from, to))
    changed = true;
  if (!changed) HV_RETURN(0);
  SortGroupOfLabel(data, from);
  SortGroupOfLabel(data, to);
  HV_RETURN(1);
}

// ---- The stored moves ----

void QGSGanttSubview::OfferStoredMoves() {
  QGS_TRACE("QGSGanttSubview::OfferStoredMoves", HV_RET_NONE);
  QGSGanttData* data = GetGanttData();
  if (editMode != 1 || connection == nullptr || movesState != -1 || moves.count != 0 ||
      data == nullptr)
    return;
  HVVector stored;
  hvvecini(&stored, 10);
  if (QGSQueryUserMoves(connection, &stored) == 0) {
    // Not read (shown): no move may be made over stored moves the planner
    // has not seen; the offer comes again when editing starts again.
    QGSFreeUserMoves(&stored);
    editMode = 0;
    return;
  }
  bool replay = false;
  const std::vector<QGSMoveRecord> read = RecordsOf(&stored);
  if (stored.count > 0) {
    const std::string keep = Line(550011);
    const std::string lost = Line(550012);
    // The questions come again until the planner decides; boxes that nobody
    // answers (their cautious answers are No and Cancel) would ask for ever:
    // after that many rounds editing does not start, and the stored moves
    // stay as they are, offered again next time.
    constexpr int kRounds = 20;
    int round = 0;
    for (; round < kRounds; ++round) {
      QGSFormsLibrary forms;
      if (forms.YesNoBox("", keep.c_str())) {
        replay = true;
        break;
      }
      if (forms.OkCancelBox("", lost.c_str())) break;
    }
    if (round == kRounds) {
      QGSFreeUserMoves(&stored);
      editMode = 0;
      return;
    }
  }
  bool failed = false;
  // The sequence keys the replay replaced, to put back when it fails.
  std::vector<std::pair<int, int>> keys;
  if (replay) {
    movesDateMode = data->GetDateMode();
    const QGSMoveRecord* records = hvvecdat<QGSMoveRecord>(&stored);
    for (int i = 0; i < stored.count; ++i) {
      const int blockIndex = data->FindBlockIndex(records[i].blockId);
      // The block's line group from the chart data, whatever the display
      // shows; a block in no group or a resource the chart does not have
      // cannot be replayed.
      const int group = blockIndex >= 0 ? GroupOfBlock(data, blockIndex) : -1;
      if (group < 0 || data->FindLabelIndex(records[i].toLabel) < 0) {
        failed = true;
        continue;
      }
      QGSGanttBlock* block = data->GetBlock(blockIndex);
      const QGSMoveRecord record{records[i].blockId, records[i].moment,
                                 data->GetConnectionLabel(group)->GetId(), records[i].toLabel};
      keys.push_back({blockIndex, block->GetSequenceKey()});
      block->SetSequenceKey(block->GetId());
      hvvecadd(&moves, record);
      MoveBlockRedo(moves.count - 1);
      if (records[i].moment == 0) undatedReplays.insert(records[i].blockId);
    }
  }
  QGSFreeUserMoves(&stored);
  if (failed) {
    // The chart shows no move that is not in the list: what was replayed
    // is undone before the list is emptied.
    for (int i = moves.count - 1; i >= 0; --i) MoveBlockUndo(i);
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
      data->GetBlock(it->first)->SetSequenceKey(it->second);
    hvvecdel<QGSMoveRecord>(&moves, 0, moves.count);
    undatedReplays.clear();
    movesDateMode = 0;
  }
  // Whether kept, declined or not replayable, the planner has seen them.
  storedMoves = read;
  if (UpdateDataDisplay() == 1) Invalidate();
  if (failed) {
    const std::string title = QGSGetMessage(550004);
    const std::string text = Line(550006);
    QGSFormsLibrary forms;
    forms.ErrorBox(title.c_str(), text.c_str());
    editMode = 0;
  } else {
    movesState = 0;
  }
}

// ---- Saving ----

std::vector<QGSMoveRecord> QGSGanttSubview::RowsToSave() const {
  std::vector<QGSMoveRecord> rows;
  QGSGanttData* data = GetGanttData();
  if (data == nullptr) return rows;
  // One record per moved block: its begin now, the labels of its last move.
  // A block whose stored move had no date keeps none while it begins where
  // it began before that move was replayed.
  const QGSMoveRecord* records = hvvecdat<QGSMoveRecord>(&moves);
  for (int i = 0; i < moves.count; ++i) {
    const int blockIndex = data->FindBlockIndex(records[i].blockId);
    const int32_t begin =
        blockIndex >= 0 ? data->GetBlock(blockIndex)->GetBeginDate(movesDateMode) : 0;
    const QGSMoveRecord row{records[i].blockId, begin, records[i].fromLabel,
                            records[i].toLabel};
    auto written = std::find_if(rows.begin(), rows.end(), [&](const QGSMoveRecord& r) {
      return r.blockId == row.blockId;
    });
    if (written != rows.end())
      *written = row;
    else
      rows.push_back(row);
  }
  for (QGSMoveRecord& row : rows) {
    // The block's first record (the replay's) holds its begin of before.
    if (undatedReplays.count(row.blockId) == 0) continue;
    for (int i = 0; i < moves.count; ++i) {
      if (records[i].blockId != row.blockId) continue;
      if (row.moment == records[i].moment) row.moment = 0;
      break;
    }
  }
  return rows;
}

int QGSGanttSubview::UnsavedMoveCount() const {
  QGS_TRACE("QGSGanttSubview::UnsavedMoveCount", HV_RET_INT);
  if (movesState != 1) HV_RETURN(0);
  int count = 0;
  for (const QGSMoveRecord& row : RowsToSave()) {
    const bool stored = std::any_of(storedMoves.begin(), storedMoves.end(),
                                    [&](const QGSMoveRecord& s) {
                                      return s.blockId == row.blockId && s.moment == row.moment &&
                                             s.toLabel == row.toLabel;
                                    });
    if (!stored) ++count;
  }
  HV_RETURN(std::max(count, 1));
}

int QGSGanttSubview::SaveMovesToDatabase() {
  QGS_TRACE("QGSGanttSubview::SaveMovesToDatabase", HV_RET_INT);
  QGSGanttData* data = GetGanttData();
  if (connection == nullptr || data == nullptr) HV_RETURN(0);
  const std::vector<QGSMoveRecord> rows = RowsToSave();
  HVVector written = VectorOf(rows);
  std::vector<QGSMoveRecord> expected = storedMoves;
  int result = QGS_SAVE_FAILED;
  for (;;) {
    HVVector seen = VectorOf(expected);
    HVVector unseen;
    hvvecini(&unseen, 10);
    result = QGSSaveUserMoves(connection, &written, &seen, &unseen);
    const std::vector<QGSMoveRecord> others = RecordsOf(&unseen);
    hvvecfre(&seen);
    hvvecfre(&unseen);
    if (result != QGS_SAVE_CHANGED) break;
    // Stored moves this window has not read (another planner's): replaced
    // only when the planner says so; the cautious answer keeps them.
    char text[2048];
    const std::string blocks = BlocksNamed(data, others);
    hvsnfmt(text, sizeof text,
            QGSGetFormat(550423, "d,s",
                         "Since this chart read the stored block moves, other moves have "
                         "been stored: saving replaces %d stored move(s), of %s.\nDo you "
                         "want to save your moves all the same?"),
            static_cast<int>(others.size()), blocks.c_str());
    std::string question = text;
    question += "\n";
    QGSFormsLibrary forms;
    if (!forms.YesNoBox("", question.c_str())) break;
    expected.insert(expected.end(), others.begin(), others.end());
  }
  hvvecfre(&written);
  if (result == QGS_SAVE_BUSY) {
    const std::string title = QGSGetMessage(550421);
    const std::string text = Line(550424);
    QGSFormsLibrary forms;
    forms.ErrorBox(title.c_str(), text.c_str());
  }
  if (result != QGS_SAVE_DONE) HV_RETURN(0);
  storedMoves = rows;
  movesState = 0;
  HV_RETURN(1);
}

void QGSGanttSubview::SaveMoves() {
  QGS_TRACE("QGSGanttSubview::SaveMoves", HV_RET_NONE);
  DoCommand(QGS_CMD_SAVE_MOVES, 0);
  UpdateEditMenu(1);
}

int QGSGanttSubview::AskToSaveMoves() {
  QGS_TRACE("QGSGanttSubview::AskToSaveMoves", HV_RET_INT);
  if (movesState != 1 || connection == nullptr) HV_RETURN(1);
  QGSGanttData* data = GetGanttData();
  char text[2048];
  std::snprintf(text, sizeof text, "%s\n%s%s", QGSGetMessage(550420),
                data != nullptr ? data->GetFileName() : "", data != nullptr ? data->GetFileExt() : "");
  const std::string caption = QGSGetString(550421);
  int answer;
  {
    QGSFormsLibrary forms;
    answer = forms.HMessageBox(0, text, caption.c_str(), kYesNoCancelStyle);
  }
  if (answer == SKEDRA_IDYES) HV_RETURN(SaveMovesToDatabase());
  if (answer == SKEDRA_IDNO) HV_RETURN(1);
  HV_RETURN(0);  // Cancel, or no answer: the window and its moves stay
}

// ---- The time fence ----

void QGSGanttSubview::SwitchTimeFence() {
  QGS_TRACE("QGSGanttSubview::SwitchTimeFence", HV_RET_NONE);
  if (timeFenceShown != 0) {
    timeFenceShown = 0;
    movesEnabled = 0;
    UpdateEditMenu(1);
    ganttGraphP->HideDateMarker_1(kFenceMarker, 1);
    ganttGraphP->HideDateMarker_1(kOffsetMarker, 1);
    return;
  }
  if (connection == nullptr) return;
  long base = 0, unused = 0, offset = 0, date = 0;
  if (QGSReadTimeFenceBase(connection, &base, &unused) == 0 ||
      QGSReadTimeFenceOffset(connection, &offset) == 0 ||
      QGSReadTimeFenceDate(connection, &date) == 0) {
    // Without its parameters the fence is not available; nothing ends.
    const std::string title = QGSGetMessage(550004);
    const std::string text = Line(550422);
    QGSFormsLibrary forms;
    forms.ErrorBox(title.c_str(), text.c_str());
    return;
  }
  fenceOffset = static_cast<int32_t>(std::max(offset, 0L));
  fenceDate = std::max(static_cast<int32_t>(date), static_cast<int32_t>(base) + fenceOffset);
  int32_t limitBegin = 0, limitEnd = 0;
  ganttGraphP->GetLimitDate(&limitBegin, &limitEnd);
  const int32_t displayBegin = ganttGraphP->GetDisplayBeginDate();
  const int32_t displayEnd = ganttGraphP->GetDisplayEndDate();
  if ((editAllowed == 1 && fenceDate < limitBegin) || fenceDate > limitEnd) {
    const std::string text = Line(550307);
    QGSFormsLibrary forms;
    if (!forms.YesNoBox("", text.c_str())) return;
    fenceDate = displayBegin + (displayEnd - displayBegin) / 2;
  }
  timeFenceShown = 1;
  movesEnabled = editAllowed;
  UpdateEditMenu(1);
  const int32_t offsetMoment = static_cast<int32_t>(base) + fenceOffset;
  if (ganttGraphP->FndDateMarker_1(kFenceMarker) < 0) {
    const std::string label = QGSGetMessage(550308);
    ganttGraphP->AddDateMarker(kFenceMarker, 0, fenceDate, kFenceColor, label.c_str(), kBlack,
                               editAllowed, 1);
    ganttGraphP->AddDateMarker(kOffsetMarker, 0, offsetMoment, kFenceColor, nullptr, kBlack, 0, 1);
  } else {
    // Shown where the fence now is: the moves are checked against it.
    ganttGraphP->SetDateMarkerDate(ganttGraphP->FndDateMarker_1(kFenceMarker), fenceDate, 0);
    ganttGraphP->SetDateMarkerDate(ganttGraphP->FndDateMarker_1(kOffsetMarker), offsetMoment, 0);
    ganttGraphP->ShowDateMarker_1(kFenceMarker, 1);
    ganttGraphP->ShowDateMarker_1(kOffsetMarker, 1);
  }
}

void QGSGanttSubview::RetextTimeFence() {
  QGS_TRACE("QGSGanttSubview::RetextTimeFence", HV_RET_NONE);
  if (ganttGraphP == nullptr) return;
  // The marker keeps its label while hidden: named anew, shown or not.
  const int marker = ganttGraphP->FndDateMarker_1(kFenceMarker);
  if (marker < 0) return;
  const std::string label = QGSGetMessage(550308);
  ganttGraphP->SetDateMarkerLabel(marker, label.c_str());
}

void QGSGanttSubview::DropTimeFenceMarker(int prmMarkerIndex) {
  QGS_TRACE("QGSGanttSubview::DropTimeFenceMarker", HV_RET_NONE);
  if (ganttGraphP == nullptr || prmMarkerIndex < 0 ||
      prmMarkerIndex >= ganttGraphP->CntDateMarker())
    return;
  const int id = ganttGraphP->GetDateMarkerId(prmMarkerIndex);
  if (id != kFenceMarker && id != kOffsetMarker) return;  // the canvas's own
  long base = 0, unused = 0;
  if (connection != nullptr && QGSReadTimeFenceBase(connection, &base, &unused) == 0) base = 0;
  const int32_t moment = ganttGraphP->GetDateMarkerDate(prmMarkerIndex);
  int32_t newDate = fenceDate;
  int32_t newOffset = fenceOffset;
  // Puts the marker at a moment, drawn again there.
  auto place = [this, id, prmMarkerIndex](int32_t prmMoment) {
    ganttGraphP->HideDateMarker_1(id, 1);
    ganttGraphP->SetDateMarkerDate(prmMarkerIndex, prmMoment, 0);
    ganttGraphP->ShowDateMarker_1(id, 1);
  };
  if (id == kFenceMarker) {
    newDate = moment;
    if (moment < static_cast<int32_t>(base) + fenceOffset) {
      newDate = static_cast<int32_t>(base) + fenceOffset;
      place(newDate);
    }
  } else {
    newOffset = moment - static_cast<int32_t>(base);
    if (newOffset < 0) {
      newOffset = 0;
      place(static_cast<int32_t>(base));
    }
  }
  if ((newDate == fenceDate && newOffset == fenceOffset) || connection == nullptr) return;
  if (QGSWriteTimeFenceDate(connection, newDate) == 1) {
    fenceDate = newDate;
    fenceOffset = newOffset;
  } else if (id == kFenceMarker) {
    place(fenceDate);  // not stored (shown): the fence stays where it was
  } else {
    place(static_cast<int32_t>(base) + fenceOffset);
  }
}
