// Boxes that nobody can see get the cautious answer at once instead of
// waiting for a click that never comes.
#include <gtest/gtest.h>

#include <cstdlib>

#include "framework/boxes.h"
#include "win/winshim.h"
#include "xvttest/xvttest.h"

TEST(QtBoxes, OffscreenBoxesGetTheCautiousAnswerWithoutWaiting) {
  xvttest::ensureApplication();
  unsetenv("HDAEMON");
  fwInstallQtBoxes();
  struct Case {
    unsigned type;
    int answer;
  } cases[] = {{MB_OK, IDOK},       {MB_OKCANCEL, IDCANCEL}, {MB_ABORTRETRYIGNORE, IDABORT},
               {MB_YESNO, IDNO},    {MB_YESNOCANCEL, IDCANCEL}, {MB_RETRYCANCEL, IDCANCEL}};
  for (const Case& c : cases)
    EXPECT_EQ(c.answer, MessageBoxA(nullptr, "text", "caption", c.type | MB_ICONERROR)) << c.type;
  winSetBoxAnswerer(nullptr);
  setenv("HDAEMON", "1", 1);
}

// A box nobody can see counts as unanswered, so that a database error box
// goes on instead of ending the program.
TEST(QtBoxes, OffscreenBoxesAreUnanswered) {
  xvttest::ensureApplication();
  unsetenv("HDAEMON");
  fwInstallQtBoxes();
  MessageBoxA(nullptr, "text", "caption", MB_OKCANCEL | MB_ICONERROR);
  EXPECT_EQ(1, winBoxUnanswered());
  winSetBoxAnswerer(nullptr);
  setenv("HDAEMON", "1", 1);
}
