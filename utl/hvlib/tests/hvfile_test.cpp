// Files, record locks, sleep and language identifiers.
#include "hvlib.h"
#include "hvtest.h"
#include "files/within.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A temporary directory for the files of one test.
class HvfileTest : public ::testing::Test {
 protected:
  // The threadsafe death-test style re-executes the test binary for each EXPECT_EXIT child and
  // runs only that test there, so the child starts from a fresh process state. The NOLOCKF test
  // relies on this, because that setting is read once per process.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
  // Every file a test creates is named through this, so the names land inside the fixture's own
  // directory and never collide between tests.
  std::string path(const char* name) const { return dir_.path() + "/" + name; }

  // googletest builds a new fixture object for each test, so each test gets its own TempDir.
  hvtest::TempDir dir_{"hvfile_test"};
};

// ---------------------------------------------------------------------------
// Opening, closing, status
// ---------------------------------------------------------------------------

TEST_F(HvfileTest, OpenWriteCloseAndReadBack) {
  FILE* file = nullptr;
  // hvopnfic returns 1 on success and stores the stream through its last argument. The third
  // argument decides a failure: 1 ends the process with a message, 0 just returns 0.
  ASSERT_EQ(1, hvopnfic(path("a.txt").c_str(), "w", 1, &file));
  ASSERT_NE(nullptr, file);
  std::fputs("hello", file);
  // hvclofic takes the stream's address so that it can null the caller's pointer after closing. A
  // second call then finds null.
  hvclofic(&file);
  EXPECT_EQ(nullptr, file);
  hvclofic(&file);  // closing a closed stream does nothing

  ASSERT_EQ(1, hvopnfic(path("a.txt").c_str(), "r", 0, &file));
  char text[16] = {};
  EXPECT_NE(nullptr, std::fgets(text, sizeof text, file));
  EXPECT_STREQ("hello", text);
  hvclofic(&file);
}

TEST_F(HvfileTest, MissingFileWithoutReportGivesNothing) {
  // The pointer is seeded with a non-null value that is never dereferenced. This proves hvopnfic
  // writes null on failure rather than leaving the caller's pointer as it was.
  FILE* file = reinterpret_cast<FILE*>(1);
  EXPECT_EQ(0, hvopnfic(path("missing.txt").c_str(), "r", 0, &file));
  EXPECT_EQ(nullptr, file);
}

// A log named where a folder, a pipe or a device stands is not opened,
// in any mode, and nothing waits for a reader or a writer.
TEST_F(HvfileTest, WhatIsNoFileIsNotOpenedAndNothingWaits) {
  // A FIFO opened for reading blocks until a writer appears, so the pipe is the case that would
  // hang an open that waits.
  ASSERT_EQ(0, mkfifo(path("pipe").c_str(), 0600));
  ASSERT_EQ(0, mkdir(path("folder").c_str(), 0700));
  // Four targets times five modes give twenty checks. The two device nodes exist on any Unix-like
  // system.
  for (const std::string& at : {path("pipe"), path("folder"), std::string("/dev/zero"),
                                std::string("/dev/null")}) {
    for (const char* mode : {"r", "w", "a", "rb", "r+"}) {
      SCOPED_TRACE(at + " " + mode);
      // The open and the null check run as a predicate under files_testing::HoldsWithin with the
      // limit 5. An open that waited on the pipe would not return inside it.
      EXPECT_TRUE(files_testing::HoldsWithin(5, [&] {
        FILE* file = reinterpret_cast<FILE*>(1);
        return hvopnfic(at.c_str(), mode, 0, &file) == 0 && file == nullptr;
      }));
    }
  }
}

// The message argument is a regular expression matched against the child's stderr. A '.' in the
// path matches any character, including the literal dot.
TEST_F(HvfileTest, MissingFileWithReportEndsTheProcess) {
  const std::string missing = path("missing.txt");
  EXPECT_EXIT(
      {
        hvtest::interactive();
        FILE* file = nullptr;
        hvopnfic(missing.c_str(), "r", 1, &file);
      },
      ::testing::ExitedWithCode(1), "SYS ERR : OPEN : " + missing + " r\n");
}

