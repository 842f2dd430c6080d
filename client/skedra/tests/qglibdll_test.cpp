#include "qglibdll.h"
