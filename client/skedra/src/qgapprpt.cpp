// Printing the chart.
#include "qgappdoc.h"
