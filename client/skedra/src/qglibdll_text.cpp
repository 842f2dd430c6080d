// The word that starts error and warning captions, from the viewer's text
// fetcher. Weak, so that a test of the binding can supply its own texts.
#include "qglibdll.h"
#include "qglibutl.h"

__attribute__((weak)) const char* QGSFormsLibraryGetString(int32_t number) {
  return QGSGetString(number);
}
