// Exact-size lists: resizing on every change, deletion in a walk, copies,
// sorts, search and the storage transfers to and from vectors.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hvlib.h"
#include "hvtest.h"

namespace {

using hvtest::compareInt;
using hvtest::g_reports;

// Fixture for the list tests; the member reports_ records every report of the check and error
// hooks, so tests can compare the recorded texts in hvtest::g_reports.
class HvList : public ::testing::Test {
 protected:
  void SetUp() override { liveBlocks_ = hvmemnbm(); }

  // Starts from hvlstini with count 0 and then calls hvlstapp once per value, so each element goes
  // through the append path; the caller owns the result and must give it to hvlstfre.
  static HVList make(std::initializer_list<int> values) {
    HVList l{};
    hvlstini<int>(&l, 0);
    for (int x : values) hvlstapp(&l, x);
    return l;
  }
  // Copies the first count ints out of the list's block; a null data pointer, which a list of
  // count 0 has, gives an empty vector instead of being read.
  static std::vector<int> contents(const HVList& l) {
    const int* data = hvlstdat<int>(&l);
    return data != nullptr ? std::vector<int>(data, data + l.count) : std::vector<int>{};
  }

  // Live-block count taken before each test; tests compare hvmemnbm() with it after freeing their
  // lists, to show each block was given back.
  int liveBlocks_ = 0;

