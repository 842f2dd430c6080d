// A companion library that exports only a few entry points, for the tests of
// the viewer's binding. Built three times: complete enough to load, without
// HMessageBox (STUB_WITHOUT_BOX) and without GanttAccess (STUB_WITHOUT_ACCESS).
#include "skedra_companion.h"

extern "C" {

void SetApplicationHandle(uintptr_t) {}

#ifndef STUB_WITHOUT_ACCESS
int GanttAccess(const char*, const char*) { return 1; }
#endif

#ifndef STUB_WITHOUT_BOX
int HMessageBox(uintptr_t, const char*, const char*, unsigned) { return SKEDRA_IDYES; }
#endif

intptr_t PBShow(const char*, int) { return 7; }
void PBHide(intptr_t) {}
void PBSetProgression(intptr_t, int) {}

}  // extern "C"
