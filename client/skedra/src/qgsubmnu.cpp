// The chart window's menu state.
#include "qgsub.h"
