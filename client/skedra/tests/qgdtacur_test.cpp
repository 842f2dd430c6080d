// The current selection of a chart.
#include "qgdtacur.h"

#include "qgdtatest.h"

namespace {

using qgdtatest::ChartTest;
using qgdtatest::Reports;

class ChartCurrentData : public ChartTest {};

// Gives the first index of every record in position order, so a test compares the whole list in
// one expectation.
std::vector<int> Firsts(const QGSCurrentData& current) {
  std::vector<int> firsts;
  for (int i = 0; i < current.Count(); ++i) firsts.push_back(current.GetIndex1(i));
  return firsts;
}

TEST_F(ChartCurrentData, InsertKeepsTheGivenPositions) {
  QGSCurrentData current;
  // The arguments are type, first index, second index and position; each position here equals the
  // current count, so the records are appended and Insert returns 1 each time.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(current.Insert(0, 10 + i, 0, i), 1);
  // Position 0 puts this record before the three, which move to positions 1 to 3.
  current.Insert(1, 7, 8, 0);
  // Position 4 equals the count, the highest Insert takes, so 99 ends the list.
  current.Insert(0, 99, 0, 4);
  EXPECT_EQ(Firsts(current), (std::vector<int>{7, 10, 11, 12, 99}));
  EXPECT_EQ(current.GetType(0), 1);
  EXPECT_EQ(current.GetIndex2(0), 8);
  current.SetType(4, 2);
  current.SetIndex1(4, 5);
  current.SetIndex2(4, 6);
  EXPECT_EQ(current.GetType(4), 2);
  EXPECT_EQ(current.GetIndex1(4), 5);
  EXPECT_EQ(current.GetIndex2(4), 6);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(ChartCurrentData, DeletingTheOnlyRecordEmptiesTheList) {
  QGSCurrentData current;
  current.Insert(0, 3, 0, 0);
  EXPECT_EQ(current.Delete(0), 1);
  EXPECT_EQ(current.Count(), 0);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(ChartCurrentData, PositionsOutsideTheListAreReportedAndChangeNothing) {
  QGSCurrentData current;
  // An empty list has no position 0: GetType gives 0 and files one report.
  EXPECT_EQ(current.GetType(0), 0);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0], "precondition=> prmPosition >= 0 && prmPosition < ((currentDataIndexV).lvc)");
  Reports().clear();
  // Position 2 is past the count 0, so nothing is inserted.
  current.Insert(0, 1, 1, 2);
  EXPECT_EQ(current.Count(), 0);
  EXPECT_EQ(Reports()[0],
            "precondition=> prmPosition >= 0 && prmPosition <= ((currentDataIndexV).lvc)");
  Reports().clear();
  current.Insert(0, -1, 0, 0);
  EXPECT_EQ(Reports()[0], "precondition=> prmIndex1 >= 0 && prmIndex2 >= 0");
}

}  // namespace
