// The utility library: free functions under everything else.
//
// Sections, each implemented in its own source file:
//   tracing and profiling              hvdbg.cpp
//   checks, error hooks, exits, signals hverr.cpp
//   allocator                          hvmem.cpp
//   strings and numbers                hvstr.cpp, hvnum.cpp
//   text formatter                     hvfmt.cpp
//   vectors and lists                  hvvec.cpp, hvlst.cpp
//   moments, calendar and durations    hvtime.cpp
//   files, locks, sleep, languages     hvfile.cpp
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <type_traits>

// ---------------------------------------------------------------------------
// Tracing and profiling
// ---------------------------------------------------------------------------

// A vector of fixed-size records (the functions are further down).
struct HVVector {
  int cursor;
  int count;
  int capacity;
  int chunk;  // 0: never initialised
  void* data;
};

// Return kinds of a traced function (how its exit line prints the value).
enum HVReturnKind {
  HV_RET_NONE = 0,
  HV_RET_INT = 1,
  HV_RET_BOOL = 2,    // printed VRAI / FAUX
  HV_RET_LONG = 3,
  HV_RET_CHAR = 4,
  HV_RET_PTR = 5,
  HV_RET_TEXT = 6,
  HV_RET_FLOAT = 7,
  HV_RET_DOUBLE = 8,
};

// Kinds of traced functions (mask bit 1 << (kind - 1); kind 0 means always).
enum { HV_KIND_VIEWER = 1, HV_KIND_UTIL = 2, HV_KIND_MEMORY = 13 };

// Trace level at and above which the viewer's methods keep a frame.
constexpr int HV_LEVEL_VIEWER = 10;

struct HVTraceFrame {
  const char* name;      // the function's own name text, not copied
  uint32_t mask;         // mask of its kind
  int returnKind;
  int profileSlot;       // index of its profile entry, -1 when not profiled
  int64_t entryTime;     // time of the entry line
  int64_t profileTime;   // time the profile entry was opened
};

struct HVProfileEntry {
  const char* name;
  int calls;
  int activeCalls;
  int64_t start;         // begin of the outermost active call
  int64_t withSub;       // time with sub-functions
  int64_t withoutSub;    // own time
};

extern int hvdbglvl;  // trace level, default 10

// Starts the facility: directory (or nullptr) + "/" + each name; settings
// from HVDBGN, HVDBGT, HVDBGD, HVDBGM, HVDBGP, HVDBGR and HVDBGOPN.
void hvdbgini(const char* directory, const char* traceName, const char* profileName,
              const char* logName);
// Exit handler: closes the trace file, writes the profile report, frees all.
void hvdbgend();
void hvdbgin(int kind, const char* name, int returnKind, int* slot);
void hvdbgbeg(const char* format, ...);  // format may be nullptr
// Closes the innermost frame. slot is the function's profile slot; the
// accounting follows the slot recorded in the frame at its entry. The
// returned value follows when the frame's return kind is not 0, typed as
// the kind reads it: int (1, 2, 4, 9), long (3), const void* (5),
// const char* (6), double (7, 8).
void hvdbgout(int slot, ...);
char* hvdbgstk(int max);        // new text (free with hvmemfre) or nullptr
void hvdbgwrt(const char* line, uint32_t mask);
// Mask numbers: 1 trace file, 2 display, 3 profile, 4 pause.
uint32_t hvgetdbg(int maskNumber);
void hvsetdbg(int maskNumber, int set, uint32_t value);
int hvgetlvl();
void hvsetlvl(int level);
int hvdbgact();
void hvdbgsel(int kind);
int hvdbgtst();
void hvdbgprt(const char* format, ...);
void hvdbgnl(int flag);
void hvdbgflh();
void hvdbgchg(const char* newName);

using HVPrintHook = void (*)(const char* format, ...);
using HVPauseHook = void (*)();
void hvsetprt(HVPrintHook hook);  // nullptr: print to stdout, then "\n"
void hvsetpau(HVPauseHook hook);  // nullptr: read one character from stdin

// Clock of the trace facility in milliseconds since the process started
// (calendar seconds with HVDBGR); tests replace it. nullptr restores the
// real clock.
using HVClock = int64_t (*)();
void hvsetclk(HVClock clock);

