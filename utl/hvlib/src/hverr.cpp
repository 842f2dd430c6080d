// Placeholder bodies, replaced as this section is written.
#include "hvlib.h"

int hvsetloc([[maybe_unused]] const char* file, [[maybe_unused]] int line, [[maybe_unused]] int active) { return 0; }
const char* hvgetloc() { return nullptr; }
int hvgetlin() { return 0; }
void hvfatal([[maybe_unused]] const char* format, ...) {}
void hverror([[maybe_unused]] const char* format, ...) {}
void hvwarn([[maybe_unused]] const char* format, ...) {}
void hverrhdl([[maybe_unused]] const char* format, [[maybe_unused]] int checkKind, [[maybe_unused]] int warningKind, [[maybe_unused]] va_list args) {}
void hvsetstk([[maybe_unused]] HVStackHook hook) {}
void hvsetfat([[maybe_unused]] HVReportHook hook) {}
void hvseterr([[maybe_unused]] HVReportHook hook) {}
void hvlogerr([[maybe_unused]] const char* text, [[maybe_unused]] const char* stack, [[maybe_unused]] int count, [[maybe_unused]] int checkKind, [[maybe_unused]] va_list args) {}
void hvlogmsg([[maybe_unused]] const char* message, [[maybe_unused]] const char* stack) {}
void hvxitini() {}
void hvsetxit([[maybe_unused]] HVExitHandler handler, [[maybe_unused]] int value) {}
void hvrunxit() {}
int hvinerr() { return 0; }
HVSignalHandler hvsetsig([[maybe_unused]] int tableNumber, [[maybe_unused]] HVSignalHandler handler) { return nullptr; }
int hvinisig() { return 0; }
int hvlibini() { return 0; }
HVReportHook hvfatalhook = hvfatal;
HVReportHook hverrorhook = hverror;
HVReportHook hvwarnhook = hvwarn;
