// Number routines: rounding, a pseudo-random generator, text to double
// under the locale's decimal point, digit counts.
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hvlib.h"

namespace {

uint32_t randomSeed = 1;

}  // namespace

// Rounds half up through floor(x + 0.5), so 2.5 gives 3 and -2.5 gives -2.
double hvround(double x) {
  HV_TRACE(12, HV_KIND_UTIL, "hvround", HV_RET_DOUBLE);
  HV_RETURN(floor(x + 0.5));
}

double hvtrunc(double x) {
  HV_TRACE(12, HV_KIND_UTIL, "hvtrunc", HV_RET_DOUBLE);
  // Cuts toward zero: 2.7 gives 2 and -2.7 gives -2.
  HV_RETURN(x >= 0 ? floor(x) : ceil(x));
}

double hvtrndec(double x, int decimals) {
  HV_TRACE(12, HV_KIND_UTIL, "hvtrndec", HV_RET_DOUBLE);
  // Scales, cuts toward zero and scales back: x = 1.239 with 2 decimals gives 123.9, then 123,
  // then 1.23.
  double scale = pow(10.0, decimals);
  double scaled = x * scale;
  HV_RETURN((scaled >= 0 ? floor(scaled) : ceil(scaled)) / scale);
}

double hvrnddec(double x, int decimals) {
  HV_TRACE(12, HV_KIND_UTIL, "hvrnddec", HV_RET_DOUBLE);
  // Rounds half up at the given decimal place: 2.346 with 2 decimals gives floor(235.1) = 235,
  // then 2.35.
  double scale = floor(pow(10.0, decimals));
  HV_RETURN(floor(x * scale + 0.5) / scale);
}

double hvceltol(double x, int decimals) {
  HV_TRACE(12, HV_KIND_UTIL, "hvceltol", HV_RET_DOUBLE);
  double whole = floor(x);
  // Returns the integer below x when x is within 5 * 10^-decimals above it, else the next integer
  // up. With 4 decimals, 3.00004 gives 3 and 3.2 gives 4.
  HV_RETURN(x - whole < 5.0 * pow(10.0, -decimals) ? whole : ceil(x));
}

int hvrand() {
  HV_TRACE(12, HV_KIND_UTIL, "hvrand", HV_RET_INT);
  // Linear congruential step on an unsigned 32-bit seed, which wraps modulo 2^32. Bits 16 to 30
  // are returned, so the result lies in 0..32767. Without hvsrand the sequence starts from seed 1.
  randomSeed = randomSeed * 1103515245u + 12345u;
  HV_RETURN(static_cast<int>((randomSeed >> 16) & 0x7fff));
}

void hvsrand(unsigned seed) {
  HV_TRACE(12, HV_KIND_UTIL, "hvsrand", HV_RET_NONE);
  randomSeed = seed;
}

double hvatof(const char* text) {
  HV_TRACE(12, HV_KIND_UTIL, "hvatof", HV_RET_DOUBLE);
  if (text == nullptr) HV_RETURN(0.0);
  struct lconv* curLcl = localeconv();
  HV_ASSERT(strlen(curLcl->decimal_point) == 1);
  std::string copy(text);
  char point = curLcl->decimal_point[0];
  // A '.' in the text becomes the locale's decimal point, so "3.5" still reads as 3.5 under a ','
  // locale. strtod stops at the first character it cannot use, and no error is reported.
  if (strlen(curLcl->decimal_point) == 1 && point != '.') {
    for (char& c : copy) {
      if (c == '.') c = point;
    }
  }
  HV_RETURN(strtod(copy.c_str(), nullptr));
}

void hveuclid(int* a, int* b) {
  HV_TRACE(12, HV_KIND_UTIL, "hveuclid", HV_RET_NONE);
  // Reduces the fraction *a / *b by the greatest common divisor while keeping the signs: 12 and
  // -18 become 2 and -3. A zero on either side leaves both values untouched.
  if (a == nullptr || b == nullptr || *a == 0 || *b == 0) return;
  long long x = std::llabs(*a);
  long long y = std::llabs(*b);
  while (y != 0) {
    long long r = x % y;
    x = y;
    y = r;
  }
  *a = static_cast<int>(*a / x);
  *b = static_cast<int>(*b / x);
}

// Counts the characters of the integer part, the minus sign included: 0.5 gives 1, 1000 gives 4,
// -12.3 gives 3. The loop stops at 400 digits.
int hventsig(double x) {
  HV_TRACE(12, HV_KIND_UTIL, "hventsig", HV_RET_INT);
  int digits = 1;
  if (std::isinf(x) || std::isnan(x)) {
    digits = 3;  // "inf", "nan"
  } else {
    double magnitude = fabs(x);
    for (double power = 10.0; power <= magnitude && digits < 400; power *= 10.0) ++digits;
  }
  HV_RETURN(x < 0 ? digits + 1 : digits);
}

int hvdecsig(double x, int precision) {
  HV_TRACE(12, HV_KIND_UTIL, "hvdecsig", HV_RET_INT);
  // Counts decimals after formatting at the given precision with trailing zeros dropped: 2.5 at
  // precision 10 gives "2.5000000000" and so 1. printf writes the locale's decimal point, so the
  // search below looks for that character.
  int length = snprintf(nullptr, 0, "%.*f", precision, x);
  if (length <= 0) HV_RETURN(0);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  snprintf(text.data(), text.size(), "%.*f", precision, x);
  text.resize(static_cast<size_t>(length));
  const char* localePoint = localeconv()->decimal_point;
  char point = (localePoint != nullptr && localePoint[0] != '\0') ? localePoint[0] : '.';
  size_t at = text.find(point);
  if (at == std::string::npos) HV_RETURN(0);
  size_t end = text.size();
  while (end > at + 1 && text[end - 1] == '0') --end;
  HV_RETURN(static_cast<int>(end - at - 1));
}

// The variadic values must be doubles and end with HV_DBL_END. With an empty list both outputs are
// 0. Decimals are counted at precision 10 at most.
void hvnbcsgn(int* integerDigits, int* decimals, ...) {
  HV_TRACE(12, HV_KIND_UTIL, "hvnbcsgn", HV_RET_NONE);
  int widest = 0;
  int finest = 0;
  va_list args;
  va_start(args, decimals);
  for (double x = va_arg(args, double); x != HV_DBL_END; x = va_arg(args, double)) {
    int digits = hventsig(x);
    if (digits > widest) widest = digits;
    int places = hvdecsig(x, 10);
    if (places > finest) finest = places;
  }
  va_end(args);
  if (integerDigits != nullptr) *integerDigits = widest;
  if (decimals != nullptr) *decimals = finest;
}
