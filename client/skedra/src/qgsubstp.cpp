// The settings file.
#include "qgsub.h"
