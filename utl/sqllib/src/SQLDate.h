// Nullable dates of the database library, kept in the client's 7-byte date
// form so that they are bound and fetched as they are.
#pragma once

#include <string>

#include "hvlib.h"
#include "oci/oci.h"

class DatabaseConnection;

// The 7-byte external date.
struct OracleDateFormat {
  unsigned char century;  // century + 100
  unsigned char year;     // year within the century + 100
  unsigned char month;    // 1 to 12
  unsigned char day;      // 1 to 31
  unsigned char hour;     // hour + 1
  unsigned char minute;   // minute + 1
  unsigned char second;   // second + 1
};

class SQLDate {
 public:
  enum { PRIVATE_DATA_SIZE = 7 };

  SQLDate();
  SQLDate(const HVMoment& prmMoment);
  // A copy takes the bytes, the indicator and the flag as they are, so a
  // date that no moment can hold (before the origin, a far "never" date)
  // is copied whole.
  SQLDate(const SQLDate& prmObj);
  SQLDate& operator=(const SQLDate& prmObj);
  ~SQLDate();

  // Moment 0 makes the date NULL.
  void SetMoment(const HVMoment& prmMoment);
  void SetNull();
  int IsNull() const;
  // 0 for NULL (and for a date outside the moment range).
  HVMoment GetMoment() const;
  // strftime-style text; empty for NULL.
  std::string Format(const char* prmFmtP) const;
  // "NULL", or the date between single quotes in the session's date format.
  std::string ToSQLText() const;
  // 1 when both fall on the same day (both must hold a value).
  int operator==(const SQLDate& prmObj) const;
  // Seconds from the other date to this one.
  HVDuration operator-(const SQLDate& prmObj) const;
  // Reads a non-empty text with the format (a text that does not match
  // makes the date NULL); 1 when the date formats back to the very text.
  int Parse(const char* prmDateTextP, const char* prmFmtP);
  // The database server's current date, read on the connection (none: the
  // default connection) into prmOut; SQLException on failure.
  static SQLDate& GetDatabaseDate(SQLDate& prmOut, DatabaseConnection* prmConnectionP = nullptr);

  // The client buffer and indicator, bound and fetched with external type
  // Date7 and length PRIVATE_DATA_SIZE.
  unsigned char* GetDataP() { return privateDataP; }
  const unsigned char* GetDataP() const { return privateDataP; }
  oci::Indicator* GetIndicatorP() { return &indicator; }
  // After a fetch into the buffer: NULL when the indicator says so,
  // otherwise a date with a value.
  void MarkFetched();

 private:
  // The broken-down local time of the bytes; false for NULL.
  bool GetBrokenDown(struct tm* prmTmP) const;
  void RefreshPrintable();

  unsigned char privateDataP[PRIVATE_DATA_SIZE];
  oci::Indicator indicator;
  int notNullFlag;
  // Kept for inspection in a debugger when HGODEVSITE is set.
  char printable[32];
};
