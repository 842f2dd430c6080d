// The information table: styled text cells by row and column, which the
// information panel draws. The chart keeps its load warnings in one; the
// chart's database queries (qgsqlinf.h) fill others.
#pragma once

#include <cstdint>

#include "hvlib.h"

// Style code = 3 x group + alignment (0 left, 1 centred, 2 right). Groups: 0
// values, 2 row labels, 3 column headings, 4 titles (spanning the row), 5
// load warnings. The codes in use: 0, 2, 6, 10, 11, 13 and 15.
struct QGSInfoCell {
  int32_t style;
  int32_t column;  // 0 to 9; the writers use 1 to 8
  char* text;      // owned (hvmemfre), may be nullptr
};

struct QGSInfoRow {
  int32_t key;     // row number, from 1
  HVVector cells;  // QGSInfoCell by ascending column, no column twice
};

// An HVVector of QGSInfoRow by ascending key, no key twice; initialised
// with hvvecini(table, 10).
using QGSInfoStruct = HVVector;

// Stores a copy of the text (nullptr stays absent) at the row and column,
// replacing a cell already there.
void QGSAddInfo(int prmStyle, int prmColumn, int prmKey, const char* prmTextP,
                QGSInfoStruct* prmTableP);
// 1 when the row (cell) is there, its position in *prmPosP; 0 otherwise,
// with the position where it would be inserted.
int QGSFindInfoRow(const QGSInfoStruct* prmTableP, int prmKey, int* prmPosP);
int QGSFindInfoColumn(const HVVector* prmCellsP, int prmColumn, int* prmPosP);
// Frees every text, cell vector and row; the table is empty and reusable.
void QGSFreeInfoTable(QGSInfoStruct* prmTableP);
