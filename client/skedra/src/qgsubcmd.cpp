// The chart window's menu commands.
#include "qgsub.h"
