// Placeholder bodies, replaced as this section is written.
#include "hvlib.h"

void hvsetorg([[maybe_unused]] int year) {}
int hvgetorg() { return 0; }
int64_t hvgetdif() { return 0; }
int hvorgjrn() { return 0; }
void hvsetnow([[maybe_unused]] HVMoment moment) {}
HVMoment hvtmplcl([[maybe_unused]] int precise) { return 0; }
HVMoment hvtmmmt([[maybe_unused]] struct tm* broken) { return 0; }
struct tm* hvmmttm([[maybe_unused]] HVMoment moment, [[maybe_unused]] struct tm* broken) { return nullptr; }
int hvvaltm([[maybe_unused]] struct tm* broken) { return 0; }
int scndat([[maybe_unused]] const char* text, [[maybe_unused]] const char* format, [[maybe_unused]] struct tm* broken) { return 0; }
int hvscndat([[maybe_unused]] const char* text, [[maybe_unused]] const char* format) { return 0; }
struct tm* hvstrtm([[maybe_unused]] const char* text, [[maybe_unused]] struct tm* broken, [[maybe_unused]] const char* format) { return nullptr; }
const char* prndat([[maybe_unused]] const struct tm* broken, [[maybe_unused]] const char* format) { return nullptr; }
const char* hvprndat([[maybe_unused]] const struct tm* broken, [[maybe_unused]] const char* format) { return nullptr; }
const char* hvMomentToString([[maybe_unused]] HVMoment moment, [[maybe_unused]] const char* format) { return nullptr; }
HVMoment hvStringToMoment([[maybe_unused]] const char* text, [[maybe_unused]] const char* format) { return 0; }
const char* hvmmtstr([[maybe_unused]] HVMoment moment) { return nullptr; }
HVMoment hvstrmmt([[maybe_unused]] const char* text) { return 0; }
void hvsetmon([[maybe_unused]] int month, [[maybe_unused]] int form, [[maybe_unused]] const char* text) {}
void hvsetjrn([[maybe_unused]] int weekday, [[maybe_unused]] int form, [[maybe_unused]] const char* text) {}
void hvsetdur([[maybe_unused]] int units, [[maybe_unused]] int forms, [[maybe_unused]] const char* const* table) {}
int hvuntsec([[maybe_unused]] int unit) { return 0; }
const char* hvuntstr([[maybe_unused]] int unit, [[maybe_unused]] int form) { return nullptr; }
int hvvalunt([[maybe_unused]] double number, [[maybe_unused]] int unit) { return 0; }
void hvuntunt([[maybe_unused]] double number, [[maybe_unused]] int fromUnit, [[maybe_unused]] double* result, [[maybe_unused]] int toUnit) {}
void hvdurunt([[maybe_unused]] HVDuration duration, [[maybe_unused]] double* value, [[maybe_unused]] int* unit) {}
const char* hvdurstr([[maybe_unused]] HVDuration duration, [[maybe_unused]] int width, [[maybe_unused]] int decimals, [[maybe_unused]] int unit, [[maybe_unused]] int form) { return nullptr; }
