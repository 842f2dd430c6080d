// The information panel's texts and the status bar's texts.
#include "qgsub.h"
