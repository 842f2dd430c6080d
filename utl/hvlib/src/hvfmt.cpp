// Text formatter: a bounded printf subset that walks the directives itself.
//
// Directive: "%", flags from "-+ #", a width (digits or "*"), a precision
// ("." then digits or "*"), a length from "hh", "h", "l", "ll", "z", "j", "t"
// and "L" and a conversion from "diouxXfegEGcs%npb"; at most 15 characters.
// The integer conversions read the argument of their length (a C++ long for
// "l", long long for "ll", size_t for "z", intmax_t for "j", ptrdiff_t for
// "t"); "L" reads a long double for the floating conversions. "%b" prints "VRAI" or "FAUX", "%p" prints "&" and the
// pointer's value in decimal. A directive that is not supported, and one
// longer than 15 characters, prints "FMT INV (<directive>)" instead and
// reads no value (a "*" width or precision has been read by then).
//
// hvfmtargs walks a format with the very routines the formatter uses and
// lists the arguments it reads, so that a format from outside (a translated
// message text) can be checked against the arguments a caller passes.
//
// The output never grows past size - 1 characters: every piece is written
// with snprintf straight into the room left, so a piece that does not fit
// is cut. Widths and precisions above kMaxField count as kMaxField, which
// keeps the work per directive bounded (glibc spends seconds on a width of
// a few billions) and changes nothing visible in a buffer of up to
// kMaxField characters.
#include <cinttypes>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "hvfmtchk.h"
#include "hvlib.h"

namespace {

constexpr int kMaxDirective = 15;
constexpr long long kMaxField = HV_FMT_MAX_FIELD;
constexpr char kFlags[] = "-+ #";
constexpr char kConversions[] = "diouxXfegEGcs%npb";

// The output buffer and how much of it is used.
struct Output {
  char* buffer;
  size_t size;
  size_t length;

  bool full() const { return length + 1 >= size; }
  size_t room() const { return size - length; }  // bytes, terminator included

  void append(const char* text, size_t n) {
    size_t free = size - 1 - length;
    if (n > free) n = free;
    if (n > 0) memcpy(buffer + length, text, n);
    length += n;
    buffer[length] = '\0';
  }

  // Takes the result of an snprintf into buffer + length with room().
  // Returns false when the standard formatter failed.
  bool advance(int written) {
    if (written < 0) {
      buffer[length] = '\0';
      return false;
    }
    size_t free = size - 1 - length;
    length += static_cast<size_t>(written) < free ? static_cast<size_t>(written) : free;
    return true;
  }

  void invalid(const char* directive) {
    advance(snprintf(buffer + length, room(), "FMT INV (%s)", directive));
  }
};

// A directive as collected from the format.
struct Directive {
  char text[kMaxDirective + 1] = {};  // as written, first 15 characters
  int textLength = 0;
  bool tooLong = false;
  char flags[8] = {};  // distinct flags, in the order first seen
  bool zeroPad = false;
  bool hasWidth = false;
  bool starWidth = false;  // the width is the next int argument
  long long width = 0;
  bool hasPrecision = false;
  bool starPrecision = false;  // the precision is the next int argument
  long long precision = 0;
  char length[3] = {};  // "", "hh", "h", "l", "ll", "z", "j", "t" or "L"
  char conversion = '\0';

