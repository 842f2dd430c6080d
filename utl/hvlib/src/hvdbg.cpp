// Placeholder bodies, replaced as this section is written.
#include "hvlib.h"

int hvdbglvl = 10;
void hvdbgini([[maybe_unused]] const char* directory, [[maybe_unused]] const char* traceName, [[maybe_unused]] const char* profileName, [[maybe_unused]] const char* logName) {}
void hvdbgend() {}
void hvdbgin([[maybe_unused]] int kind, [[maybe_unused]] const char* name, [[maybe_unused]] int returnKind, [[maybe_unused]] int* slot) {}
int hvdbgon() { return 0; }
void hvdbgbeg([[maybe_unused]] const char* format, ...) {}
void hvdbgout([[maybe_unused]] int slot, ...) {}
char* hvdbgstk([[maybe_unused]] int max) { return nullptr; }
void hvdbgwrt([[maybe_unused]] const char* line, [[maybe_unused]] uint32_t mask) {}
uint32_t hvgetdbg([[maybe_unused]] int maskNumber) { return 0; }
void hvsetdbg([[maybe_unused]] int maskNumber, [[maybe_unused]] int set, [[maybe_unused]] uint32_t value) {}
int hvgetlvl() { return 0; }
void hvsetlvl([[maybe_unused]] int level) {}
int hvdbgact() { return 0; }
void hvdbgsel([[maybe_unused]] int kind) {}
int hvdbgtst() { return 0; }
void hvdbgprt([[maybe_unused]] const char* format, ...) {}
void hvdbgnl([[maybe_unused]] int flag) {}
void hvdbgflh() {}
void hvdbgchg([[maybe_unused]] const char* newName) {}
void hvsetprt([[maybe_unused]] HVPrintHook hook) {}
void hvsetpau([[maybe_unused]] HVPauseHook hook) {}
void hvsetclk([[maybe_unused]] HVClock clock) {}
