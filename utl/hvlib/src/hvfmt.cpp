// Placeholder bodies, replaced as this section is written.
#include "hvlib.h"

int hvvsnfmt([[maybe_unused]] char* buffer, [[maybe_unused]] const char* format, [[maybe_unused]] size_t size, [[maybe_unused]] va_list args) { return 0; }
int hvsnfmt([[maybe_unused]] char* buffer, [[maybe_unused]] size_t size, [[maybe_unused]] const char* format, ...) { return 0; }