  void keep(char c) {
    if (textLength < kMaxDirective) {
      text[textLength++] = c;
      text[textLength] = '\0';
    } else {
      tooLong = true;
    }
  }
  void addFlag(char c) {
    if (strchr(flags, c) == nullptr) {
      size_t n = strlen(flags);
      flags[n] = c;
      flags[n + 1] = '\0';
    }
  }
};

// Reads digits, saturating far above any field limit.
long long readNumber(const char*& p, Directive& d) {
  long long value = 0;
  while (*p >= '0' && *p <= '9') {
    if (value < 1000000000LL) value = value * 10 + (*p - '0');
    d.keep(*p++);
  }
  return value;
}

// Collects one directive; p points just after the "%". A "*" is only
// noted: takeStars reads its value.
void collect(const char*& p, Directive& d) {
  d.keep('%');
  while (*p != '\0' && strchr(kFlags, *p) != nullptr) {
    d.addFlag(*p);
    d.keep(*p++);
  }
  if (*p == '*') {
    d.keep(*p++);
    d.hasWidth = true;
    d.starWidth = true;
  } else if (*p >= '0' && *p <= '9') {
    d.zeroPad = *p == '0';
    d.hasWidth = true;
    d.width = readNumber(p, d);
  }
  if (*p == '.') {
    d.keep(*p++);
    d.hasPrecision = true;
    if (*p == '*') {
      d.keep(*p++);
      d.starPrecision = true;
    } else {
      d.precision = readNumber(p, d);
    }
  }
  if (*p == 'h' || *p == 'l') {
    d.length[0] = *p;
    d.keep(*p++);
    if (*p == d.length[0]) {  // "hh", "ll"
      d.length[1] = *p;
      d.keep(*p++);
    }
  } else if (*p == 'z' || *p == 'j' || *p == 't' || *p == 'L') {
    d.length[0] = *p;
    d.keep(*p++);
  }
  if (*p != '\0' && strchr(kConversions, *p) != nullptr) {
    d.conversion = *p;
    d.keep(*p++);
  } else if (*p != '\0') {
    ++p;  // a letter outside the list is dropped
  }
}

// Reads the "*" width and precision from the arguments, width first, as
// printf does.
void takeStars(Directive& d, va_list& args) {
  if (d.starWidth) {
    int w = va_arg(args, int);
    if (w < 0) {
      d.addFlag('-');
      d.width = -static_cast<long long>(w);
    } else {
      d.width = w;
    }
  }
  if (d.starPrecision) {
    int prec = va_arg(args, int);
    if (prec < 0) {
      d.hasPrecision = false;  // a negative precision counts as none
    } else {
      d.precision = prec;
    }
  }
}

// What a directive reads after its stars: the one place that decides which
// directives the formatter supports.
enum class Value {
  Refused,  // printed as "FMT INV (...)", reads nothing
  None,     // "%%"
  Int,      // d i o u x X with no length, "h" or "hh"
  Long,
  LongLong,
  Size,
  IntMax,
  PtrDiff,
  Double,
  LongDouble,
  Char,
  Text,
  Bool,
  Pointer,
};

Value valueOf(const Directive& d) {
  if (d.tooLong) return Value::Refused;
  const bool plain = d.length[0] == '\0';
  switch (d.conversion) {
    case 'd':
    case 'i':
    case 'o':
    case 'u':
    case 'x':
    case 'X':
      if (plain || strcmp(d.length, "h") == 0 || strcmp(d.length, "hh") == 0) return Value::Int;
      if (strcmp(d.length, "l") == 0) return Value::Long;
      if (strcmp(d.length, "ll") == 0) return Value::LongLong;
      if (strcmp(d.length, "z") == 0) return Value::Size;
      if (strcmp(d.length, "j") == 0) return Value::IntMax;
      if (strcmp(d.length, "t") == 0) return Value::PtrDiff;
      return Value::Refused;
    case 'e':
    case 'f':
    case 'g':
    case 'E':
    case 'G':
      if (plain || strcmp(d.length, "l") == 0) return Value::Double;
      if (strcmp(d.length, "L") == 0) return Value::LongDouble;
      return Value::Refused;
    case 'c':
      return plain ? Value::Char : Value::Refused;
    case 's':
      return plain ? Value::Text : Value::Refused;
    case 'b':
      return plain ? Value::Bool : Value::Refused;
    case 'p':
      return plain ? Value::Pointer : Value::Refused;
    case '%':
      return plain ? Value::None : Value::Refused;
    default:  // "n", or no conversion letter
      return Value::Refused;
  }
}

// The name hvfmtargs gives a value.
const char* nameOf(Value v) {
  switch (v) {
    case Value::Int: return "d";
    case Value::Long: return "ld";
    case Value::LongLong: return "lld";
    case Value::Size: return "zu";
    case Value::IntMax: return "jd";
    case Value::PtrDiff: return "td";
    case Value::Double: return "f";
    case Value::LongDouble: return "Lf";
    case Value::Char: return "c";
    case Value::Text: return "s";
    case Value::Bool: return "b";
    case Value::Pointer: return "p";
    case Value::Refused: return "?";
    case Value::None: break;
  }
  return "";
}

// Walks a format as the formatter does: calls onText(text, n) for each run
// of plain characters and onDirective(directive) for each directive, and
// onEnd() for a "%" that ends the format. Either callback returns false to
// stop the walk.
template <class OnText, class OnDirective, class OnEnd>
void walk(const char* format, OnText onText, OnDirective onDirective, OnEnd onEnd) {
  const char* p = format;
  while (*p != '\0') {
    if (*p != '%') {
      const char* next = strchr(p, '%');
      size_t n = next != nullptr ? static_cast<size_t>(next - p) : strlen(p);
      const char* text = p;
      p += n;
      if (!onText(text, n)) return;
      continue;
    }
    ++p;
    if (*p == '\0') {
      onEnd();
      return;
    }
    Directive d;
    collect(p, d);
    if (!onDirective(d)) return;
  }
}

// Builds the standard formatter's directive: stars resolved, fields bounded,
// "b" printed as "s". clampPrecision is false for texts, whose precision
// only cuts.
void build(const Directive& d, char conversion, bool clampPrecision, char* out, size_t outSize) {
  char width[24] = "";
  char precision[24] = "";
  if (d.hasWidth) {
    long long w = d.width < kMaxField ? d.width : kMaxField;
    snprintf(width, sizeof width, "%s%lld", d.zeroPad ? "0" : "", w);
  }
  if (d.hasPrecision) {
    long long prec = (clampPrecision && d.precision > kMaxField) ? kMaxField : d.precision;
    if (prec > INT_MAX) prec = INT_MAX;
    snprintf(precision, sizeof precision, ".%lld", prec);
  }
  snprintf(out, outSize, "%%%s%s%s%s%c", d.flags, width, precision, d.length, conversion);
}

template <class T>
bool put(Output& out, const Directive& d, char conversion, bool clampPrecision, T value) {
  char format[80];
  build(d, conversion, clampPrecision, format, sizeof format);
  return out.advance(snprintf(out.buffer + out.length, out.room(), format, value));
}

// Formats one collected directive, its stars already read, into the output.
void formatDirective(Output& out, const Directive& d, va_list& args) {
  bool ok = true;
  const char c = d.conversion;
  switch (valueOf(d)) {
    case Value::Refused:
      out.invalid(d.text);
      return;
    case Value::None:
      out.append("%", 1);
      return;
    case Value::Int:  // the int the caller's argument was promoted to
      ok = put(out, d, c, true, va_arg(args, int));
      break;
    case Value::Long:
      ok = put(out, d, c, true, va_arg(args, long));
      break;
    case Value::LongLong:
      ok = put(out, d, c, true, va_arg(args, long long));
      break;
    case Value::Size:
      ok = put(out, d, c, true, va_arg(args, size_t));
      break;
    case Value::IntMax:
      ok = put(out, d, c, true, va_arg(args, intmax_t));
      break;
    case Value::PtrDiff:
      ok = put(out, d, c, true, va_arg(args, ptrdiff_t));
      break;
    case Value::Double:
      ok = put(out, d, c, true, va_arg(args, double));
      break;
    case Value::LongDouble:
      ok = put(out, d, c, true, va_arg(args, long double));
      break;
    case Value::Char:
      ok = put(out, d, 'c', true, va_arg(args, int));
      break;
    case Value::Text: {
      const char* text = va_arg(args, const char*);
      if (text == nullptr) text = "NULL";
      if (strcmp(d.text, "%s") == 0) {
        out.append(text, strlen(text));
      } else {
        ok = put(out, d, 's', false, text);
      }
      break;
    }
    case Value::Bool:
      ok = put(out, d, 's', false, va_arg(args, int) != 0 ? "VRAI" : "FAUX");
      break;
    case Value::Pointer: {
      const void* pointer = va_arg(args, const void*);
      ok = out.advance(snprintf(out.buffer + out.length, out.room(), "&%" PRIdPTR,
                                reinterpret_cast<intptr_t>(pointer)));
      break;
    }
  }
  if (!ok) out.invalid(d.text);
}

}  // namespace

