/*
 * Implements nullable dates whose state is the 7 raw bytes, the client indicator and a not-null
 * flag, kept in step by SetNull, SetMoment and MarkFetched, each of which ends by refreshing the
 * printable copy. Every read goes through GetBrokenDown into a struct tm; GetMoment, Format and,
 * on top of Format, ToSQLText, equality and Parse are built from it. GetDatabaseDate runs a
 * one-row select of SYSDATE from the connection's system table into a local date and copies it
 * out.
 */
#include "SQLDate.h"

#include "SQLStatement.h"

#include <cstdlib>
#include <cstring>

SQLDate::SQLDate() { SetNull(); }

SQLDate::SQLDate(const HVMoment& prmMoment) {
  SetNull();
  SetMoment(prmMoment);
}

// Delegates to assignment, which overwrites every member, so nothing needs setting first.
SQLDate::SQLDate(const SQLDate& prmObj) { *this = prmObj; }

SQLDate& SQLDate::operator=(const SQLDate& prmObj) {
  if (this != &prmObj) {
    std::memcpy(privateDataP, prmObj.privateDataP, PRIVATE_DATA_SIZE);
    indicator = prmObj.indicator;
    notNullFlag = prmObj.notNullFlag;
    std::memcpy(printable, prmObj.printable, sizeof printable);
  }
  return *this;
}

SQLDate::~SQLDate() = default;

void SQLDate::SetNull() {
  std::memset(privateDataP, 0, PRIVATE_DATA_SIZE);
  indicator = -1;
  notNullFlag = 0;
  RefreshPrintable();
}

int SQLDate::IsNull() const { return notNullFlag == 0 ? 1 : 0; }

// A negative indicator means the fetched column was NULL; any other value is reset to 0 and the
// date counts as set.
void SQLDate::MarkFetched() {
  if (indicator < 0) {
    SetNull();
    return;
  }
  indicator = 0;
  notNullFlag = 1;
  RefreshPrintable();
}

HVMoment SQLDate::GetMoment() const {
  struct tm broken {};
  // Returning 0 for NULL matches SetMoment, which turns moment 0 back into NULL.
  if (!GetBrokenDown(&broken)) return 0;
  return hvtmmmt(&broken);
}

std::string SQLDate::Format(const char* prmFmtP) const {
  struct tm broken {};
  if (prmFmtP == nullptr || !GetBrokenDown(&broken)) return std::string();
  const char* text = hvprndat(&broken, prmFmtP);
  return text != nullptr ? text : "";
}

std::string SQLDate::ToSQLText() const {
  if (IsNull()) return "NULL";
  return "'" + Format("%d/%m/%Y %H:%M:%S") + "'";
}

int SQLDate::operator==(const SQLDate& prmObj) const {
  HV_PRECONDITION(!IsNull() && !prmObj.IsNull());
  // Only the "%x" date text is compared, so 3 May 10:00 and 3 May 23:59 are equal.
  return Format("%x") == prmObj.Format("%x") ? 1 : 0;
}

HVDuration SQLDate::operator-(const SQLDate& prmObj) const {
  return GetMoment() - prmObj.GetMoment();
}

int SQLDate::Parse(const char* prmDateTextP, const char* prmFmtP) {
  HV_PRECONDITION(prmDateTextP != 0 && prmFmtP != 0 && strlen(prmFmtP) > 0);
  if (prmDateTextP == nullptr || prmFmtP == nullptr || *prmFmtP == '\0') return 0;
  // An empty text leaves the date untouched and then matches only when Format gives an empty text
  // back, as it does for NULL.
  if (*prmDateTextP != '\0') SetMoment(hvStringToMoment(prmDateTextP, prmFmtP));
  return Format(prmFmtP) == prmDateTextP ? 1 : 0;
}

void SQLDate::RefreshPrintable() {
  // Without HGODEVSITE the text stays empty and no formatting is done.
  if (std::getenv("HGODEVSITE") == nullptr) {
    printable[0] = '\0';
    return;
  }
  std::string text = IsNull() ? std::string("(*NULL*)") : Format("%x %X");
  std::strncpy(printable, text.c_str(), sizeof printable - 1);
  printable[sizeof printable - 1] = '\0';
}

SQLDate& SQLDate::GetDatabaseDate(SQLDate& prmOut, DatabaseConnection* prmConnectionP) {
  SQLDate dbDate;
  SQLSelect dbproc(prmConnectionP);
  dbproc.BindDate("SYSDATE", &dbDate);
  HCOREString systemTable = dbproc.GetDatabaseConnectionP()->GetSystemTableName();
  HV_PRECONDITION(dbproc.GetDatabaseConnectionP()->GetSystemTableName().Length() > 0);
  dbproc.From() << systemTable;
  dbproc.Execute();
  dbproc.Fetch();
  // The single fetched row must have delivered a value.
  HV_POSTCONDITION(!dbDate.IsNull());
  prmOut = dbDate;
  return prmOut;
}