 private:
  // Every report of the check and error hooks is recorded instead of ending
  // the process.
  hvtest::RecordedReports reports_;
};

// hvlstini with count 3 makes three slots at once, and hvlstadd writes into an existing slot
// without changing the count.
TEST_F(HvList, HoldsExactlyItsCount) {
  HVList l{};
  hvlstini<int>(&l, 3);
  EXPECT_EQ(l.count, 3);
  EXPECT_NE(l.data, nullptr);
  for (int i = 0; i < 3; ++i) hvlstadd(&l, i, i * 10);
  hvlstapp(&l, 30);
  // Trace: {0,10,20} plus append 30 gives {0,10,20,30}; 5 inserted at 1 gives {0,5,10,20,30}; 40
  // at index 5 equals the count and lands at the end; -5 at 0 goes in front.
  hvlstins(&l, 5, 1);
  hvlstins(&l, 40, 5);  // at the count: appends
  hvlstins(&l, -5, 0);
  EXPECT_EQ(contents(l), (std::vector<int>{-5, 0, 5, 10, 20, 30, 40}));
  hvlstrsz<int>(&l, 2);
  EXPECT_EQ(contents(l), (std::vector<int>{-5, 0}));
  // Resizing to 0 releases the block and leaves data null, the same state that hvlstini with count
  // 0 gives.
  hvlstrsz<int>(&l, 0);
  EXPECT_EQ(l.count, 0);
  EXPECT_EQ(l.data, nullptr);
  hvlstrsz<int>(&l, 2);  // allocated again from nothing
  EXPECT_EQ(l.count, 2);
  hvlstfre(&l);
  EXPECT_EQ(l.data, nullptr);

  HVList empty{};
  hvlstini<int>(&empty, 0);
  EXPECT_EQ(empty.data, nullptr);
  EXPECT_EQ(hvmemnbm(), liveBlocks_);
  EXPECT_TRUE(g_reports.empty());
}

// Each out-of-range call sends one "NAME : details" report to the error hook and returns without
// changing the list.
TEST_F(HvList, RangeErrorsAreReportedAndLeaveTheList) {
  HVList l = make({1, 2, 3});
  // A valid index (2 < count 3) comes back unchanged.
  EXPECT_EQ(hvlstvli(&l, 2), 2);
  EXPECT_TRUE(g_reports.empty());
  int index = 2;
  int negative = -1;
  // hvlstvli and hvlstadd accept 0..count-1, hvlstins also accepts count itself, and hvlstdel
  // needs index + n <= count: 2 + 2 = 4 > 3 is rejected.
  hvlstvli(&l, 3);
  hvlstadd(&l, 3, 9);
  hvlstadd(&l, -1, 9);
  hvlstins(&l, 9, 4);
  hvlstins(&l, 9, -1);
  hvlstdel<int>(&l, &index, 2);
  hvlstdel<int>(&l, &negative, 1);
  hvlstdel<int>(&l, &index, -1);
  hvlstrsz<int>(&l, -2);
  HVList other{};
  hvlstini<int>(&other, -3);
  // One report per rejected call, in the order of the calls.
  EXPECT_EQ(g_reports,
            (std::vector<std::string>{"HVLSTVLI : IDXINV:3", "HVLSTADD : ADD->IDX:3 LVC:3",
                                      "HVLSTADD : ADD->IDX:-1 LVC:3", "HVLSTINS : IDX:4 LLS:3",
                                      "HVLSTINS : IDX:-1 LLS:3", "HVLSTDEL : I:2 N:2 LEN:3",
                                      "HVLSTDEL : I:-1 N:1 LEN:3", "HVLSTDEL : I:2 N:-1 LEN:3",
                                      "HVLSTRSZ : LEN:-2", "HVLSTINI : LVC:-3"}));
  EXPECT_EQ(contents(l), (std::vector<int>{1, 2, 3}));
  // A rejected delete leaves the caller's index alone.
  EXPECT_EQ(index, 2);
  hvlstfre(&l);
}

// hvlstdel removes n elements from *index on and then lowers *index by one. For case {1,2}, 1 and
// 2 go from {0,1,2,3,4}, leaving {0,3,4}, and index becomes 0. Even n = 0 removes nothing but
// still lowers the index.
TEST_F(HvList, DeleteDecrementsTheCallersIndex) {
  struct DeleteCase {
    int index;
    int n;
    std::vector<int> expected;
  };
  const DeleteCase cases[] = {
      {0, 1, {1, 2, 3, 4}},
      {1, 2, {0, 3, 4}},
      {3, 2, {0, 1, 2}},
      {0, 5, {}},
      {2, 0, {0, 1, 2, 3, 4}},
  };
  for (const DeleteCase& c : cases) {
    // Tags each failure with the case's index and count.
    SCOPED_TRACE(testing::Message() << c.index << " " << c.n);
    HVList l = make({0, 1, 2, 3, 4});
    int index = c.index;
    hvlstdel<int>(&l, &index, c.n);
    EXPECT_EQ(index, c.index - 1);
    EXPECT_EQ(contents(l), c.expected);
    // The list keeps a block only while it holds elements; deleting all five gives data null.
    EXPECT_EQ(l.data == nullptr, c.expected.empty());
    hvlstfre(&l);
  }
  EXPECT_EQ(hvmemnbm(), liveBlocks_);
}

// Because hvlstdel lowers i, the loop's i++ lands on the element that moved into the freed place.
// The first 0 is deleted at i = 0, i becomes -1, and ++ brings it back to 0, now holding the
// second 0. Every element is seen once, in its first order, and the even ones are removed.
TEST_F(HvList, WalkThatDeletesVisitsEveryElement) {
  HVList l = make({0, 0, 1, 2, 2, 3, 4, 5, 6, 6});
  std::vector<int> visited;
  for (int i = 0; i < l.count; i++) {
    int x = hvlstget<int>(&l, i);
    visited.push_back(x);
    if (x % 2 == 0) {
      hvlstdel<int>(&l, &i, 1);
      // Only the first deletion is checked, the one that takes the index below the loop's range.
      if (visited.size() == 1) {
        EXPECT_EQ(i, -1);
      }
    }
  }
  EXPECT_EQ(visited, (std::vector<int>{0, 0, 1, 2, 2, 3, 4, 5, 6, 6}));
  EXPECT_EQ(contents(l), (std::vector<int>{1, 3, 5}));
  hvlstfre(&l);
}

// hvlstcpy builds a new block for the destination, while hvlstasg replaces the target's contents,
// including from itself or from an empty list.
TEST_F(HvList, CopyAndAssign) {
  HVList source = make({1, 2, 3});
  HVList copy{5, &source};  // garbage: cpy takes no notice of it
  hvlstcpy<int>(&copy, &source);
  // Separate blocks: the copy does not share the source's storage.
  EXPECT_NE(copy.data, source.data);
  EXPECT_EQ(contents(copy), contents(source));

  HVList target = make({9, 9, 9, 9, 9});
  hvlstasg<int>(&target, &source);
  EXPECT_EQ(contents(target), (std::vector<int>{1, 2, 3}));
  // Assigning a list to itself keeps its three elements.
  hvlstasg<int>(&target, &target);
  EXPECT_EQ(contents(target), (std::vector<int>{1, 2, 3}));

  HVList empty{};
  // An empty source leaves the target with count 0 and no block; the final live-count check shows
  // that the target's old block was released.
  hvlstasg<int>(&target, &empty);
  EXPECT_EQ(target.count, 0);
  EXPECT_EQ(target.data, nullptr);

  // Changing the source afterwards does not reach the copy.
  hvlstadd(&source, 0, 100);
  EXPECT_EQ(contents(copy), (std::vector<int>{1, 2, 3}));
  for (HVList* l : {&source, &copy, &target}) hvlstfre(l);
  EXPECT_EQ(hvmemnbm(), liveBlocks_);
}

// hvlstfrp frees each stored pointer and then the list; the live-count check covers the three
// hvstrdup texts as well as the list's block.
TEST_F(HvList, ListsOfPointers) {
  HVList l{};
  hvlstini<char*>(&l, 2);
  hvlstadd(&l, 0, hvstrdup("one"));
  hvlstadd(&l, 1, hvstrdup("two"));
  hvlstapp(&l, hvstrdup("three"));
  EXPECT_STREQ(hvlstget<char*>(&l, 2), "three");
  hvlstfrp(&l);
  EXPECT_EQ(l.count, 0);
  EXPECT_EQ(hvmemnbm(), liveBlocks_);
}

// hvlstsri fills a vector with record positions in key order, without moving the records. hvlstsrb
// sorts the records themselves. Both keep equal keys in their first order: key 1 gives b before e,
// and key 3 gives a before c.
TEST_F(HvList, SortsAndSearch) {
  struct Record {
    int key;
    char tag;
  };
  // Returns the difference of the keys, negative, zero or positive as the sorts and the search
  // expect.
  auto byKey = [](const void* a, const void* b) {
    return static_cast<const Record*>(a)->key - static_cast<const Record*>(b)->key;
  };
  HVList records{};
  // Records are appended to a zero-initialised list without a call to hvlstini.
  for (Record r : {Record{3, 'a'}, Record{1, 'b'}, Record{3, 'c'}, Record{2, 'd'},
                   Record{1, 'e'}}) {
    hvlstapp(&records, r);
  }
  HVVector index{};
  hvlstsri<Record>(&records, &index, byKey);
  // The index vector's chunk is set to the record count, 5.
  EXPECT_EQ(index.chunk, 5);
  ASSERT_EQ(index.count, 5);
  EXPECT_EQ(std::vector<int>(hvvecdat<int>(&index), hvvecdat<int>(&index) + 5),
            (std::vector<int>{1, 4, 3, 0, 2}));
  Record key{2, 0};
  // Through an index, the result is a rank in key order, not a record position: rank 2 holds
  // index[2] = 3, the record {2,'d'}.
  EXPECT_EQ(hvlstsch<Record>(&records, &index, &key, byKey), 2);

  hvlstsrb<Record>(&records, byKey);
  std::string tags;
  for (int i = 0; i < records.count; ++i) tags += hvlstget<Record>(&records, i).tag;
  EXPECT_EQ(tags, "bedac");
  // Once the records themselves are sorted, the same search without an index gives position 2
  // directly.
  EXPECT_EQ(hvlstsch<Record>(&records, nullptr, &key, byKey), 2);

  HVList numbers = make({40, 10, 30, 20});
  hvlstsrt<int>(&numbers, compareInt);
  EXPECT_EQ(contents(numbers), (std::vector<int>{10, 20, 30, 40}));
  // A key that is present gives its position. A missing key gives the position of the first larger
  // element (25 gives 2, for 30), 0 below all of them, and the last position, 3, above all of
  // them.
  const int keys[] = {5, 10, 25, 40, 45};
  const int positions[] = {0, 0, 2, 3, 3};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(hvlstsch<int>(&numbers, nullptr, &keys[i], compareInt), positions[i]) << keys[i];
  }

