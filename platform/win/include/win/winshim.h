// The few Windows calls the libraries rely on, written for Linux.
//
// Message boxes go through one installable answerer: the GUI shell installs
// one that shows a real dialog, tests install scripted answers, and the
// default (no GUI) writes the box to standard error and gives the answer a
// user who cannot see it would least regret (Abort, Cancel, No, OK).
// With HDAEMON set the default shows nothing at all.
#pragma once

#include <cstdint>

// Box kinds (low nibble) and flags, with the values Windows gives them.
enum : unsigned {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_ABORTRETRYIGNORE = 0x2,
  MB_YESNOCANCEL = 0x3,
  MB_YESNO = 0x4,
  MB_RETRYCANCEL = 0x5,
  MB_TYPEMASK = 0xF,
  MB_ICONERROR = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONWARNING = 0x30,
  MB_ICONINFORMATION = 0x40,
  MB_ICONMASK = 0xF0,
  MB_TASKMODAL = 0x2000,
  MB_SETFOREGROUND = 0x10000,
};

// Answers.
enum : int {
  IDOK = 1,
  IDCANCEL = 2,
  IDABORT = 3,
  IDRETRY = 4,
  IDIGNORE = 5,
  IDYES = 6,
  IDNO = 7,
};

// An answerer gets the box text, caption and kind flags and returns the answer (IDOK ...).
using WinBoxAnswerer = int (*)(const char* text, const char* caption, unsigned type);

// Installs an answerer (nullptr restores the default); returns the previous one.
WinBoxAnswerer winSetBoxAnswerer(WinBoxAnswerer answerer);

// The answer a user who cannot see the box would least regret: Abort,
// Cancel, No or OK by the box's kind.
int winCautiousAnswer(unsigned type);

// The default answerer (see above).
int winDefaultBoxAnswer(const char* text, const char* caption, unsigned type);

// Shows a box through the installed answerer. The owner is ignored.
int MessageBoxA(void* owner, const char* text, const char* caption, unsigned type);

// Told after every modal box has closed: MessageBoxA tells it itself, and
// callers of the boxes of other libraries call winBoxClosed. A box runs an
// event loop of its own, so what the windows showed meanwhile may be half
// drawn; the hook has them drawn whole. Returns the previous hook.
using WinBoxClosedHook = void (*)();
WinBoxClosedHook winSetBoxClosedHook(WinBoxClosedHook hook);
void winBoxClosed();

// 1 when nobody answered the last box MessageBoxA showed: the default
// answerer gave its cautious answer because nobody could see the box.
int winBoxUnanswered();

// 1 when a debugger (a tracer) is attached to this process.
int winDebuggerAttached();

// Breaks into an attached debugger; does nothing when none is attached.
void DebugBreak();

// Suspends the calling thread for at least the given milliseconds (0 gives 1).
void Sleep(unsigned milliseconds);

// Signals by name. The original tables number signals as Windows does
// (2 INT, 4 ILL, 8 FPE, 11 SEGV, 15 TERM, 21 BREAK, 22 ABRT) and use negative
// numbers for the signals Windows lacks. Linux numbers them differently
// (21 and 22 are SIGTTIN and SIGTTOU), so each table number is mapped by
// its meaning. Returns the Linux signal number, or 0 when Linux has no
// such signal.
int winSignalToLinux(int tableNumber);