// For the error-log writers, which follow the facility's re-entrancy rule:
// hvdbgent counts a facility call and gives 1 when it may work (the facility
// is active and was not already working); every hvdbgent is paired with a
// hvdbglev. hvdbglog gives the error log's path (nullptr while inactive),
// hvdbgfic the open trace file (or nullptr); hvdbgsyn writes out what was
// written to it there, and says once when the trace file takes no more.
int hvdbgent();
void hvdbglev();
const char* hvdbglog();
FILE* hvdbgfic();
void hvdbgsyn();

// What the trace guard reads inline: the four masks (by mask number - 1)
// and the union of the three that print (trace file, display, pause), the
// re-entrancy count, the active flag and the trace stack. Only the facility
// writes it.
struct HVTraceState {
  uint32_t masks[4];
  uint32_t printMask;
  int busy;
  int active;
  HVVector stack;  // of HVTraceFrame
};
extern HVTraceState hvdbgstate;

// Mask of a kind: bit kind - 1, 0 for kind 0 and kinds out of range.
constexpr uint32_t hvdbgmsk(int kind) {
  return kind >= 1 && kind <= 32 ? uint32_t{1} << (kind - 1) : 0;
}

// Whether a frame or line of this mask prints: mask 0 always does, another
// when it meets the trace-file, display or pause mask.
inline bool hvdbgprn(uint32_t mask) { return mask == 0 || (mask & hvdbgstate.printMask) != 0; }

inline int hvdbgon() {
  const HVVector& stack = hvdbgstate.stack;
  if (stack.count <= 0) return 0;
  return hvdbgprn(static_cast<const HVTraceFrame*>(stack.data)[stack.count - 1].mask) ? 1 : 0;
}

// A traced function's entry: hvdbgin, then hvdbgon (whether its entry line
// is to be written). The common case is done in place: the facility is
// idle, the function has never been profiled and is not to be, and the
// stack has room; the frame is then all there is to it.
inline bool hvdbgpsh(int kind, const char* name, int returnKind, int* slot) {
  HVTraceState& s = hvdbgstate;
  const uint32_t mask = hvdbgmsk(kind);
  if (s.busy == 0 && s.active != 0 && *slot == -1 && (mask & s.masks[2]) == 0 &&
      s.stack.count < s.stack.capacity) {
    static_cast<HVTraceFrame*>(s.stack.data)[s.stack.count++] =
        HVTraceFrame{name, mask, returnKind, -1, 0, 0};
    return hvdbgprn(mask);
  }
  hvdbgin(kind, name, returnKind, slot);
  return hvdbgon() != 0;
}

// hvdbgout's common case done in place: the facility is idle and the
// innermost frame is neither profiled nor printed, so it is popped without
// reading the clock. Returns false when hvdbgout must close the frame.
inline bool hvdbgpop() {
  HVTraceState& s = hvdbgstate;
  if (s.busy != 0 || s.active == 0 || s.stack.count <= 0) return false;
  const HVTraceFrame& top = static_cast<const HVTraceFrame*>(s.stack.data)[s.stack.count - 1];
  if (top.profileSlot != -1 || hvdbgprn(top.mask)) return false;
  --s.stack.count;
  return true;
}

