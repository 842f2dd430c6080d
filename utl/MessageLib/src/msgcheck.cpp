#include "msgcheck.h"

#include <cstdio>

namespace {
void defaultHook(const char* expression, const char* file, int line) {
  std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", expression, file, line);
  std::fflush(stderr);
}
MsgCheckHook g_hook = nullptr;
}  // namespace

MsgCheckHook msgSetCheckHook(MsgCheckHook hook) {
  MsgCheckHook previous = g_hook ? g_hook : defaultHook;
  g_hook = hook;
  return previous;
}

void msgCheckFailed(const char* expression, const char* file, int line) {
  (g_hook ? g_hook : defaultHook)(expression, file, line);
}
