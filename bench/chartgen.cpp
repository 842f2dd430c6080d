// Writes a large chart: chartgen FILE [BLOCKS] (500000 by default).
#include <cstdio>
#include <cstdlib>

#include "chartgen.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: chartgen FILE [BLOCKS]\n");
    return 2;
  }
  int blocks = argc > 2 ? std::atoi(argv[2]) : 500000;
  if (!chartgen::WriteChart(argv[1], blocks)) {
    std::fprintf(stderr, "chartgen: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