  HVList empty{};
  hvlstsrb<int>(&empty, compareInt);
  hvlstsrt<int>(&empty, compareInt);
  // On an empty list both sorts do nothing and leave data null, and the search returns -1.
  EXPECT_EQ(hvlstsch<int>(&empty, nullptr, &keys[0], compareInt), -1);
  EXPECT_EQ(empty.data, nullptr);

  hvvecfre(&index);
  hvlstfre(&records);
  hvlstfre(&numbers);
  EXPECT_EQ(hvmemnbm(), liveBlocks_);
}

// The transfers leave both records on one block; the caller clears one.
TEST_F(HvList, StorageTransfers) {
  // The vector has room for 10 but holds 3 elements.
  HVVector v{};
  hvvecini(&v, 10);
  for (int x : {1, 2, 3}) hvvecadd(&v, x);
  HVList l = make({7, 7});
  // The list takes over the vector's block, and its own {7,7} block is released, as the closing
  // live-count check shows.
  hvvectol<int>(&v, &l);
  // After the transfer the vector's capacity reads as its count, 3.
  EXPECT_EQ(v.capacity, 3);
  EXPECT_EQ(l.data, v.data);
  EXPECT_EQ(contents(l), (std::vector<int>{1, 2, 3}));
  hvvecini(&v, 10);  // the list owns the block now

  HVVector w{};
  hvvecini(&w, 4);
  hvvecadd(&w, 5);
  // The reverse transfer: w takes the list's block, w's own block holding 5 is given back, and w's
  // count and capacity both read 3.
  hvlsttov(&l, &w);
  EXPECT_EQ(w.data, l.data);
  EXPECT_EQ(w.count, 3);
  EXPECT_EQ(w.capacity, 3);
  l = HVList{};  // the vector owns the block now
  // A fourth element in a full vector of capacity 3 gives capacity 7, a step of 4, the value w was
  // initialised with.
  hvvecadd(&w, 4);
  EXPECT_EQ(w.capacity, 7);
  EXPECT_EQ(std::vector<int>(hvvecdat<int>(&w), hvvecdat<int>(&w) + w.count),
            (std::vector<int>{1, 2, 3, 4}));
  hvvecfre(&w);
  EXPECT_EQ(hvmemnbm(), liveBlocks_);
}

using HvListDeathTest = HvList;

// With hverrorhook set to hvtest::dieReport, a range error prints its report and ends the process
// with code 1.
TEST_F(HvListDeathTest, ErrorsEndTheProcessThroughTheErrorHook) {
  // In the threadsafe style the child runs the test body again from its start, so the hook set on
  // the next line is also set in the child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  hverrorhook = hvtest::dieReport;
  HVList l = make({1, 2});
  int index = 1;
  EXPECT_EXIT(hvlstvli(&l, 2), ::testing::ExitedWithCode(1), "HVLSTVLI : IDXINV:2");
  EXPECT_EXIT(hvlstdel<int>(&l, &index, 2), ::testing::ExitedWithCode(1),
              "HVLSTDEL : I:1 N:2 LEN:2");
  // The failing calls ran only in the children, so this process's list is still whole and is freed
  // here.
  hvlstfre(&l);
}

}  // namespace
