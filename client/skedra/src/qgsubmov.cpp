// Block moves, undo, the stored moves and the time fence.
#include "qgsub.h"