// Reports a traced function's entry at construction and its exit, with the
// value handed to ret(), at destruction. The level is tested once, at entry,
// so entry and exit always balance.
class HVTrace {
 public:
  HVTrace(int threshold, int kind, const char* name, int returnKind, int* slot)
      : active_(hvdbglvl >= threshold), returnKind_(returnKind), slot_(slot) {
    if (active_) {
      if (hvdbgpsh(kind, name, returnKind, slot)) hvdbgbeg(nullptr);
    }
  }
  template <class... Args>
  HVTrace(int threshold, int kind, const char* name, int returnKind, int* slot,
          const char* format, Args... args)
      : active_(hvdbglvl >= threshold), returnKind_(returnKind), slot_(slot) {
    if (active_) {
      if (hvdbgpsh(kind, name, returnKind, slot)) hvdbgbeg(format, args...);
    }
  }
  HVTrace(const HVTrace&) = delete;
  HVTrace& operator=(const HVTrace&) = delete;
  ~HVTrace() {
    if (active_ && !hvdbgpop()) close();
  }
  // Records the returned value and hands it back: return trace.ret(x);
  template <class T>
  T&& ret(T&& value) {
    using V = std::decay_t<T>;
    if constexpr (std::is_floating_point_v<V>) {
      value_.d = static_cast<double>(value);
    } else if constexpr (std::is_integral_v<V> || std::is_enum_v<V>) {
      value_.l = static_cast<long>(value);
    } else if constexpr (std::is_pointer_v<V> &&
                         !std::is_function_v<std::remove_pointer_t<V>>) {
      value_.p = static_cast<const void*>(value);
      if constexpr (std::is_same_v<std::remove_cv_t<std::remove_pointer_t<V>>, char>) {
        value_.s = value;
      }
    } else if constexpr (std::is_null_pointer_v<V>) {
      value_.p = nullptr;
    }
    return static_cast<T&&>(value);
  }

 private:
  void close() const;  // hvdbgout with the value read by the return kind

  bool active_;
  int returnKind_;
  int* slot_;
  struct {
    long l;
    double d;
    const void* p;
    const char* s;
  } value_{};
};

// Traces the enclosing function: HV_TRACE(threshold, kind, "name", return kind)
// or HV_TRACE_ARGS(..., "format", arguments). Return through HV_RETURN(value).
#define HV_TRACE(threshold, kind, name, returnKind) \
  static int hvTraceSlot_ = -1;                     \
  HVTrace hvTrace_((threshold), (kind), (name), (returnKind), &hvTraceSlot_)
#define HV_TRACE_ARGS(threshold, kind, name, returnKind, ...) \
  static int hvTraceSlot_ = -1;                               \
  HVTrace hvTrace_((threshold), (kind), (name), (returnKind), &hvTraceSlot_, __VA_ARGS__)
#define HV_RETURN(...) return hvTrace_.ret(__VA_ARGS__)

// Traces a method of the viewer's classes under "Class::Method" (the
// constructors and destructors under "Class::CONSTRUCTOR", ...):
//   QGS_TRACE("QGSGanttBlock::SetBeginDate", HV_RET_INT);
//   QGS_TRACE_ARGS("QGSGanttBlock::SetBeginDate", HV_RET_INT, "%d", moment);
#define QGS_TRACE(name, returnKind) HV_TRACE(HV_LEVEL_VIEWER, HV_KIND_VIEWER, name, returnKind)
#define QGS_TRACE_ARGS(name, returnKind, ...) \
  HV_TRACE_ARGS(HV_LEVEL_VIEWER, HV_KIND_VIEWER, name, returnKind, __VA_ARGS__)

// ---------------------------------------------------------------------------
// Contract checks, error hooks, fatal errors, exit handlers, signals
// ---------------------------------------------------------------------------

using HVReportHook = void (*)(const char* format, ...);
using HVStackHook = int (*)(const char* text, const char* stack, int count, va_list args);
using HVExitHandler = void (*)();
using HVSignalHandler = void (*)(int);

// A report through the check hook without a location is logged and the
// program goes on (unless HGODEVSITE is set); a located one shows the
// Abort, Retry, Ignore box (through MessageBoxA's answerer) unless HDAEMON
// is set; a report through the error hook ends the process with code 1.
extern HVReportHook hvfatalhook;  // check hook
extern HVReportHook hverrorhook;  // error hook
extern HVReportHook hvwarnhook;   // warning hook

