// The toolkit's threads started up front (qgapptlk.cpp): a large fill waits
// for no thread that the system could refuse later, and what the toolkit
// cannot start while it starts ends the program with one line and exit
// code 1, never a wait without end nor an abort. Each case runs in a
// process of its own (a death test), where the address space is limited;
// none draws a text there, so that no font is ever read under the limit.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QThread>

#include "qgapptlk.h"
#include "xvttest/xvttest.h"

namespace {

// The address space the process uses now, in bytes.
size_t AddressSpaceInUse() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmSize:", 0) == 0) return std::strtoull(line.c_str() + 7, nullptr, 10) * 1024;
  return 0;
}

// Leaves the process prmRoom bytes of address space beyond what it uses now.
bool LeaveRoom(size_t prmRoom) {
  const size_t used = AddressSpaceInUse();
  const rlimit limit{used + prmRoom, used + prmRoom};
  return used != 0 && setrlimit(RLIMIT_AS, &limit) == 0;
}

// Less than any thread's stack and its guard page: no thread can be made.
constexpr size_t kNoRoomForAThread = size_t{256} << 10;

class ToolkitThreads : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
  // The cases that limit the address space cannot run under the
  // sanitizers, whose reservations need far more.
  static bool Sanitized() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#else
    return false;
#endif
  }
};

// The raster engine cuts a fill of many lines into parts for the pool's
// threads and waits for each part: once the threads are started up front,
// fills end where the system would refuse any new thread.
TEST_F(ToolkitThreads, LargeFillsEndWhereNoThreadCouldBeStarted) {
  if (Sanitized()) GTEST_SKIP() << "no limit on the address space under the sanitizers";
  EXPECT_EXIT(
      {
        alarm(60);  // ends a fill left waiting for a thread that never started
        xvttest::ensureApplication();
        QGSStartToolkitThreads();
        QImage image(1200, 1000, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        if (QGSToolkitDrawingThreads() < 1 || !LeaveRoom(kNoRoomForAThread)) _exit(3);
        for (int i = 1; i <= 3; ++i) {
          painter.fillRect(image.rect(), QBrush(QColor(0, 0, 40 * i), Qt::Dense4Pattern));
          painter.setPen(QPen(QColor(0, 40 * i, 0), 3));
          painter.drawLine(0, 0, 1199, 999);
          painter.fillRect(image.rect(), QColor(40 * i, 0, 0));
        }
        painter.end();
        _exit(QColor(image.pixel(1, 998)).red() == 120 ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
}

// A thread that the system refuses while the toolkit starts ends the
// program before anything waits for it.
TEST_F(ToolkitThreads, AThreadRefusedAsTheToolkitStartsEndsTheProgramWithOneLine) {
  if (Sanitized()) GTEST_SKIP() << "no limit on the address space under the sanitizers";
  EXPECT_EXIT(
      {
        QGSGuardToolkitStart();
        QThread thread;
        thread.setStackSize(32u << 20);
        if (!LeaveRoom(size_t{8} << 20)) _exit(3);
        thread.start();
        _exit(0);  // started, or refused without a word
      },
      ::testing::ExitedWithCode(1),
      "skedra: not enough memory to start: the toolkit could not start a thread it needs "
      "\\(the address space is limited to [0-9]+ KiB\\)");
}

// Without the room for the pool's drawing threads, the start says so at
// once: no window is shown that a fill could leave unpainted.
TEST_F(ToolkitThreads, NoRoomForTheDrawingThreadsIsSaidBeforeAnyWindow) {
  if (Sanitized()) GTEST_SKIP() << "no limit on the address space under the sanitizers";
  EXPECT_EXIT(
      {
        xvttest::ensureApplication();
        if (!LeaveRoom(kNoRoomForAThread)) _exit(3);
        QGSStartToolkitThreads();
        _exit(0);
      },
      ::testing::ExitedWithCode(1),
      "skedra: not enough memory to start: no room for the toolkit's drawing threads "
      "\\(the address space is limited to [0-9]+ KiB\\)");
}

// A fatal error of the toolkit as it starts (a platform it cannot load)
// ends with one line and exit code 1, not with an abort.
TEST_F(ToolkitThreads, AFatalErrorAsTheToolkitStartsEndsWithOneLine) {
  EXPECT_EXIT(
      {
        QGSGuardToolkitStart();
        qFatal("The platform could not be loaded.\nMore words.");
      },
      ::testing::ExitedWithCode(1),
      "skedra: the toolkit could not start: The platform could not be loaded.\n$");
}

}  // namespace
