// The information table (see qgdtainf.h).
#include "qgdtainf.h"

namespace {

// Looks for a key in a vector of T kept in ascending order of the key's
// member: 1 with its position where it is there, 0 with the position it
// would be inserted at where not.
template <typename T>
int FindSorted(const HVVector* prmVectorP, int32_t T::*prmMember, int prmKey, int* prmPosP) {
  // A linear scan that stops at the first larger key. With keys 2, 5, 9: key 5 gives 1 and
  // position 1, key 6 gives 0 and position 2, and key 12 gives 0 and position 3.
  const T* items = hvvecdat<T>(prmVectorP);
  for (int i = 0; i < prmVectorP->count; ++i) {
    if (items[i].*prmMember == prmKey) {
      *prmPosP = i;
      return 1;
    }
    if (items[i].*prmMember > prmKey) {
      *prmPosP = i;
      return 0;
    }
  }
  *prmPosP = prmVectorP->count;
  return 0;
}

}  // namespace

int QGSFindInfoRow(const QGSInfoStruct* prmTableP, int prmKey, int* prmPosP) {
  return FindSorted(prmTableP, &QGSInfoRow::key, prmKey, prmPosP);
}

int QGSFindInfoColumn(const HVVector* prmCellsP, int prmColumn, int* prmPosP) {
  return FindSorted(prmCellsP, &QGSInfoCell::column, prmColumn, prmPosP);
}

void QGSAddInfo(int prmStyle, int prmColumn, int prmKey, const char* prmTextP,
                QGSInfoStruct* prmTableP) {
  // The copy is made before the search, so whichever branch runs stores it; a nullptr text stays
  // nullptr.
  char* copy = prmTextP != nullptr ? hvstrdup(prmTextP) : nullptr;
  int position = 0;
  if (!QGSFindInfoRow(prmTableP, prmKey, &position)) {
    QGSInfoRow row{prmKey, {}};
    // The row is inserted with an empty cell vector. Its cells are then set up through the stored
    // row, not through the local one.
    hvvecins(prmTableP, row, position);
    QGSInfoRow& added = hvvecget<QGSInfoRow>(prmTableP, position);
    hvvecini(&added.cells, 10);
    hvvecadd(&added.cells, QGSInfoCell{prmStyle, prmColumn, copy});
    return;
  }
  QGSInfoRow& row = hvvecget<QGSInfoRow>(prmTableP, position);
  int cellPosition = 0;
  if (!QGSFindInfoColumn(&row.cells, prmColumn, &cellPosition)) {
    hvvecins(&row.cells, QGSInfoCell{prmStyle, prmColumn, copy}, cellPosition);
    return;
  }
  QGSInfoCell& cell = hvvecget<QGSInfoCell>(&row.cells, cellPosition);
  // The replaced cell owns its text, so that text is freed before the new cell takes its place.
  hvmemfre(cell.text);
  cell = QGSInfoCell{prmStyle, prmColumn, copy};
}

void QGSFreeInfoTable(QGSInfoStruct* prmTableP) {
  // An empty table returns at once and is left as it is.
  if (prmTableP->count == 0) return;
  QGSInfoRow* rows = hvvecdat<QGSInfoRow>(prmTableP);
  for (int i = 0; i < prmTableP->count; ++i) {
    QGSInfoCell* cells = hvvecdat<QGSInfoCell>(&rows[i].cells);
    for (int j = 0; j < rows[i].cells.count; ++j) {
      hvmemfre(cells[j].text);
      cells[j].text = nullptr;
    }
    hvvecfre(&rows[i].cells);
  }
  hvvecfre(prmTableP);
  // The table is set up again with a chunk of 10, so it can be filled anew.
  hvvecini(prmTableP, 10);
}