TEST_F(HvfileTest, StatusOfAFile) {
  const std::string name = path("sized.bin");
  FILE* file = nullptr;
  ASSERT_EQ(1, hvopnfic(name.c_str(), "wb", 0, &file));
  // A size of 70000 exceeds 65535, so a size field cut to 16 bits would read 70000 - 65536 = 4464
  // instead.
  for (int i = 0; i < 70000; ++i) std::fputc('x', file);  // more than 16 bits of size
  hvclofic(&file);
  // The permission bits are set explicitly, so the check of mode & 07777 does not depend on the
  // umask in force when the file was written.
  ASSERT_EQ(0, chmod(name.c_str(), 0640));

  HVFileStatus status{};
  EXPECT_EQ(0, hvfilstt(name.c_str(), &status));
  EXPECT_EQ(70000, status.size);
  EXPECT_TRUE(S_ISREG(status.mode));
  EXPECT_EQ(0640u, status.mode & 07777);
  EXPECT_EQ(1u, status.links);
  EXPECT_EQ(static_cast<uint32_t>(getuid()), status.owner);
  // The window allows 60 seconds back and 1 second ahead, which tolerates a slow run and rounding
  // to whole seconds.
  const int64_t now = static_cast<int64_t>(time(nullptr));
  EXPECT_LE(now - 60, status.modifyTime);
  EXPECT_GE(now + 1, status.modifyTime);
  EXPECT_GE(now + 1, status.accessTime);
  EXPECT_GE(now + 1, status.changeTime);
  EXPECT_EQ(0, hvfsssiz(name.c_str()));
}

TEST_F(HvfileTest, StatusOfAMissingFileEndsTheProcess) {
  const std::string missing = path("missing.txt");
  EXPECT_EXIT(
      {
        hvtest::interactive();
        HVFileStatus status{};
        hvfilstt(missing.c_str(), &status);
      },
      ::testing::ExitedWithCode(1), "SYS ERR : FNFND " + missing + " 2\n");
}

// ---------------------------------------------------------------------------
// Record locks
// ---------------------------------------------------------------------------

