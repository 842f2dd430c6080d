#include "qgdtatest.h"
