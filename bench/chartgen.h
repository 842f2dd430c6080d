// Writes large charts for the benchmarks: resources of 500 steps each, two
// weekend down times per resource, every step with its calculated and
// planned dates, in the format and order the viewer writes.
#pragma once

#include <cstdio>
#include <ctime>
#include <string>

namespace chartgen {

// Writes a chart of about blockCount blocks; false when the file cannot be
// written.
inline bool WriteChart(const std::string& path, int blockCount) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  const int perLine = 500;
  const int lines = (blockCount + perLine - 1) / perLine;
  std::fprintf(out,
               "ZELVO Manufacturing Scheduling - Gantt Chart\r\n1.00\r\n4 8 1\r\nLarge chart\r\n"
               "#7\r\n%%Y.%%m.%%d %%H:%%M\r\n2024.01.01 00:00\r\n2024.12.31 00:00\r\n");
  auto date = [](int minutes) {
    // Minutes from Monday 1 January 2024 00:00, in the chart's date format.
    static char text[32];
    struct tm t {};
    t.tm_year = 124;
    t.tm_mday = 1;
    t.tm_min = minutes;
    t.tm_isdst = 0;
    timegm(&t);
    std::strftime(text, sizeof text, "%Y.%m.%d %H:%M", &t);
    return std::string(text);
  };
  int step = 1;
  int written = 0;
  for (int line = 0; line < lines && written < blockCount; ++line) {
    std::fprintf(out, "0\r\n%d\r\nRES-%05d\r\nResource %d\r\n", 100000 + line, line, line);
    std::fprintf(out, "2\r\n%d\r\nDT-%05d\r\n%s\r\n%s\r\n", 200000 + line, line,
                 date(5 * 1440).c_str(), date(7 * 1440 - 1).c_str());
    ++written;
    int minute = 6 * 60;
    for (int b = 1; b < perLine && written < blockCount; ++b, ++written) {
      int length = 60 + (step * 37) % 300;
      std::fprintf(out, "1\r\n%d\r\n%d:%d\r\n%s\r\n%s\r\n%s\r\n%s\r\n", step, 1000 + step / 5,
                   (step % 5 + 1) * 10, date(minute).c_str(), date(minute + length).c_str(),
                   date(minute - 60).c_str(), date(minute + length - 60).c_str());
      minute += length + 15;
      ++step;
    }
  }
  bool ok = std::ferror(out) == 0;
  return std::fclose(out) == 0 && ok;
}

}  // namespace chartgen
