// Growable vectors: growth, insertion, deletion with the cursor, copies, the
// keep registry, the index sort and the binary search.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hvlib.h"
#include "hvtest.h"

namespace {

using hvtest::compareInt;
using hvtest::dieReport;
using hvtest::g_reports;

class HvVector : public ::testing::Test {
 protected:
  // The live block count is taken first, so a test can check that every block it allocated has
  // been freed by its end.
  void SetUp() override { liveBlocks_ = hvmemnbm(); }

  // A vector of ints with the given chunk and elements.
  static HVVector make(std::initializer_list<int> values, int chunk = 0) {
    // A chunk of 0 takes the default of 10.
    HVVector v{};
    hvvecini(&v, chunk);
    for (int x : values) hvvecadd(&v, x);
    return v;
  }
  static std::vector<int> contents(const HVVector& v) {
    // Copies exactly count elements; the spare capacity is not read.
    const int* data = hvvecdat<int>(&v);
    return std::vector<int>(data, data + v.count);
  }

  int liveBlocks_ = 0;

 private:
  // Every report of the check and error hooks is recorded instead of ending
  // the process, so that the texts and the "left undone" behaviour can be seen.
  hvtest::RecordedReports reports_;
};

TEST_F(HvVector, GrowsByTheChunk) {
  HVVector v{};
  hvvecini(&v, 0);
  EXPECT_EQ(v.chunk, 10);
  EXPECT_EQ(v.capacity, 0);
  EXPECT_EQ(v.data, nullptr);
  for (int i = 0; i < 10; ++i) hvvecadd(&v, i);
  EXPECT_EQ(v.capacity, 10);
  // The eleventh element grows the storage by one chunk, from 10 to 20.
  EXPECT_EQ(hvvecadd(&v, 10), &v);
  EXPECT_EQ(v.capacity, 20);
  EXPECT_EQ(v.count, 11);
  EXPECT_EQ(contents(v), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

  HVVector small = make({1, 2, 3, 4}, 3);
  // Chunk 3 with four elements takes two chunks, 6 slots.
  EXPECT_EQ(small.capacity, 6);
  hvvecfre(&v);
  hvvecfre(&small);
  // Freeing keeps the chunk, so the vector can be used again without hvvecini.
  EXPECT_EQ(v.chunk, 10);
  EXPECT_EQ(v.count, 0);
  EXPECT_EQ(v.data, nullptr);
  EXPECT_EQ(hvmemnbm(), liveBlocks_);
  EXPECT_TRUE(g_reports.empty());
}

TEST_F(HvVector, BadChunkIsReported) {
  HVVector v{};
  hvvecini(&v, -4);
  hvvecini(&v, 1000001);
  EXPECT_EQ(g_reports, (std::vector<std::string>{"CHUNK:-4", "CHUNK:1000001"}));
  // The reports are recorded rather than ending the process, so the values left behind can be
  // checked.
  EXPECT_EQ(v.chunk, 1000001);  // a large chunk is kept
  hvvecini(&v, -4);
  EXPECT_EQ(v.chunk, 10);  // a negative one would shrink the storage: default
  hvvecadd(&v, 1);
  EXPECT_EQ(v.capacity, 10);
  hvvecfre(&v);
}

TEST_F(HvVector, AddToAnUninitialisedVectorIsReported) {
  HVVector v{};
  // A zero-filled vector has chunk 0, which hvvecini never leaves (0 becomes 10), so the add is
  // refused with CHKNUL and nothing is stored.
  hvvecadd(&v, 7);
  EXPECT_EQ(g_reports, std::vector<std::string>{"CHKNUL"});
  EXPECT_EQ(v.count, 0);
  EXPECT_EQ(v.data, nullptr);
}

TEST_F(HvVector, Insert) {
  struct InsertCase {
    int index;
    std::vector<int> expected;
    const char* report;
  };
  // Indices 0 to count are valid, count meaning append; a rejected index leaves both the elements
  // and the capacity of 3.
  const InsertCase cases[] = {
      {3, {1, 2, 3, 9}, nullptr},  // at the count: appends
      {1, {1, 9, 2, 3}, nullptr},
      {0, {9, 1, 2, 3}, nullptr},
      {4, {1, 2, 3}, "HVVECINS : IDX:4 LVC:3"},
      {-1, {1, 2, 3}, "HVVECINS : IDX:-1 LVC:3"},
  };
  for (const InsertCase& c : cases) {
    SCOPED_TRACE(c.index);
    g_reports.clear();
    HVVector v = make({1, 2, 3}, 3);  // full: every insertion grows it
    hvvecins(&v, 9, c.index);
    EXPECT_EQ(contents(v), c.expected);
    if (c.report != nullptr) {
      EXPECT_EQ(g_reports, std::vector<std::string>{c.report});
      EXPECT_EQ(v.capacity, 3);
    } else {
      EXPECT_TRUE(g_reports.empty());
      EXPECT_EQ(v.capacity, 6);
    }
    hvvecfre(&v);
  }
}

TEST_F(HvVector, DeleteAdjustsTheCursor) {
  struct DeleteCase {
    int cursor;
    int index;
    int n;
    std::vector<int> expected;
    int cursorAfter;
  };
  // The run deleted is [index, index + n); a cursor inside it moves to index - 1, one after it
  // drops by n, e.g. cursor 4 with run 2..3 becomes 2. Deleting from index 0 or deleting
  // everything gives -1.
  const DeleteCase cases[] = {
      {1, 2, 2, {0, 1, 4, 5}, 1},  // before the run: unchanged
      {2, 2, 2, {0, 1, 4, 5}, 1},  // first of the run: the element before
      {3, 2, 2, {0, 1, 4, 5}, 1},  // last of the run
      {4, 2, 2, {0, 1, 4, 5}, 2},  // after the run: drops by n
      {5, 2, 2, {0, 1, 4, 5}, 3},
      {0, 0, 1, {1, 2, 3, 4, 5}, -1},
      {3, 2, 0, {0, 1, 2, 3, 4, 5}, 3},
      {2, 0, 6, {}, -1},
  };
  for (const DeleteCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cursor << " " << c.index << " " << c.n);
    HVVector v = make({0, 1, 2, 3, 4, 5});
    v.cursor = c.cursor;
    hvvecdel<int>(&v, c.index, c.n);
    EXPECT_EQ(contents(v), c.expected);
    EXPECT_EQ(v.cursor, c.cursorAfter);
    hvvecfre(&v);
  }
  EXPECT_TRUE(g_reports.empty());
}

TEST_F(HvVector, RangeErrorsAreReportedAndLeaveTheVector) {
  HVVector v = make({0, 1, 2});
  v.cursor = 2;
  // A valid index is returned as given.
  EXPECT_EQ(hvvecidx(&v, 2), 2);
  EXPECT_TRUE(g_reports.empty());
  hvvecidx(&v, 3);
  hvvecidx(&v, -1);
  // A delete needs index + n <= count, so 2 + 2 = 4 against 3 elements is refused, as are a
  // negative index or count.
  hvvecdel<int>(&v, 2, 2);
  hvvecdel<int>(&v, -1, 1);
  hvvecdel<int>(&v, 0, -1);
  hvvecmov(&v, 3, 9);
  hvvecmov(&v, -1, 9);
  hvvectrc(&v, 4);
  hvvectrc(&v, -1);
  EXPECT_EQ(g_reports, (std::vector<std::string>{
                           "IDXINV:3", "IDXINV:-1", "VECDEL I:2 N:2 LEN:3",
                           "VECDEL I:-1 N:1 LEN:3", "VECDEL I:0 N:-1 LEN:3", "VECMOV <3> L=<3>",
                           "VECMOV <-1> L=<3>", "VECTRC L:4 LEN:3", "VECTRC L:-1 LEN:3"}));
  // Each rejected call left the elements and the cursor as they were.
  EXPECT_EQ(contents(v), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(v.cursor, 2);
  hvvecfre(&v);
}

// A walk that deletes the element under the cursor and then steps the
// cursor visits every element once.
TEST_F(HvVector, WalkThatDeletesVisitsEveryElement) {
  HVVector v = make({0, 1, 2, 2, 3, 4, 4, 4, 5, 6});
  std::vector<int> visited;
  for (v.cursor = 0; v.cursor < v.count; v.cursor++) {
    int x = hvvecget<int>(&v, v.cursor);
    visited.push_back(x);
    // The delete moves the cursor back one, so the loop's ++ lands on the element that slid into
    // the freed slot; deleting 0 at cursor 0 gives -1, then 0, which now holds 1.
    if (x % 2 == 0) hvvecdel<int>(&v, v.cursor, 1);
  }
  EXPECT_EQ(visited, (std::vector<int>{0, 1, 2, 2, 3, 4, 4, 4, 5, 6}));
  EXPECT_EQ(contents(v), (std::vector<int>{1, 3, 5}));
  hvvecfre(&v);
}

TEST_F(HvVector, MoveTruncateFit) {
  HVVector v = make({1, 2, 3, 4});
  // hvvecmov overwrites the element at the index with the value.
  hvvecmov(&v, 1, 20);
  hvvectrc(&v, 3);
  EXPECT_EQ(contents(v), (std::vector<int>{1, 20, 3}));
  EXPECT_EQ(v.capacity, 10);
  hvvecfit<int>(&v);
  // Fitting shrinks the capacity to the count; the next add grows it again by one chunk, 3 + 10 =
  // 13.
  EXPECT_EQ(v.capacity, 3);
  EXPECT_EQ(contents(v), (std::vector<int>{1, 20, 3}));
  hvvecadd(&v, 5);
  EXPECT_EQ(v.capacity, 13);
  hvvectrc(&v, 0);
  // Fitting an empty vector releases its storage entirely.
  hvvecfit<int>(&v);
  EXPECT_EQ(v.capacity, 0);
  EXPECT_EQ(v.data, nullptr);
  hvvecfre(&v);
  EXPECT_EQ(hvmemnbm(), liveBlocks_);
}

TEST_F(HvVector, CopyAndAssign) {
  HVVector source = make({1, 2, 3}, 4);
  source.cursor = 2;
  HVVector copy;
  // The 0xAB fill shows that hvveccpy takes no notice of the target's old fields and copies
  // cursor, chunk and capacity over them.
  memset(&copy, 0xAB, sizeof copy);  // not initialised: cpy takes no notice
  hvveccpy<int>(&copy, &source);
  EXPECT_EQ(copy.cursor, 2);
  EXPECT_EQ(copy.chunk, 4);
  EXPECT_EQ(copy.capacity, 4);
  EXPECT_NE(copy.data, source.data);
  EXPECT_EQ(contents(copy), contents(source));

  // Onto an initialised vector: its storage is replaced, its chunk kept.
  HVVector target = make({7, 7, 7, 7, 7, 7, 7}, 7);
  target.cursor = 5;
  // Onto an initialised target: the cursor goes back to 0, the capacity follows the source's 4,
  // and the target's chunk of 7 stays.
  hvvecasg<int>(&target, &source);
  EXPECT_EQ(target.chunk, 7);
  EXPECT_EQ(target.cursor, 0);
  EXPECT_EQ(target.count, 3);
  EXPECT_EQ(target.capacity, 4);
  EXPECT_EQ(contents(target), (std::vector<int>{1, 2, 3}));

  // Onto an uninitialised one: a copy of all five fields.
  HVVector fresh{};
  hvvecasg<int>(&fresh, &source);
  EXPECT_EQ(fresh.chunk, 4);
  EXPECT_EQ(fresh.cursor, 2);

  // Onto itself: the elements stay.
  hvvecasg<int>(&target, &target);
  EXPECT_EQ(contents(target), (std::vector<int>{1, 2, 3}));

  hvvecmov(&source, 0, 100);
  // The copy has its own storage, so writing into the source leaves it as it was.
  EXPECT_EQ(contents(copy), (std::vector<int>{1, 2, 3}));
  for (HVVector* v : {&source, &copy, &target, &fresh}) hvvecfre(v);
  EXPECT_EQ(hvmemnbm(), liveBlocks_);
}

TEST_F(HvVector, VectorsOfTexts) {
  HVVector texts{};
  hvvecini(&texts, 2);
  for (const char* t : {"alpha", "beta", "gamma"}) hvvecadd(&texts, hvstrdup(t));
  HVVector copy{};
  // Each text is duplicated, so copy and source hold different pointers to equal strings and can
  // be freed apart.
  hvvecdps(&copy, &texts);
  EXPECT_EQ(copy.chunk, 2);
  ASSERT_EQ(copy.count, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(hvvecget<char*>(&copy, i), hvvecget<char*>(&texts, i));
    EXPECT_STREQ(hvvecget<char*>(&copy, i), hvvecget<char*>(&texts, i));
  }
  // hvvecfrp frees the pointed-to texts as well as the storage; the block count coming back to its
  // start shows it.
  hvvecfrp(&texts);
  hvvecfrp(&copy);
  EXPECT_EQ(texts.count, 0);
  EXPECT_EQ(texts.chunk, 2);
  EXPECT_EQ(hvmemnbm(), liveBlocks_);
}

TEST_F(HvVector, KeepRegistryFreesEveryKeptVector) {
  HVVector a{};
  HVVector b{};
  // hvvecikp initialises the vector and registers it, so that cdvecfkp can free it later.
  hvvecikp(&a, 3);
  hvvecikp(&b, 0);
  for (int i = 0; i < 5; ++i) {
    hvvecadd(&a, i);
    hvvecadd(&b, i);
  }
  // Kept again: emptied, storage kept, not registered twice.
  void* storage = a.data;
  hvvecikp(&a, 3);
  EXPECT_EQ(a.count, 0);
  // 5 elements with chunk 3 took 6 slots, and that storage is kept for reuse.
  EXPECT_EQ(a.capacity, 6);
  EXPECT_EQ(a.data, storage);
  hvvecadd(&a, 1);

  // Every registered vector is freed and left with chunk 0, the uninitialised state.
  cdvecfkp();
  for (HVVector* v : {&a, &b}) {
    EXPECT_EQ(v->chunk, 0);
    EXPECT_EQ(v->count, 0);
    EXPECT_EQ(v->data, nullptr);
  }
  EXPECT_EQ(hvmemnbm(), liveBlocks_);

  // The registry starts again after being freed.
  hvvecikp(&a, 2);
  hvvecadd(&a, 1);
  cdvecfkp();
  EXPECT_EQ(a.chunk, 0);
  EXPECT_EQ(hvmemnbm(), liveBlocks_);
  // A second call with nothing registered does nothing and reports nothing.
  cdvecfkp();  // nothing kept: nothing to do
  EXPECT_TRUE(g_reports.empty());
}

TEST_F(HvVector, IndexSortIsStable) {
  struct Record {
    int key;
    char tag;
  };
  // Subtraction is enough here because the keys are small.
  auto byKey = [](const void* a, const void* b) {
    return static_cast<const Record*>(a)->key - static_cast<const Record*>(b)->key;
  };
  struct SortCase {
    std::vector<Record> records;
    std::vector<int> order;
  };
  // The index lists element positions in key order, with equal keys kept in their first order:
  // keys 2,1,2,1,0 give 4,1,3,0,2.
  const SortCase cases[] = {
      {{{3, 'a'}, {1, 'b'}, {2, 'c'}}, {1, 2, 0}},
      {{{5, 'a'}, {5, 'b'}, {5, 'c'}}, {0, 1, 2}},
      {{{2, 'a'}, {1, 'b'}, {2, 'c'}, {1, 'd'}, {0, 'e'}}, {4, 1, 3, 0, 2}},
      {{{9, 'a'}, {8, 'b'}, {7, 'c'}, {6, 'd'}}, {3, 2, 1, 0}},
      {{{1, 'a'}}, {0}},
      {{}, {}},
  };
  for (const SortCase& c : cases) {
    SCOPED_TRACE(c.records.size());
    HVVector v{};
    hvvecini(&v, 0);
    for (const Record& r : c.records) hvvecadd(&v, r);
    HVVector index{};
    hvvecsri<Record>(&v, &index, byKey);
    EXPECT_EQ(contents(index), c.order);
    EXPECT_EQ(v.count, static_cast<int>(c.records.size()));
    if (!c.records.empty()) {
      EXPECT_EQ(hvvecdat<Record>(&v)[0].tag, 'a');  // not moved
    }

    // hvvecsrb moves the elements themselves into the same stable order that the index described.
    hvvecsrb<Record>(&v, byKey);
    for (int i = 0; i < v.count; ++i) {
      EXPECT_EQ(hvvecget<Record>(&v, i).tag, c.records[c.order[i]].tag);
    }
    EXPECT_GE(v.capacity, v.count);
    hvvecfre(&index);
    hvvecfre(&v);
  }
  EXPECT_EQ(hvmemnbm(), liveBlocks_);
}

TEST_F(HvVector, QuickSort) {
  HVVector v = make({5, 3, 9, 1, 3});
  // Duplicates are kept.
  hvvecsrt<int>(&v, compareInt);
  EXPECT_EQ(contents(v), (std::vector<int>{1, 3, 3, 5, 9}));
  hvvecfre(&v);
}

TEST_F(HvVector, BinarySearchGivesTheLastProbedPosition) {
  struct SearchCase {
    int key;
    int position;
  };
  // A key that is missing gives the last position compared, not a fixed side: 25 gives 1 and 35
  // gives 3.
  const SearchCase cases[] = {
      {10, 0}, {20, 1}, {30, 2}, {40, 3}, {50, 4},  // present
      {5, 0},                                       // below
      {25, 1}, {35, 3}, {45, 4},                    // between
      {60, 4},                                      // above
  };
  HVVector sorted = make({10, 20, 30, 40, 50});
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(hvvecsch<int>(&sorted, nullptr, &c.key, compareInt), c.position);
  }

  // The same positions through an index vector over unsorted elements.
  HVVector unsorted = make({30, 10, 50, 20, 40});
  HVVector index{};
  hvvecsri<int>(&unsorted, &index, compareInt);
  // Position 0 of the index names element 1, which holds 10, so the searches see the values in the
  // same order as the sorted vector.
  EXPECT_EQ(contents(index), (std::vector<int>{1, 3, 0, 4, 2}));
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(hvvecsch<int>(&unsorted, &index, &c.key, compareInt), c.position);
  }