int hvsetloc(const char* file, int line, int active);
const char* hvgetloc();
int hvgetlin();
void hvfatal(const char* format, ...);
void hverror(const char* format, ...);
void hvwarn(const char* format, ...);
// Box, error-log entry, console report, exit handlers, exit(1); returns
// only when the report lets the program go on.
void hverrhdl(const char* format, int checkKind, int warningKind, va_list args);
void hvsetstk(HVStackHook hook);
void hvsetfat(HVReportHook hook);  // nullptr restores hvfatal
void hvseterr(HVReportHook hook);  // nullptr restores hverror
// Error-log entries (the log named at hvdbgini; standard error when it
// cannot be opened).
void hvlogerr(const char* text, const char* stack, int count, int checkKind, va_list args);
void hvlogmsg(const char* message, const char* stack);
void hvxitini();
// Registers an exit handler, or gives a registered one the new value
// (0 disarms it). hvrunxit runs the armed ones, last registered first.
void hvsetxit(HVExitHandler handler, int value);
void hvrunxit();
int hvinerr();
// Signals are numbered as the original tables number them (2 INT, 4 ILL,
// 8 FPE, 11 SEGV, 15 TERM, 21 QUIT, 22 ABRT, negative numbers for HUP,
// BUS, SYS, USR1, USR2 ...) and installed on the Linux signal of the same
// meaning (winSignalToLinux); a number without one does nothing and gives
// nullptr. nullptr installs the library's handler: crash signals (SEGV,
// BUS, FPE, ILL, ABRT) write a fixed report and end the process with code
// 1 at once; the others are reported by name through hverrorhook.
HVSignalHandler hvsetsig(int tableNumber, HVSignalHandler handler);
int hvinisig();
int hvlibini();