// Whether another process can take hvlockf's non-blocking lock on length
// bytes at the given position of the file.
bool otherProcessCanLock(int descriptor, off_t position, long length) {
  // The child inherits the descriptor and shares its file offset with the parent. The child's
  // lseek therefore moves the parent's position too, and callers seek again before relying on it.
  pid_t child = fork();
  if (child == 0) {
    if (lseek(descriptor, position, SEEK_SET) != position) _exit(2);
    // Exit code 0 means the lock was taken, 1 means it was refused and 2 means the seek failed.
    // The child's own lock ends when it exits, so nothing it takes outlives the probe.
    _exit(hvlockf(descriptor, 2, length) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A child that was killed, or that exits with any non-zero code, counts as unable to lock.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class HvlockfTest : public HvfileTest {
 protected:
  void SetUp() override {
    HvfileTest::SetUp();
    // Clearing NOLOCKF keeps the default placement of the lock. The NOLOCKF test sets it only
    // inside its own child process.
    unsetenv("NOLOCKF");
    fd_ = open(path("locked.dat").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd_, 0);
    // The 200 bytes of content cover every region these tests lock, the furthest being 100..119.
    ASSERT_EQ(200, write(fd_, std::string(200, 'x').data(), 200));
    // The file is rewound so that each test starts at offset 0.
    ASSERT_EQ(0, lseek(fd_, 0, SEEK_SET));
  }
  void TearDown() override {
    close(fd_);
    HvfileTest::TearDown();
  }
  int fd_ = -1;
};

TEST_F(HvlockfTest, LockHoldsAgainstAnotherProcessUntilUnlocked) {
  ASSERT_EQ(30, lseek(fd_, 30, SEEK_SET));  // the lock covers bytes 0..9 wherever the position
  ASSERT_EQ(0, hvlockf(fd_, 1, 10));
  EXPECT_FALSE(otherProcessCanLock(fd_, 0, 10));
  EXPECT_FALSE(otherProcessCanLock(fd_, 5, 1));
  // The lock covers the half-open range [0, 10), so a region starting at byte 10 is just past it
  // and free.
  EXPECT_TRUE(otherProcessCanLock(fd_, 10, 10));
  EXPECT_TRUE(otherProcessCanLock(fd_, 30, 10));

  // Unlocking from another position releases the region that was locked.
  ASSERT_EQ(50, lseek(fd_, 50, SEEK_SET));
  EXPECT_EQ(0, hvlockf(fd_, 0, 10));
  EXPECT_TRUE(otherProcessCanLock(fd_, 0, 10));
}

TEST_F(HvlockfTest, TestAndLockFromTheCurrentPosition) {
  ASSERT_EQ(100, lseek(fd_, 100, SEEK_SET));
  // Command 2 at offset 100 with length 20 covers bytes 100..119, so the probe at 110 falls inside
  // it.
  ASSERT_EQ(0, hvlockf(fd_, 2, 20));
  EXPECT_FALSE(otherProcessCanLock(fd_, 110, 1));
  EXPECT_TRUE(otherProcessCanLock(fd_, 0, 100));
  EXPECT_EQ(0, hvlockf(fd_, 0, 20));
  EXPECT_TRUE(otherProcessCanLock(fd_, 100, 20));
}

TEST_F(HvlockfTest, LockTakenByAnotherProcessFails) {
  // The two pipes order the steps. The holder reports through ready after trying the lock, then
  // blocks on done until the parent has made its failing attempts.
  int ready[2];
  int done[2];
  ASSERT_EQ(0, pipe(ready));
  ASSERT_EQ(0, pipe(done));
  pid_t holder = fork();
  if (holder == 0) {
    char byte = 0;
    int ok = hvlockf(fd_, 1, 10) == 0;
    if (write(ready[1], &ok, sizeof ok) != sizeof ok) _exit(2);
    if (read(done[0], &byte, 1) != 1) _exit(2);
    _exit(0);
  }
  int held = 0;
  ASSERT_EQ(static_cast<ssize_t>(sizeof held), read(ready[0], &held, sizeof held));
  ASSERT_EQ(1, held);
  // While the holder keeps bytes 0..9, both lock commands return -1. Command 2 starts at the
  // current offset 0, so its 5 bytes overlap the held region.
  EXPECT_EQ(-1, hvlockf(fd_, 1, 10));
  EXPECT_EQ(-1, hvlockf(fd_, 2, 5));
  char byte = 1;
  ASSERT_EQ(1, write(done[1], &byte, 1));
  int status = 0;
  // Waiting for the holder to end ensures its lock is gone before the parent locks the same bytes
  // again.
  waitpid(holder, &status, 0);
  EXPECT_EQ(0, hvlockf(fd_, 1, 10));  // the holder ended: free again
  EXPECT_EQ(0, hvlockf(fd_, 0, 10));
  for (int p : {ready[0], ready[1], done[0], done[1]}) close(p);
}

TEST_F(HvlockfTest, UnknownCommandAndBadDescriptorFail) {
  // Only commands 0, 1 and 2 are accepted. Any other command, or the descriptor -1, gives -1.
  EXPECT_EQ(-1, hvlockf(fd_, 3, 10));
  EXPECT_EQ(-1, hvlockf(fd_, -1, 10));
  EXPECT_EQ(-1, hvlockf(-1, 1, 10));
  EXPECT_EQ(-1, hvlockf(-1, 2, 10));
}

TEST_F(HvlockfTest, WithNolockfTheLockStartsAtTheCurrentPosition) {
  // The setting is read once per process: a child of its own reads it.
  const int fd = fd_;
  // The exit codes tell a failed seek (5) apart from a lock in the wrong place (3). Only exit code
  // 0 with empty output passes.
  EXPECT_EXIT(
      {
        setenv("NOLOCKF", "1", 1);
        if (lseek(fd, 100, SEEK_SET) != 100) std::_Exit(5);
        const bool locked = hvlockf(fd, 1, 10) == 0;
        const bool here = !otherProcessCanLock(fd, 100, 10);
        const bool notAtStart = otherProcessCanLock(fd, 0, 10);
        std::exit(locked && here && notAtStart ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

// ---------------------------------------------------------------------------
// Sleep and language identifiers
// ---------------------------------------------------------------------------

TEST(Hvsleep, SleepsAtLeastOneMillisecond) {
  // Zero and negative durations are expected to sleep at least 1 ms, as the bound at 233 shows.
  for (int milliseconds : {0, -5, 1, 20}) {
    const auto start = std::chrono::steady_clock::now();
    hvsleep(milliseconds);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // Only a lower bound is checked, so a slow or loaded machine cannot fail this.
    EXPECT_GE(elapsed, std::chrono::milliseconds(milliseconds < 1 ? 1 : milliseconds))
        << milliseconds;
  }
}

TEST(Hvlngid, CodesMapToLanguageIdentifiers) {
  struct Case {
    const char* code;
    int id;
  } cases[] = {
      // The suite's codes.
      {"ENU", 1033}, {"FRA", 1036}, {"ESP", 1034}, {"ESM", 2058}, {"PTB", 1046},
      {"DEU", 1031}, {"NLD", 1043}, {"KOR", 1042}, {"JPN", 17}, {"CHS", 2052},
      {"CHT", 1028},
      // Case does not matter.
      {"enu", 1033}, {"fRa", 1036}, {"chs", 2052},
      // Other codes fall back to the primary language.
      {"ENX", 9}, {"ESX", 10}, {"CXX", 4}, {"DXX", 7}, {"FXX", 12}, {"JXX", 17},
      {"KXX", 18}, {"NXX", 19}, {"PXX", 22}, {"C?S", 2052}, {"D?U", 1031},
      // Unknown.
      {"E??", 0}, {"EXU", 0}, {"XYZ", 0}, {"ITA", 0},
      // Not three characters.
      {"EN", 0}, {"ENUS", 0}, {"", 0},
  };
  // The streamed code names the failing entry.
  for (const Case& c : cases) EXPECT_EQ(c.id, hvlngid(c.code)) << c.code;
  // A null code gives 0, the same as an unknown one.
  EXPECT_EQ(0, hvlngid(nullptr));
}

}  // namespace
