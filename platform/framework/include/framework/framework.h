// Everything a pane or the shell builds on.
#pragma once

#include "framework/application.h"
#include "framework/geometry.h"
#include "framework/menu.h"
#include "framework/ordered.h"
#include "framework/view.h"
#include "framework/window.h"
#include "xvt/print.h"
#include "xvt/qtdevice.h"
#include "xvt/xvt.h"
