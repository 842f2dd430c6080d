// Text formatter: a bounded printf subset that walks the directives itself.
//
// Directive: "%", flags from "-+ #", a width (digits or "*"), a precision
// ("." then digits or "*"), a length from "hh", "h", "l", "ll", "z", "j", "t"
// and "L" and a conversion from "diouxXfegEGcs%npb"; at most 15 characters.
// The integer conversions read the argument of their length (a C++ long for
// "l", long long for "ll", size_t for "z", intmax_t for "j", ptrdiff_t for
// "t"); "L" reads a long double for the floating conversions. "%b" prints "VRAI" or "FAUX", "%p" prints "&" and the
// pointer's value in decimal. A directive that is not supported, and one
// longer than 15 characters, prints "FMT INV (<directive>)" instead.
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

#include "hvlib.h"

namespace {

constexpr int kMaxDirective = 15;
constexpr long long kMaxField = 1024;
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
  long long width = 0;
  bool hasPrecision = false;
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

// Collects one directive; p points just after the "%". Star values are
// taken from the arguments as they are met, as printf does.
void collect(const char*& p, Directive& d, va_list& args) {
  d.keep('%');
  while (*p != '\0' && strchr(kFlags, *p) != nullptr) {
    d.addFlag(*p);
    d.keep(*p++);
  }
  if (*p == '*') {
    d.keep(*p++);
    int w = va_arg(args, int);
    d.hasWidth = true;
    if (w < 0) {
      d.addFlag('-');
      d.width = -static_cast<long long>(w);
    } else {
      d.width = w;
    }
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
      int prec = va_arg(args, int);
      if (prec < 0) {
        d.hasPrecision = false;  // a negative precision counts as none
      } else {
        d.precision = prec;
      }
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

// Formats one collected directive into the output.
void formatDirective(Output& out, const Directive& d, va_list& args) {
  if (d.tooLong) {
    out.invalid(d.text);
    return;
  }
  bool ok = true;
  switch (d.conversion) {
    case 'd':
    case 'i':
    case 'o':
    case 'u':
    case 'x':
    case 'X':
      if (strcmp(d.length, "l") == 0) {
        ok = put(out, d, d.conversion, true, va_arg(args, long));
      } else if (strcmp(d.length, "ll") == 0) {
        ok = put(out, d, d.conversion, true, va_arg(args, long long));
      } else if (strcmp(d.length, "z") == 0) {
        ok = put(out, d, d.conversion, true, va_arg(args, size_t));
      } else if (strcmp(d.length, "j") == 0) {
        ok = put(out, d, d.conversion, true, va_arg(args, intmax_t));
      } else if (strcmp(d.length, "t") == 0) {
        ok = put(out, d, d.conversion, true, va_arg(args, ptrdiff_t));
      } else if (strcmp(d.length, "L") == 0) {
        out.invalid(d.text);
        return;
      } else {  // "", "h", "hh": the int the caller's argument was promoted to
        ok = put(out, d, d.conversion, true, va_arg(args, int));
      }
      break;
    case 'e':
    case 'f':
    case 'g':
    case 'E':
    case 'G':
      if (strcmp(d.length, "L") == 0) {
        ok = put(out, d, d.conversion, true, va_arg(args, long double));
      } else if (d.length[0] == '\0' || strcmp(d.length, "l") == 0) {
        ok = put(out, d, d.conversion, true, va_arg(args, double));
      } else {
        out.invalid(d.text);
        return;
      }
      break;
    case 'c':
      if (d.length[0] != '\0') {
        out.invalid(d.text);
        return;
      }
      ok = put(out, d, 'c', true, va_arg(args, int));
      break;
    case 's': {
      if (d.length[0] != '\0') {
        out.invalid(d.text);
        return;
      }
      const char* text = va_arg(args, const char*);
      if (text == nullptr) text = "NULL";
      if (strcmp(d.text, "%s") == 0) {
        out.append(text, strlen(text));
      } else {
        ok = put(out, d, 's', false, text);
      }
      break;
    }
    case 'b':
      if (d.length[0] != '\0') {
        out.invalid(d.text);
        return;
      }
      ok = put(out, d, 's', false, va_arg(args, int) != 0 ? "VRAI" : "FAUX");
      break;
    case 'p': {
      if (d.length[0] != '\0') {
        out.invalid(d.text);
        return;
      }
      const void* pointer = va_arg(args, const void*);
      ok = out.advance(snprintf(out.buffer + out.length, out.room(), "&%" PRIdPTR,
                                reinterpret_cast<intptr_t>(pointer)));
      break;
    }
    case '%':
      if (d.length[0] != '\0') {
        out.invalid(d.text);
        return;
      }
      out.append("%", 1);
      break;
    default:  // "n", or no conversion letter
      out.invalid(d.text);
      return;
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
  va_list walk;
  va_copy(walk, args);
  const char* p = format;
  while (*p != '\0' && !out.full()) {
    if (*p != '%') {
      const char* next = strchr(p, '%');
      size_t n = next != nullptr ? static_cast<size_t>(next - p) : strlen(p);
      out.append(p, n);
      p += n;
      continue;
    }
    ++p;
    if (*p == '\0') {
      out.invalid("%");
      break;
    }
    Directive d;
    collect(p, d, walk);
    formatDirective(out, d, walk);
  }
  va_end(walk);
  return static_cast<int>(out.length);
}

int hvsnfmt(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = hvvsnfmt(buffer, format, size, args);
  va_end(args);
  return n;
}
