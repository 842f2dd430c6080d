// Further routines of the utility library, carried beside its main roads:
// duration and moment printers for a parameter list, a text-to-duration
// conversion, character insertion, replacement and removal, slash
// conversion of paths, accent and case conversion of the upper half of the
// IBM PC character set (code page 437), and a table of date formats in
// three conventions with its lookups. The empty-field character
// (hvsetfil, hvgetfil) is part of the moments section of hvlib.h.
#pragma once

#include <cstdarg>

#include "hvlib.h"

// A copy of the duration text of the next int argument. The parameter
// vector holds ints: width (10), decimals (2), unit (-1: chosen), form (0),
// each taken only when the vector has that many elements.
char* hvprndur(const HVVector* prmParams, va_list* prmArgs);
// A copy of the text of the next int argument, a moment, in the date format
// of row element 0 (0 when absent or 2147483647) and the current convention.
char* hvprnmmt(const HVVector* prmParams, va_list* prmArgs);

// Seconds of a text "number unit" (for example "2.5 hours"), -1 when it is
// not one.
int hvstrdur(const char* prmText);
// Unit of a unit name (either form of the installed unit names, trailing
// blanks ignored), -1 when there is none.
int hvstrunt(const char* prmName);
// Seconds of a number of units, rounded; 0 when it does not fit, else 1.
int hvuntdur(double prmNumber, int prmUnit, int* prmResult);

// A new text in which d stands before every c (nullptr for nullptr).
char* hvinschr(const char* prmText, char prmC, char prmD);
// A new text of the n bytes from the 1-based position, cut at the end of the
// text (nullptr for nullptr or position 0).
char* hvstrmid(const char* prmText, int prmPosition, int prmN);
// Every a becomes b, in place.
void hvchgchr(char* prmText, char prmA, char prmB);
// The last n occurrences of a become b, in place.
void hvchgrch(char* prmText, char prmA, char prmB, int prmN);
// Every occurrence of the character is removed, in place.
void hvrmvchr(char* prmText, char prmC);
// Every "\" becomes "/" / every "/" becomes "\", in place.
void hvcnvslh(char* prmPath);
void hvajsslh(char* prmPath);

// A character of code page 437 without its accent, in upper and in lower
// case (below 128 the standard library's rules).
int hvchrbas(int prmC);
int hvchrupr(int prmC);
int hvchrlwr(int prmC);

// The date-format table: rows x conventions texts, row by row.
constexpr int HV_DATE_FORMAT_ROWS = 9;
constexpr int HV_DATE_FORMAT_CONVENTIONS = 3;  // day-month-year, month-day-year, year-month-day
extern const char* const hvStandardDateFormats[HV_DATE_FORMAT_ROWS * HV_DATE_FORMAT_CONVENTIONS];
// Installs a table (the standard table is installed at start).
void hvfmtdat(int prmRows, int prmConventions, const char* const* prmTable);
// Sets the current convention; gives the previous one.
int hvcnvdat(int prmConvention);
// The current convention.
int hvgetcnv();
// The text of a row and convention, at most 20 characters, in a buffer kept
// until the next call; outside the table the buffer keeps its last text
// ("" before the first).
const char* hvfmtstr(int prmRow, int prmConvention);
// Row and convention of a format text, searched convention by convention and
// row by row within each; nothing is stored when it is absent.
void hvstrfmt(int* prmRowP, int* prmConventionP, const char* prmFormat);
// 1 when the text holds any of "*", "?", "[", "]".
int hvisptn(const char* prmText);