// The contract check: records the location, reports through the check hook
// and goes on. The check text is passed as an argument, never as a format.
#define HV_CHECK_(kindText, cond)                                   \
  do {                                                              \
    if (!(cond)) {                                                  \
      hvsetloc(__FILE__, __LINE__, 1);                              \
      hvfatalhook("%s", kindText #cond);                            \
      hvsetloc(nullptr, 0, 0);                                      \
    }                                                               \
  } while (0)
#define HV_PRECONDITION(cond) HV_CHECK_("precondition=> ", cond)
#define HV_POSTCONDITION(cond) HV_CHECK_("postcondition=> ", cond)
#define HV_ASSERT(cond) HV_CHECK_("assert=> ", cond)
#define HV_DEFAULT_ASSERT()                                         \
  do {                                                              \
    hvsetloc(__FILE__, __LINE__, 1);                                \
    hvfatalhook("%s", "Default assertion failed!");                 \
    hvsetloc(nullptr, 0, 0);                                        \
  } while (0)

// ---------------------------------------------------------------------------
// Allocator with a live-block count
// ---------------------------------------------------------------------------

void* hvmemmlc(void* old, size_t size);
void* hvmemclc(void* old, size_t size);
void* hvmemrlc(void* block, size_t size);
void hvmemfre(void* block);
void* hvmemdup(const void* bytes, size_t size);
int hvmemnbm();
int hvmemdsp();

// ---------------------------------------------------------------------------
// Strings and numbers
// ---------------------------------------------------------------------------

struct HVGrowText {
  int capacity;
  char* text;
};

char* hvstrdup(const char* text);
char* hvstrcat(char* text, const char* added);
void hvstrchk(HVGrowText* record, const char* text);
// New text of at most n bytes of text, cut at a character boundary.
char* hvstrlft(const char* text, int n);
char* hvstrrgh(const char* text, int n);
void hvstrset(char* buffer, int character, int n);
void hvstrstb(char* buffer, int size);
int hvstrbln(const char* text);
int hvstrful(const char* text, int character);
void hvstrcac(char* text, int character, int mode);
void hvstrcpb(char* text);
void hvstrctb(char* text);
void hvstrcab(char* text);
void hvstrcl0(char* text, int mode);
void hvrmvbl(char* text);
// New text with tabs expanded; nullptr for a text without tab or a tab
// length below 1.
char* hvrmvtab(const char* text, int tabLength);
void hvstrctz(char* text);
void hvstrfmz(char* buffer, size_t size, const char* format, double value);
// Fixed-width number text; buffer holds |width| + 1 bytes. A number that
// does not fit gives |width| "-" characters.
char* hvdblstr(char* buffer, double value, int width, int precision);
void hvstrupr(char* text);
void hvstrlwr(char* text);
int hvstricm(const char* a, const char* b);
int hvstrnic(const char* a, const char* b, int n);
char* hvmbsstr(const char* text, const char* searched);
char* hvmbsrst(const char* text, const char* searched);
char* hvmbschr(const char* text, int character);
char* hvmbsrch(const char* text, int character);
char* hvmbsinc(const char* position);
char* hvmbstok(char* text, const char* delimiters);
// Appends at most n bytes of whole characters; destination must have room
// for its text, n bytes and a terminator.
void hvmbsnct(char* destination, const char* source, size_t n);
// WARNING: destination must hold n + 1 bytes. hvmbsncp copies at most n
// bytes of whole characters, fills up to byte n with terminators and writes
// a terminator AT BYTE n. Never pass sizeof(destination) as n: pass
// sizeof(destination) - 1.
void hvmbsncp(char* destination, const char* source, size_t n);
int hvstrptn(const char* text, const char* pattern, int ignoreCase);
// Splits a path into directory (with its last "/"), name and extension
// (with its point); each part is cut to its buffer's size. A backslash is
// a character of a name, as the system takes it.
void hvsplpth(const char* path, char* directory, size_t directorySize, char* name,
              size_t nameSize, char* extension, size_t extensionSize);
void hvsetlcl(const char* localeName);

double hvround(double x);
double hvtrunc(double x);
double hvtrndec(double x, int decimals);
double hvrnddec(double x, int decimals);
double hvceltol(double x, int decimals);
int hvrand();
void hvsrand(unsigned seed);
double hvatof(const char* text);
void hveuclid(int* a, int* b);
int hventsig(double x);
int hvdecsig(double x, int precision);
void hvnbcsgn(int* integerDigits, int* decimals, ...);  // doubles ended by HV_DBL_END
constexpr double HV_DBL_END = 1.7976931348623157e308;

// ---------------------------------------------------------------------------
// Text formatter
// ---------------------------------------------------------------------------

// Formats into buffer (at most size - 1 characters and a terminator);
// returns the length written. printf directives with "l" for a long,
// "%b" (VRAI/FAUX) and "%p" ("&" and the address in decimal); a directive
// it does not support prints "FMT INV (<directive>)". args is not advanced.
int hvvsnfmt(char* buffer, const char* format, size_t size, va_list args);
int hvsnfmt(char* buffer, size_t size, const char* format, ...);
// The arguments hvvsnfmt reads for a format, in order, joined by ",": "d"
// for an int (any integer conversion without a length, with "h" or "hh",
// and a "*" width or precision), "ld" long, "lld" long long, "zu" size_t,
// "jd" intmax_t, "td" ptrdiff_t, "f" double, "Lf" long double, "c" the int
// of a character, "s" text, "b" the int of "%b", "p" pointer. A directive
// the formatter refuses (and so reads no value for) is "?", which matches
// no caller's list.
std::string hvfmtargs(const char* format);

// ---------------------------------------------------------------------------
// Vectors and lists of fixed-size records
// ---------------------------------------------------------------------------

// HVVector is declared with the trace facility, whose stack is one.

struct HVList {
  int count;
  void* data;
};

using HVCompare = int (*)(const void* a, const void* b);

void hvvecini(HVVector* v, int chunk);
void hvvecikp(HVVector* v, int chunk);
void cdvecfkp();
int hvvecidx(const HVVector* v, int index);
void hvvecfre(HVVector* v);
void hvvecfrp(HVVector* v);
HVVector* hvvecadd(HVVector* v, const void* element, size_t size);
void hvvecins(HVVector* v, const void* element, int index, size_t size);
void hvvecdel(HVVector* v, int index, int n, size_t size);
void hvvecmov(HVVector* v, int index, const void* element, size_t size);
void hvvectrc(HVVector* v, int n);
void hvvecfit(HVVector* v, size_t size);
void hvveccpy(HVVector* destination, const HVVector* source, size_t size);
void hvvecasg(HVVector* destination, const HVVector* source, size_t size);
void hvvecdps(HVVector* destination, const HVVector* source);
void hvvecsri(const HVVector* v, HVVector* index, HVCompare compare, size_t size);
void hvvecsrb(HVVector* v, HVCompare compare, size_t size);
void hvvecsrt(HVVector* v, HVCompare compare, size_t size);
int hvvecsch(const HVVector* v, const HVVector* index, const void* key, HVCompare compare,
             size_t size);

void hvlstini(HVList* l, int count, size_t size);
void hvlstfre(HVList* l);
void hvlstfrp(HVList* l);
int hvlstvli(const HVList* l, int index);
void hvlstrsz(HVList* l, int count, size_t size);
void hvlstadd(HVList* l, int index, const void* element, size_t size);
void hvlstapp(HVList* l, const void* element, size_t size);
void hvlstins(HVList* l, const void* element, int index, size_t size);
void hvlstdel(HVList* l, int* index, int n, size_t size);
void hvlstcpy(HVList* destination, const HVList* source, size_t size);
void hvlstasg(HVList* destination, const HVList* source, size_t size);
void hvlstsri(const HVList* l, HVVector* index, HVCompare compare, size_t size);
void hvlstsrb(HVList* l, HVCompare compare, size_t size);
void hvlstsrt(HVList* l, HVCompare compare, size_t size);
int hvlstsch(const HVList* l, const HVVector* index, const void* key, HVCompare compare,
             size_t size);
// Storage transfers: afterwards both records refer to one block, and only
// one of them may be freed or grown.
void hvlsttov(HVList* l, HVVector* v);
void hvvectol(HVVector* v, HVList* l, size_t size);

// Typed helpers: the same operations with the element size taken from the
// type. Elements are copied bytewise, so only trivially copyable types can
// be stored.
template <class T>
constexpr bool hvIsRecord_() {
  static_assert(std::is_trivially_copyable_v<T>, "elements are copied bytewise");
  static_assert(!std::is_array_v<T>, "store a pointer or a record, not an array");
  return true;
}

template <class T>
T* hvvecdat(HVVector* v) {
  static_assert(hvIsRecord_<T>());
  return static_cast<T*>(v->data);
}
template <class T>
const T* hvvecdat(const HVVector* v) {
  static_assert(hvIsRecord_<T>());
  return static_cast<const T*>(v->data);
}
// The element at a checked index (an invalid index is reported "IDXINV").
template <class T>
T& hvvecget(HVVector* v, int index) {
  static_assert(hvIsRecord_<T>());
  return static_cast<T*>(v->data)[hvvecidx(v, index)];
}
template <class T>
const T& hvvecget(const HVVector* v, int index) {
  static_assert(hvIsRecord_<T>());
  return static_cast<const T*>(v->data)[hvvecidx(v, index)];
}
template <class T>
HVVector* hvvecadd(HVVector* v, const T& element) {
  static_assert(hvIsRecord_<T>());
  return hvvecadd(v, &element, sizeof(T));
}
template <class T>
void hvvecins(HVVector* v, const T& element, int index) {
  static_assert(hvIsRecord_<T>());
  hvvecins(v, &element, index, sizeof(T));
}
template <class T>
void hvvecdel(HVVector* v, int index, int n) {
  static_assert(hvIsRecord_<T>());
  hvvecdel(v, index, n, sizeof(T));
}
template <class T>
void hvvecmov(HVVector* v, int index, const T& element) {
  static_assert(hvIsRecord_<T>());
  hvvecmov(v, index, &element, sizeof(T));
}
template <class T>
void hvvecfit(HVVector* v) {
  static_assert(hvIsRecord_<T>());
  hvvecfit(v, sizeof(T));
}
template <class T>
void hvveccpy(HVVector* destination, const HVVector* source) {
  static_assert(hvIsRecord_<T>());
  hvveccpy(destination, source, sizeof(T));
}
template <class T>
void hvvecasg(HVVector* destination, const HVVector* source) {
  static_assert(hvIsRecord_<T>());
  hvvecasg(destination, source, sizeof(T));
}
template <class T>
void hvvecsri(const HVVector* v, HVVector* index, HVCompare compare) {
  static_assert(hvIsRecord_<T>());
  hvvecsri(v, index, compare, sizeof(T));
}
template <class T>
void hvvecsrb(HVVector* v, HVCompare compare) {
  static_assert(hvIsRecord_<T>());
  hvvecsrb(v, compare, sizeof(T));
}
template <class T>
void hvvecsrt(HVVector* v, HVCompare compare) {
  static_assert(hvIsRecord_<T>());
  hvvecsrt(v, compare, sizeof(T));
}
template <class T>
int hvvecsch(const HVVector* v, const HVVector* index, const void* key, HVCompare compare) {
  static_assert(hvIsRecord_<T>());
  return hvvecsch(v, index, key, compare, sizeof(T));
}

template <class T>
T* hvlstdat(HVList* l) {
  static_assert(hvIsRecord_<T>());
  return static_cast<T*>(l->data);
}
template <class T>
const T* hvlstdat(const HVList* l) {
  static_assert(hvIsRecord_<T>());
  return static_cast<const T*>(l->data);
}
// The element at a checked index (an invalid index is reported "IDXINV").
template <class T>
T& hvlstget(HVList* l, int index) {
  static_assert(hvIsRecord_<T>());
  return static_cast<T*>(l->data)[hvlstvli(l, index)];
}
template <class T>
const T& hvlstget(const HVList* l, int index) {
  static_assert(hvIsRecord_<T>());
  return static_cast<const T*>(l->data)[hvlstvli(l, index)];
}
template <class T>
void hvlstini(HVList* l, int count) {
  static_assert(hvIsRecord_<T>());
  hvlstini(l, count, sizeof(T));
}
template <class T>
void hvlstrsz(HVList* l, int count) {
  static_assert(hvIsRecord_<T>());
  hvlstrsz(l, count, sizeof(T));
}
template <class T>
void hvlstadd(HVList* l, int index, const T& element) {
  static_assert(hvIsRecord_<T>());
  hvlstadd(l, index, &element, sizeof(T));
}
template <class T>
void hvlstapp(HVList* l, const T& element) {
  static_assert(hvIsRecord_<T>());
  hvlstapp(l, &element, sizeof(T));
}
template <class T>
void hvlstins(HVList* l, const T& element, int index) {
  static_assert(hvIsRecord_<T>());
  hvlstins(l, &element, index, sizeof(T));
}
template <class T>
void hvlstdel(HVList* l, int* index, int n) {
  static_assert(hvIsRecord_<T>());
  hvlstdel(l, index, n, sizeof(T));
}
template <class T>
void hvlstcpy(HVList* destination, const HVList* source) {
  static_assert(hvIsRecord_<T>());
  hvlstcpy(destination, source, sizeof(T));
}
template <class T>
void hvlstasg(HVList* destination, const HVList* source) {
  static_assert(hvIsRecord_<T>());
  hvlstasg(destination, source, sizeof(T));
}
template <class T>
void hvlstsri(const HVList* l, HVVector* index, HVCompare compare) {
  static_assert(hvIsRecord_<T>());
  hvlstsri(l, index, compare, sizeof(T));
}
template <class T>
void hvlstsrb(HVList* l, HVCompare compare) {
  static_assert(hvIsRecord_<T>());
  hvlstsrb(l, compare, sizeof(T));
}
template <class T>
void hvlstsrt(HVList* l, HVCompare compare) {
  static_assert(hvIsRecord_<T>());
  hvlstsrt(l, compare, sizeof(T));
}
template <class T>
int hvlstsch(const HVList* l, const HVVector* index, const void* key, HVCompare compare) {
  static_assert(hvIsRecord_<T>());
  return hvlstsch(l, index, key, compare, sizeof(T));
}
template <class T>
void hvvectol(HVVector* v, HVList* l) {
  static_assert(hvIsRecord_<T>());
  hvvectol(v, l, sizeof(T));
}

// ---------------------------------------------------------------------------
// Moments, calendar and durations
// ---------------------------------------------------------------------------

using HVMoment = int32_t;    // seconds from the origin; 0 = no date
using HVDuration = int32_t;  // seconds

enum HVTimeUnit {
  HV_UNIT_SECOND = 0,
  HV_UNIT_MINUTE = 1,
  HV_UNIT_HOUR = 2,
  HV_UNIT_DAY = 3,
  HV_UNIT_WEEK = 4,
};

void hvsetorg(int year);
int hvgetorg();
int64_t hvgetdif();
int hvorgjrn();
void hvsetnow(HVMoment moment);
HVMoment hvtmplcl(int precise);
HVMoment hvtmmmt(struct tm* broken);
// The local standard-time reading of origin + moment (all fields 0 for 0).
struct tm* hvmmttm(HVMoment moment, struct tm* broken);
int hvvaltm(struct tm* broken);
// Scans text by a date format (%H %M %S %d %m %Y %y %b %B %a %A %%); 1 on a
// match with every field in range, a year not before the origin year.
int scndat(const char* text, const char* format, struct tm* broken);
int hvscndat(const char* text, const char* format);
struct tm* hvstrtm(const char* text, struct tm* broken, const char* format);
// Date texts go to a ring of 6 buffers of 40 bytes: a result stays valid
// until six more have been made; a text that does not fit is "".
const char* prndat(const struct tm* broken, const char* format);
const char* hvprndat(const struct tm* broken, const char* format);
const char* hvMomentToString(HVMoment moment, const char* format);
HVMoment hvStringToMoment(const char* text, const char* format);
// The character that marks a date text as empty ("_" at start): a text
// holding it reads as no date.
void hvsetfil(char character);
char hvgetfil();
const char* hvmmtstr(HVMoment moment);
HVMoment hvstrmmt(const char* text);
void hvsetmon(int month, int form, const char* text);
void hvsetjrn(int weekday, int form, const char* text);
void hvsetdur(int units, int forms, const char* const* table);
int hvuntsec(int unit);
// Name of a unit from the table of hvsetdur; "" while no table is installed
// or the table does not name the unit.
const char* hvuntstr(int unit, int form);
int hvvalunt(double number, int unit);
void hvuntunt(double number, int fromUnit, double* result, int toUnit);
void hvdurunt(HVDuration duration, double* value, int* unit);
// Duration text "%*.*f %s" in a 50-character buffer kept until the next
// call; unit -1 chooses the unit. "" when it does not fit or no unit names
// are installed.
const char* hvdurstr(HVDuration duration, int width, int decimals, int unit, int form);

// ---------------------------------------------------------------------------
// Files, locks, sleep, language identifiers
// ---------------------------------------------------------------------------

// Status of a file, with the system's own widths.
struct HVFileStatus {
  uint32_t mode;
  uint64_t links;
  uint32_t owner;
  uint32_t group;
  int64_t size;        // bytes
  int64_t accessTime;  // calendar times
  int64_t modifyTime;
  int64_t changeTime;
};

// Opens path with the standard mode text, again while the open is
// interrupted; a failure with report set goes to hverrorhook ("OPEN : %s %s").
// Stores the stream (or nullptr) and gives 1 when it opened, else 0.
int hvopnfic(const char* path, const char* mode, int report, FILE** stream);
// The same; when the file did not open, why (when given) gets the reason in
// a few words: "it is a named pipe", "it is a device", "Permission denied".
int hvopnfic(const char* path, const char* mode, int report, FILE** stream, std::string* why);
// Closes an open stream and sets the pointer to nullptr.
void hvclofic(FILE** stream);
// The same; gives 1 when everything written to the stream reached the file,
// else 0 with why (when given) holding the system's reason ("No space left
// on device"). The stream is closed either way.
int hvclofic(FILE** stream, std::string* why);
// Writes out what a stream holds; gives 1 when it and every write before it
// reached the file, else 0 with why (when given) holding the system's
// reason. The stream's error state is cleared, so a later write tries again.
int hvflsfic(FILE* stream, std::string* why);
// Fills status; a file that cannot be examined goes to hverrorhook
// ("FNFND %s %d"). Gives 0, or -1 when the hook returned after a failure.
int hvfilstt(const char* path, HVFileStatus* status);
int hvfsssiz(const char* path);
// Record lock in the manner of lockf: command 0 unlocks the region this
// process locked with length bytes (else length bytes from the current
// position), 1 locks (bytes 0..length-1; with NOLOCKF set, length bytes
// from the current position, retried for about 10 seconds), 2 locks length
// bytes from the current position without waiting. Gives 0 or -1.
int hvlockf(int descriptor, int command, long length);
// Sleeps that many milliseconds, at least 1.
void hvsleep(int milliseconds);
// Windows language identifier of a three-letter language code, or 0.
int hvlngid(const char* code);