int hvvsnfmt(char* buffer, const char* format, size_t size, va_list args) {
  if (buffer == nullptr || size == 0) return 0;
  Output out{buffer, size, 0};
  buffer[0] = '\0';
  if (format == nullptr) return 0;

  // A va_list copy, so that the helpers can take it by reference on every
  // platform (va_list is an array type on some).
  va_list args2;
  va_copy(args2, args);
  walk(
      format,
      [&out](const char* text, size_t n) {
        out.append(text, n);
        return !out.full();
      },
      [&out, &args2](Directive& d) {
        takeStars(d, args2);
        formatDirective(out, d, args2);
        return !out.full();
      },
      [&out] { out.invalid("%"); });
  va_end(args2);
  return static_cast<int>(out.length);
}

std::string hvfmtargs(const char* format) {
  std::string list;
  auto add = [&list](const char* name) {
    if (!list.empty()) list += ',';
    list += name;
  };
  if (format == nullptr) return list;
  walk(
      format, [](const char*, size_t) { return true; },
      [&add](const Directive& d) {
        if (d.starWidth) add("d");
        if (d.starPrecision) add("d");
        Value v = valueOf(d);
        if (v != Value::None) add(nameOf(v));
        return true;
      },
      [&add] { add("?"); });
  return list;
}

int hvfmtwide(const char* format) {
  bool wide = false;
  if (format == nullptr) return 0;
  walk(
      format, [](const char*, size_t) { return true; },
      [&wide](const Directive& d) {
        wide = (d.hasWidth && !d.starWidth && d.width > kMaxField) ||
               (d.hasPrecision && !d.starPrecision && d.precision > kMaxField);
        return !wide;
      },
      [] {});
  return wide ? 1 : 0;
}

int hvsnfmt(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = hvvsnfmt(buffer, format, size, args);
  va_end(args);
  return n;
}
