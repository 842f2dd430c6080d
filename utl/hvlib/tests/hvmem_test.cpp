// The allocator and its live-block count.
#include "hvlib.h"
#include "hvtest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using hvtest::g_reports;
using hvtest::recordReport;

// Catches the reports of the check hook for the duration of a test.
class HvmemTest : public ::testing::Test {
 protected:
  // Clears reports left by earlier tests and routes the check hook to recordReport; TearDown
  // passes nullptr to hvsetfat so that later tests do not record.
  void SetUp() override {
    g_reports.clear();
    hvsetfat(recordReport);
  }
  void TearDown() override { hvsetfat(nullptr); }
};

// hvmemmlc, hvmemclc and hvmemdup each add one to hvmemnbm, hvmemfre and a resize to 0 each take
// one away, and resizing a live block leaves the count as it is.
TEST_F(HvmemTest, LiveCountFollowsEveryBlock) {
  const int live = hvmemnbm();
  // The first argument is the pointer the new block replaces; a non-null one is reported, as a
  // later test shows.
  char* a = static_cast<char*>(hvmemmlc(nullptr, 10));
  ASSERT_NE(nullptr, a);
  EXPECT_EQ(live + 1, hvmemnbm());

  unsigned char* zeros = static_cast<unsigned char*>(hvmemclc(nullptr, 64));
  ASSERT_NE(nullptr, zeros);
  EXPECT_EQ(live + 2, hvmemnbm());
  for (int i = 0; i < 64; ++i) EXPECT_EQ(0, zeros[i]) << i;

  std::strcpy(a, "kept");
  a = static_cast<char*>(hvmemrlc(a, 4000));  // resizing keeps the count and the bytes
  ASSERT_NE(nullptr, a);
  EXPECT_STREQ("kept", a);
  EXPECT_EQ(live + 2, hvmemnbm());

  EXPECT_EQ(nullptr, hvmemrlc(zeros, 0));  // size 0 gives the block back
  EXPECT_EQ(live + 1, hvmemnbm());

  void* copy = hvmemdup("abc", 4);
  ASSERT_NE(nullptr, copy);
  EXPECT_STREQ("abc", static_cast<char*>(copy));
  EXPECT_EQ(live + 2, hvmemnbm());

  hvmemfre(copy);
  hvmemfre(a);
  EXPECT_EQ(live, hvmemnbm());
  EXPECT_TRUE(g_reports.empty());
}

// Freeing null and asking for zero bytes neither allocate nor change the count, and no check
// report is made.
TEST_F(HvmemTest, NothingAndZeroSizesCountNothing) {
  const int live = hvmemnbm();
  hvmemfre(nullptr);
  EXPECT_EQ(nullptr, hvmemmlc(nullptr, 0));
  EXPECT_EQ(nullptr, hvmemclc(nullptr, 0));
  EXPECT_EQ(nullptr, hvmemdup("x", 0));
  EXPECT_EQ(live, hvmemnbm());
  EXPECT_TRUE(g_reports.empty());
  EXPECT_EQ(0, hvmemdsp());
}

// A null block given to hvmemrlc is reported as "== NULL", but a block is still allocated and
// counted.
TEST_F(HvmemTest, ReallocOfNothingIsReportedAndStillAllocates) {
  const int live = hvmemnbm();
  void* block = hvmemrlc(nullptr, 16);
  ASSERT_NE(nullptr, block);
  EXPECT_EQ(live + 1, hvmemnbm());
  EXPECT_EQ(std::vector<std::string>{"== NULL"}, g_reports);
  hvmemfre(block);
}

// hvmemmlc given a live pointer reports "!= NULL" and returns a new block; the old one is neither
// freed nor touched, so both are freed here.
TEST_F(HvmemTest, AllocationOverALiveBlockIsReportedAndLeavesItAlone) {
  char* old = static_cast<char*>(hvmemmlc(nullptr, 8));
  std::strcpy(old, "old");
  char* fresh = static_cast<char*>(hvmemmlc(old, 8));
  ASSERT_NE(nullptr, fresh);
  EXPECT_NE(old, fresh);
  EXPECT_STREQ("old", old);
  EXPECT_EQ(std::vector<std::string>{"!= NULL"}, g_reports);
  hvmemfre(fresh);
  hvmemfre(old);
}

// Runs in a child because it takes the count below zero. Freeing blocks from std::malloc lowers
// the count just as the library's own blocks do, so the loop drains it to 0; one more free gives
// -1 and exactly one report, NBALL.
TEST(HvmemDeathTest, FreeingMoreThanWasTakenIsReported) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        hvsetfat(recordReport);
        // Blocks of the standard allocator bring the count down to 0.
        while (hvmemnbm() > 0) hvmemfre(std::malloc(1));
        hvmemfre(std::malloc(1));
        std::fprintf(stderr, "%zu %s %d", g_reports.size(),
                     g_reports.empty() ? "" : g_reports[0].c_str(), hvmemnbm());
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "^1 NBALL -1$");
}

// A request the system cannot satisfy ends the process with code 1 and a "SYS ERR : MEM" line; the
// first child fails in hvmemmlc, the second in hvmemrlc.
TEST(HvmemDeathTest, ExhaustedMemoryEndsTheProcess) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer refuses such requests before the allocator answers";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const size_t huge = (size_t{1} << 62) + 1000;
  EXPECT_EXIT(
      {
        hvtest::interactive();
        hvmemmlc(nullptr, huge);
      },
      ::testing::ExitedWithCode(1), "SYS ERR : MEM size=<1000>");
  EXPECT_EXIT(
      {
        hvtest::interactive();
        void* block = hvmemmlc(nullptr, 8);
        hvmemrlc(block, huge);
      },
      ::testing::ExitedWithCode(1), "SYS ERR : MEM realloc size = 1000");
#endif
}

// Once hvsetdbg is on, resizing prints as HVFRE then HVMLC and the final free as one more HVFRE;
// the allocation made before hvsetdbg prints nothing.
TEST(HvmemDeathTest, FreePrintLinesOfKind13) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const hvtest::TempDir temp("hvmem_test");
  const std::string dir = temp.path();
  EXPECT_EXIT(
      {
        unsetenv("HVDBGT");
        unsetenv("HVDBGD");
        hvdbgini(dir.c_str(), "GNTDBG", "GNTMNT", "GNTERR");
        hvsetprt(recordReport);
        void* block = hvmemmlc(nullptr, 8);  // kind 13 not shown yet
        hvsetdbg(2, 1, 0x1000);
        block = hvmemrlc(block, 64);
        hvmemfre(block);
        std::string all;
        for (const std::string& line : g_reports) all += line + "|";
        std::fprintf(stderr, "%s", all.c_str());
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      "^ *[0-9]+ - HVFRE\\| *[0-9]+ - HVMLC\\| *[0-9]+ - HVFRE\\|$");
}

}  // namespace
