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
#include <type_traits>

// ---------------------------------------------------------------------------
// Tracing and profiling
// ---------------------------------------------------------------------------

// Return kinds of a traced function (how its exit line prints the value).
enum HVReturnKind {
  HV_RET_NONE = 0,
  HV_RET_INT = 1,
  HV_RET_BOOL = 2,
  HV_RET_LONG = 3,
  HV_RET_CHAR = 4,
  HV_RET_PTR = 5,
  HV_RET_TEXT = 6,
  HV_RET_FLOAT = 7,
  HV_RET_DOUBLE = 8,
};

// Kinds of traced functions (mask bit 1 << (kind - 1)).
enum { HV_KIND_VIEWER = 1, HV_KIND_UTIL = 2, HV_KIND_MEMORY = 13 };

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

void hvdbgini(const char* directory, const char* traceName, const char* profileName,
              const char* logName);
void hvdbgend();
void hvdbgin(int kind, const char* name, int returnKind, int* slot);
int hvdbgon();
void hvdbgbeg(const char* format, ...);
void hvdbgout(int slot, ...);  // the returned value follows when the frame's return kind is not 0
char* hvdbgstk(int max);        // new text (free with hvmemfre) or nullptr
void hvdbgwrt(const char* line, uint32_t mask);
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
void hvsetprt(HVPrintHook hook);
void hvsetpau(HVPauseHook hook);

// Clock of the trace facility in milliseconds (or seconds with HVDBGR);
// tests replace it. nullptr restores the real clock.
using HVClock = int64_t (*)();
void hvsetclk(HVClock clock);

// Reports a traced function's entry at construction and its exit, with the
// value handed to ret(), at destruction. The level is tested once, at entry,
// so entry and exit always balance.
class HVTrace {
 public:
  HVTrace(int threshold, int kind, const char* name, int returnKind, int* slot)
      : active_(hvdbglvl >= threshold), returnKind_(returnKind), slot_(slot) {
    if (active_) {
      hvdbgin(kind, name, returnKind, slot);
      if (hvdbgon()) hvdbgbeg(nullptr);
    }
  }
  template <class... Args>
  HVTrace(int threshold, int kind, const char* name, int returnKind, int* slot,
          const char* format, Args... args)
      : active_(hvdbglvl >= threshold), returnKind_(returnKind), slot_(slot) {
    if (active_) {
      hvdbgin(kind, name, returnKind, slot);
      if (hvdbgon()) hvdbgbeg(format, args...);
    }
  }
  HVTrace(const HVTrace&) = delete;
  HVTrace& operator=(const HVTrace&) = delete;
  ~HVTrace() {
    if (!active_) return;
    switch (returnKind_) {
      case HV_RET_NONE: hvdbgout(*slot_); break;
      case HV_RET_LONG: hvdbgout(*slot_, value_.l); break;
      case HV_RET_PTR: hvdbgout(*slot_, value_.p); break;
      case HV_RET_TEXT: hvdbgout(*slot_, value_.s); break;
      case HV_RET_FLOAT:
      case HV_RET_DOUBLE: hvdbgout(*slot_, value_.d); break;
      default: hvdbgout(*slot_, value_.i); break;
    }
  }
  // Records the returned value and hands it back: return trace.ret(x);
  template <class T>
  T ret(T value) {
    if constexpr (std::is_floating_point_v<T>) {
      value_.d = static_cast<double>(value);
    } else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) {
      value_.s = value;
    } else if constexpr (std::is_pointer_v<T>) {
      value_.p = static_cast<const void*>(value);
    } else if constexpr (std::is_same_v<T, long>) {
      value_.l = value;
    } else {
      value_.i = static_cast<int>(value);
    }
    return value;
  }

 private:
  bool active_;
  int returnKind_;
  int* slot_;
  union {
    int i;
    long l;
    double d;
    const void* p;
    const char* s;
  } value_{0};
};

// Traces the enclosing function: HV_TRACE(threshold, kind, "name", return kind)
// or HV_TRACE_ARGS(..., "format", arguments). Return through HV_RETURN(value).
#define HV_TRACE(threshold, kind, name, returnKind) \
  static int hvTraceSlot_ = -1;                     \
  HVTrace hvTrace_((threshold), (kind), (name), (returnKind), &hvTraceSlot_)
