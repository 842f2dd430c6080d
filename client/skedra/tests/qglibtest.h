// Tests that read the viewer's texts: the English message file built with
// the program, opened through its ini file.
#pragma once

#include <cstdlib>

#include "qglibutl.h"

namespace qglibtest {

inline void UseEnglishTexts() {
  setenv("MSGLIBINI", SKEDRA_MSG_INI, 1);
  QGSSetLanguage("ENU");
}

}  // namespace qglibtest
