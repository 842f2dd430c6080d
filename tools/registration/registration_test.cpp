// The test program of the tests' own registration (scripts/test-program.sh).
// It is registered twice: as it is, where every case passes, and with
// SKEDRA_TEST_END_EARLY set, where its first case ends the process with
// status 0 after its death tests, as a case that calls std::exit does. The
// second registration must fail: the case after the early end never ran,
// and it is the failure it would have reported that the early end hides.
// The death tests come first: their child processes, in either style, must
// leave the run's file alone, or the early end after them would pass.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

bool EndEarly() { return std::getenv("SKEDRA_TEST_END_EARLY") != nullptr; }

TEST(Registration, DeathTestsInEitherStyleLeaveTheRunAlone) {
  for (const char* style : {"fast", "threadsafe"}) {
    SCOPED_TRACE(style);
    GTEST_FLAG_SET(death_test_style, style);
    EXPECT_EXIT(
        {
          std::fputs("child ends\n", stderr);
          std::exit(0);
        },
        ::testing::ExitedWithCode(0), "child ends");
    EXPECT_DEATH(std::abort(), "");
  }
  GTEST_FLAG_SET(death_test_style, "fast");
  if (EndEarly()) std::exit(0);
}

TEST(Registration, ALaterCaseRuns) {
  EXPECT_FALSE(EndEarly()) << "reached after the process was to have ended";
}

}  // namespace
