// The conversions between moments and the 7-byte date.
#include <cstring>

#include "SQLDate.h"

// The memcpy calls between the struct and the byte array need the struct to have no padding.
static_assert(sizeof(OracleDateFormat) == SQLDate::PRIVATE_DATA_SIZE);

void SQLDate::SetMoment(const HVMoment& prmMoment) {
  if (prmMoment == 0) {
    SetNull();
    return;
  }
  struct tm tmpTmDate {};
  hvmmttm(prmMoment, &tmpTmDate);
  OracleDateFormat date;
  int year = tmpTmDate.tm_year + 1900;
  // The century byte is only ever 119 or 120, so only years 1900 to 2099 are written as they are;
  // 2024 gives century 120, year 124.
  date.century = static_cast<unsigned char>(year >= 2000 ? 120 : 119);
  date.year = static_cast<unsigned char>(year % 100 + 100);
  date.month = static_cast<unsigned char>(tmpTmDate.tm_mon + 1);
  date.day = static_cast<unsigned char>(tmpTmDate.tm_mday);
  date.hour = static_cast<unsigned char>(tmpTmDate.tm_hour + 1);
  date.minute = static_cast<unsigned char>(tmpTmDate.tm_min + 1);
  date.second = static_cast<unsigned char>(tmpTmDate.tm_sec + 1);
  std::memcpy(privateDataP, &date, PRIVATE_DATA_SIZE);
  HV_ASSERT(tmpTmDate.tm_mday == ((OracleDateFormat*)privateDataP)->day);
  notNullFlag = 1;
  indicator = 0;
  RefreshPrintable();
}

bool SQLDate::GetBrokenDown(struct tm* prmTmP) const {
  if (IsNull()) return false;
  OracleDateFormat date;
  std::memcpy(&date, privateDataP, PRIVATE_DATA_SIZE);
  *prmTmP = tm{};
  prmTmP->tm_sec = date.second - 1;
  prmTmP->tm_min = date.minute - 1;
  prmTmP->tm_hour = date.hour - 1;
  prmTmP->tm_mday = date.day;
  prmTmP->tm_mon = date.month - 1;
  // Inverse of SetMoment: 120 * 100 + 124 - 12000 = 124, the years since 1900 that struct tm
  // expects for 2024.
  prmTmP->tm_year = date.century * 100 + date.year - 12000;
  prmTmP->tm_wday = 0;
  prmTmP->tm_yday = 0;
  // Daylight saving is left for the later conversion to determine.
  prmTmP->tm_isdst = -1;
  return true;
}
