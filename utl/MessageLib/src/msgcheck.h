// Checks of the message-file library. A failed check is reported to an
// installable hook (default: a box through the installable box answerer,
// which is standard error without a display) and the program
// goes on; the checks stay active in every build.
#pragma once

#define MSGCHECK(expr) ((expr) ? true : (msgCheckFailed(#expr, __FILE__, __LINE__), false))

using MsgCheckHook = void (*)(const char* expression, const char* file, int line);

// Installs a hook (nullptr restores the default); returns the previous one.
MsgCheckHook msgSetCheckHook(MsgCheckHook hook);

void msgCheckFailed(const char* expression, const char* file, int line);