  HVVector empty{};
  hvvecini(&empty, 0);
  int key = 1;
  // An empty vector gives -1.
  EXPECT_EQ(hvvecsch<int>(&empty, nullptr, &key, compareInt), -1);
  for (HVVector* v : {&sorted, &unsorted, &index}) hvvecfre(v);
}

class HvVectorDeathTest : public HvVector {
 protected:
  void SetUp() override {
    HvVector::SetUp();
    // The threadsafe style re-runs the binary in the child instead of forking the current state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
};

TEST_F(HvVectorDeathTest, ErrorsEndTheProcessThroughTheErrorHook) {
  // Set after the fixture's recorder, so reports end the child; the recorder's destructor still
  // restores the hooks saved before it.
  hverrorhook = dieReport;
  HVVector v = make({1, 2, 3});
  EXPECT_EXIT(hvvecidx(&v, 3), ::testing::ExitedWithCode(1), "IDXINV:3");
  EXPECT_EXIT(hvvecins(&v, 9, 5), ::testing::ExitedWithCode(1), "HVVECINS : IDX:5 LVC:3");
  EXPECT_EXIT(hvvecdel<int>(&v, 1, 3), ::testing::ExitedWithCode(1), "VECDEL I:1 N:3 LEN:3");
  HVVector uninitialised{};
  EXPECT_EXIT(hvvecadd(&uninitialised, 1), ::testing::ExitedWithCode(1), "CHKNUL");
  hvvecfre(&v);
}

// With the library's own error hook; HDAEMON keeps it from waiting for a
// key. Its log entry belongs to the error handler's tests.
TEST_F(HvVectorDeathTest, DefaultErrorHookEndsTheProcess) {
  hverrorhook = hverror;
  setenv("HDAEMON", "1", 1);
  HVVector v = make({1, 2, 3});
  // The empty pattern matches any stderr, so only the exit code 1 is checked.
  EXPECT_EXIT(hvvecidx(&v, 7), ::testing::ExitedWithCode(1), "");
  hvvecfre(&v);
}

}  // namespace
