#include "msgcheck.h"

#include <cstdio>

#include "win/winshim.h"

namespace {
// The report goes to the installable box answerer: a box when the program
// runs with a display, standard error without one.
void defaultHook(const char* expression, const char* file, int line) {
  char text[1024];
  std::snprintf(text, sizeof text, "Assertion failed: %s, file %s, line %d", expression, file,
                line);
  MessageBoxA(nullptr, text, "Message Library", MB_OK | MB_ICONWARNING);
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