#define HV_TRACE_ARGS(threshold, kind, name, returnKind, ...) \
  static int hvTraceSlot_ = -1;                               \
  HVTrace hvTrace_((threshold), (kind), (name), (returnKind), &hvTraceSlot_, __VA_ARGS__)
#define HV_RETURN(value) return hvTrace_.ret(value)

// ---------------------------------------------------------------------------
// Contract checks, error hooks, fatal errors, exit handlers, signals
// ---------------------------------------------------------------------------

using HVReportHook = void (*)(const char* format, ...);
using HVStackHook = int (*)(const char* text, const char* stack, int count, va_list args);
using HVExitHandler = void (*)();
using HVSignalHandler = void (*)(int);

extern HVReportHook hvfatalhook;  // check hook
extern HVReportHook hverrorhook;  // error hook
extern HVReportHook hvwarnhook;   // warning hook

int hvsetloc(const char* file, int line, int active);
const char* hvgetloc();
int hvgetlin();
void hvfatal(const char* format, ...);
void hverror(const char* format, ...);
void hvwarn(const char* format, ...);
void hverrhdl(const char* format, int checkKind, int warningKind, va_list args);
void hvsetstk(HVStackHook hook);
void hvsetfat(HVReportHook hook);
void hvseterr(HVReportHook hook);
void hvlogerr(const char* text, const char* stack, int count, int checkKind, va_list args);
void hvlogmsg(const char* message, const char* stack);
void hvxitini();
void hvsetxit(HVExitHandler handler, int value);
void hvrunxit();
int hvinerr();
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
char* hvrmvtab(const char* text, int tabLength);
void hvstrctz(char* text);
void hvstrfmz(char* buffer, size_t size, const char* format, double value);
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
void hvmbsnct(char* destination, const char* source, size_t n);
void hvmbsncp(char* destination, const char* source, size_t n);
int hvstrptn(const char* text, const char* pattern, int ignoreCase);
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
// returns the length written.
int hvvsnfmt(char* buffer, const char* format, size_t size, va_list args);
int hvsnfmt(char* buffer, size_t size, const char* format, ...);

// ---------------------------------------------------------------------------
// Vectors and lists of fixed-size records
// ---------------------------------------------------------------------------

struct HVVector {
  int cursor;
  int count;
  int capacity;
  int chunk;  // 0: never initialised
  void* data;
};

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
void hvlsttov(HVList* l, HVVector* v);
void hvvectol(HVVector* v, HVList* l, size_t size);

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
struct tm* hvmmttm(HVMoment moment, struct tm* broken);
int hvvaltm(struct tm* broken);
int scndat(const char* text, const char* format, struct tm* broken);
int hvscndat(const char* text, const char* format);
struct tm* hvstrtm(const char* text, struct tm* broken, const char* format);
const char* prndat(const struct tm* broken, const char* format);
const char* hvprndat(const struct tm* broken, const char* format);
const char* hvMomentToString(HVMoment moment, const char* format);
HVMoment hvStringToMoment(const char* text, const char* format);
const char* hvmmtstr(HVMoment moment);
HVMoment hvstrmmt(const char* text);
void hvsetmon(int month, int form, const char* text);
void hvsetjrn(int weekday, int form, const char* text);
void hvsetdur(int units, int forms, const char* const* table);
int hvuntsec(int unit);
const char* hvuntstr(int unit, int form);
int hvvalunt(double number, int unit);
void hvuntunt(double number, int fromUnit, double* result, int toUnit);
void hvdurunt(HVDuration duration, double* value, int* unit);
const char* hvdurstr(HVDuration duration, int width, int decimals, int unit, int form);

// ---------------------------------------------------------------------------
// Files, locks, sleep, language identifiers
// ---------------------------------------------------------------------------

struct HVFileStatus {
  uint16_t mode;
  uint16_t links;
  uint16_t owner;
  uint16_t group;
  int64_t size;
  int64_t accessTime;
  int64_t modifyTime;
  int64_t changeTime;
};

int hvopnfic(const char* path, const char* mode, int report, FILE** stream);
void hvclofic(FILE** stream);
int hvfilstt(const char* path, HVFileStatus* status);
int hvfsssiz(const char* path);
int hvlockf(int descriptor, int command, long length);
void hvsleep(int milliseconds);
int hvlngid(const char* code);
