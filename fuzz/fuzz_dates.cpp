// Date scanning by a chart's own date format.
//
// Input: the format, a line feed, then the date text. Only formats that a
// chart accepts are scanned: others are a program fault that the error hook
// reports.
#include <cstring>
#include <ctime>
#include <string>

#include "fuzz_common.h"
#include "qgdta.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzutil::InstallHooks();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string all(reinterpret_cast<const char*>(data), size);
  size_t newline = all.find('\n');
  std::string format = newline == std::string::npos ? all : all.substr(0, newline);
  std::string text = newline == std::string::npos ? std::string() : all.substr(newline + 1);
  format.resize(std::strlen(format.c_str()));
  text.resize(std::strlen(text.c_str()));

  if (!QGSGanttData::IsUsableDateFormat(format.c_str())) return 0;

  struct tm broken {};
  (void)scndat(text.c_str(), format.c_str(), &broken);
  (void)hvscndat(text.c_str(), format.c_str());
  HVMoment moment = hvStringToMoment(text.c_str(), format.c_str());
  const char* printed = hvMomentToString(moment, format.c_str());
  if (printed == nullptr || std::strlen(printed) >= 40) std::abort();
  (void)hvStringToMoment(printed, format.c_str());
  (void)hvstrmmt(text.c_str());
  return 0;
}
