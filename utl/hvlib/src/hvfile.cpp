// Placeholder bodies, replaced as this section is written.
#include "hvlib.h"

int hvopnfic([[maybe_unused]] const char* path, [[maybe_unused]] const char* mode, [[maybe_unused]] int report, [[maybe_unused]] FILE** stream) { return 0; }
void hvclofic([[maybe_unused]] FILE** stream) {}
int hvfilstt([[maybe_unused]] const char* path, [[maybe_unused]] HVFileStatus* status) { return 0; }
int hvfsssiz([[maybe_unused]] const char* path) { return 0; }
int hvlockf([[maybe_unused]] int descriptor, [[maybe_unused]] int command, [[maybe_unused]] long length) { return 0; }
void hvsleep([[maybe_unused]] int milliseconds) {}
int hvlngid([[maybe_unused]] const char* code) { return 0; }
