// The names of the files beside the chart "plan" that the reader, Save As
// and Delete are tried on: which of them are the chart's own, and what the
// reader makes of each.
#pragma once

#include <string>

namespace qgchartnames {

struct Name {
  const char* entry;
  // 'V' view, 'C' custom view, 'L' link group, 'N' custom link group, 'S'
  // constraints; 0: not the chart's file.
  char kind;
};

// In the order the reader takes them.
inline constexpr Name kNames[] = {
    {"plan.SCH", 'S'},     {"plan.V1", 'V'},  {"plan.v02", 'V'},     {"plan.c01", 'C'},
    {"plan.L1", 'L'},      {"plan.N001", 'N'}, {"plan.log", 0},      {"plan.V01.bak", 0},
    {"Plan.V01", 0},       {"plan.Vx", 0},    {"plan.csv", 0},       {"plan.V", 0},
    {"plan.schx", 0},      {"planb.V01", 0},  {"plan.V01x", 0},      {"plan..V01", 0},
};

// A file of its kind that names the blocks 9001 to 9003 of the small
// charts of the tests (any text for the others).
inline std::string Content(char prmKind) {
  switch (prmKind) {
    case 'V': return "Views\n1.00\nPriority\n1 20\n9001 3\n";
    case 'C': return "Views\n1.00\nMine\n10 4\n9001 2\n";
    case 'L':
    case 'N': return "Links\n1.00\nPrecedence\n1 4\n255 0 0\n9001 9002 0\n";
    case 'S': return "Constraints\n1.00\nSchedule Constraints\n0\n9002 2024.03.04 06:00 2\n";
    default: return "Views\n1.00\nNot the chart's\n1 20\n9001 7\n";
  }
}

}  // namespace qgchartnames
