// The views of a chart: a value and a colour per block.
#pragma once

#include <cstdint>

#include "hvlib.h"

struct QGSGanttViewEntry {
  int32_t value;
  int32_t color;
};

// The entry of a block that no view line names.
constexpr QGSGanttViewEntry QGSCLEAREDENTRY = {0, 0x09A0A0A0};

class QGSGanttView {
 public:
  // One view. Headers live inside the view list and are copied bytewise.
  class QGSGanttViewHeader {
   public:
    int viewType = 0;      // 0 default, -1 comparison, -2 constraints; else from the file
    int dataType = 0;      // object type of the values, -1 for the built-in views
    int size = 0;          // the chart's block count when the file names a block, else 0
    int state = 0;         // 1: owns its entry list; 0: uses the shared list
    char* viewNameP = nullptr;
    char* viewExtP = nullptr;
    HVList* viewVP = nullptr;  // entries in use, nullptr while not loaded
  };

  QGSGanttView();
  ~QGSGanttView();
  QGSGanttView(const QGSGanttView&) = delete;
  QGSGanttView& operator=(const QGSGanttView&) = delete;

  int AddViewHeader();
  // Gives a view prmCount entries, cleared unless the caller fills every
  // one of them at once.
  void AddView(int prmViewId, int prmCount, bool prmClear = true);
  void SetDynamicView(int prmViewId, int prmCount);
  void RemoveView(int prmViewId);
  void SetInformation(int prmViewId, int prmIndex, const QGSGanttViewEntry& prmEntry);
  QGSGanttViewEntry GetInformation(int prmViewId, int prmIndex) const;
  void SetValue(int prmViewId, int prmIndex, int32_t prmValue);
  void SetColor(int prmViewId, int prmIndex, int32_t prmColor);
  int32_t GetValue(int prmViewId, int prmIndex) const;
  int CntEntry(int prmViewId) const;
  int CntView() const { return viewHeaderV.count; }
  void SetViewName(int prmViewId, const char* prmViewNameP);
  void SetViewExt(int prmViewIndex, const char* prmViewExtP);
  void SetViewType(int prmViewId, int prmType);
  void SetViewDataType(int prmViewId, int prmDataType);
  void SetViewSize(int prmViewId, int prmSize);
  const char* GetViewName(int prmViewId) const;
  const char* GetViewExt(int prmViewId) const;
  int GetViewType(int prmViewId) const;
  int GetViewDataType(int prmViewId) const;
  int GetViewSize(int prmViewId) const;
  void SetCurrentViewIndex(int prmCurrentViewIndex);
  int GetCurrentViewIndex() const { return currentViewIndex; }
  bool IsViewAllreadyAllocated(int prmViewId) const;
  bool IsCustomView(int prmViewId) const;

  // Untraced read for the loops that visit every block: the entries of the
  // current view and their number (nullptr and 0 when no view is current
  // or its entries are not loaded).
  const QGSGanttViewEntry* PeekCurrentEntries(int* prmCountP) const {
    *prmCountP = 0;
    if (currentViewIndex < 0 || currentViewIndex >= viewHeaderV.count) return nullptr;
    const HVList* entries = hvlstdat<QGSGanttViewHeader>(&viewHeaderV)[currentViewIndex].viewVP;
    if (entries == nullptr) return nullptr;
    *prmCountP = entries->count;
    return hvlstdat<QGSGanttViewEntry>(entries);
  }

  // Untraced twins, for the loops over every block: no trace frame and no
  // check. The entry of a block in a view; the cleared entry when the view
  // or the entry does not exist.
  QGSGanttViewEntry EntryAt(int prmViewId, int prmIndex) const {
    if (prmViewId < 0 || prmViewId >= viewHeaderV.count) return QGSCLEAREDENTRY;
    const HVList* entries = hvlstdat<QGSGanttViewHeader>(&viewHeaderV)[prmViewId].viewVP;
    if (entries == nullptr || prmIndex < 0 || prmIndex >= entries->count) return QGSCLEAREDENTRY;
    return hvlstdat<QGSGanttViewEntry>(entries)[prmIndex];
  }
  // The entry list of a view, nullptr when the view has none.
  HVList* EntriesOf(int prmViewId) {
    if (prmViewId < 0 || prmViewId >= viewHeaderV.count) return nullptr;
    return hvlstdat<QGSGanttViewHeader>(&viewHeaderV)[prmViewId].viewVP;
  }

 private:
  QGSGanttViewHeader& Header(int prmViewId);
  const QGSGanttViewHeader& Header(int prmViewId) const;
  bool ValidView(int prmViewId) const;
  bool ValidEntry(const QGSGanttViewHeader& prmHeader, int prmIndex) const;

  int currentViewIndex = -1;
  HVList viewHeaderV = {0, nullptr};
  HVList sharedV = {0, nullptr};
};
