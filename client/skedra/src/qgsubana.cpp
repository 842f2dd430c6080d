// The schedule analysis views: compare, lateness, constraint, marker and synchronisation views.
#include "qgsub.h"
