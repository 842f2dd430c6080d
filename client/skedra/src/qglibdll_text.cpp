// PLACEHOLDER: the caption words of the error and warning boxes come from the
// viewer's text fetchers, which are not in yet. Until they are, this returns
// the empty text; the fetchers' module replaces it by QGSGetString(number).
#include "qglibdll.h"

__attribute__((weak)) const char* QGSFormsLibraryGetString(int32_t /*number*/) { return ""; }
