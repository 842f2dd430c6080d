// The chart window's keyboard and find.
#include "qgsub.h"
