#include "SQLTransact.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "SQLStatement.h"
#include "oci/recording_driver.h"
#include "sqltest.h"

using sqltest::ConnectedTest;
using sqltest::g_checks;
using sqltest::g_debug;
using Op = oci::RecordingDriver::Op;

namespace {

class TransactTest : public ConnectedTest {
 protected:
  void Insert(DatabaseConnection* c, int id) {
    SQLInsert insert(c);
    insert.From() << "M_MO";
    insert.AssignInt("MOID", id);
    insert.Execute();
  }
  // The rows committed to the file.
  std::string Committed() {
    return Value("SELECT ifnull(group_concat(MOID), '') FROM (SELECT MOID FROM M_MO ORDER BY MOID)");
  }
};

TEST_F(TransactTest, OnlyTheLastGuardLeftCommits) {
  {
    SQLTransact a(c_.get());
    {
      SQLTransact b;  // the default connection: the same
      Insert(c_.get(), 1);
      EXPECT_EQ(1, b.Commit());
      EXPECT_EQ("", Committed()) << "an inner guard commits nothing";
    }
    EXPECT_EQ("", Committed());
    Insert(c_.get(), 2);
  }
  EXPECT_EQ("1,2", Committed());

  // A guard on another connection is not held back. (SQLite lets one
  // session write at a time: the outer guard writes after the other's
  // commit.)
  auto other = Connected(0);
  {
    SQLTransact a(c_.get());
    {
      SQLTransact b(other.get());
      Insert(other.get(), 4);
    }
    EXPECT_EQ("1,2,4", Committed());
    Insert(c_.get(), 3);
    EXPECT_EQ(1, a.Commit());
    EXPECT_EQ("1,2,3,4", Committed());
    EXPECT_EQ(1, a.Commit()) << "may be called again";
  }
  EXPECT_TRUE(g_checks.empty());
  EXPECT_EQ("", g_debug);
}

TEST_F(TransactTest, AnInnerRollbackFailsTheOuterGuard) {
  {
    SQLTransact a(c_.get());
    Insert(c_.get(), 1);
    {
      SQLTransact b(c_.get());
      Insert(c_.get(), 2);
      EXPECT_EQ(1, b.Rollback());
      EXPECT_EQ(1, b.IsRolledBack());
    }
    EXPECT_EQ(1, a.HasFailed());
    Insert(c_.get(), 3);
    {
      SQLTransact c(c_.get());  // made after the rollback: not failed itself
      EXPECT_EQ(0, c.HasFailed());
      Insert(c_.get(), 4);
    }
  }
  // Neither the work before the rollback nor what followed is committed.
  EXPECT_EQ("", Committed());
  EXPECT_NE(std::string::npos, g_debug.find("SQLTransact: another guard rolled the transaction back"))
      << g_debug;

  // An explicit commit of the failed guard answers 0.
  g_debug.clear();
  {
    SQLTransact a(c_.get());
    {
      SQLTransact b(c_.get());
      b.Rollback();
    }
    Insert(c_.get(), 5);
    EXPECT_EQ(0, a.Commit());
  }
  EXPECT_EQ(1, c_->Commit());
  EXPECT_EQ("", Committed());
  EXPECT_NE(std::string::npos, g_debug.find("the commit rolled back what followed"));
}

TEST_F(TransactTest, AGuardLeftByAnExceptionRollsBack) {
  try {
    SQLTransact a(c_.get());
    Insert(c_.get(), 1);
    throw std::runtime_error("half done");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(1, c_->Commit());
  EXPECT_EQ("", Committed());

  // An inner guard left by an exception that the outer operation catches:
  // the outer guard commits nothing of that transaction.
  {
    SQLTransact a(c_.get());
    Insert(c_.get(), 2);
    try {
      SQLTransact b(c_.get());
      Insert(c_.get(), 3);
      Insert(c_.get(), 3);  // duplicate key
    } catch (const SQLException&) {
    }
    EXPECT_EQ(1, a.HasFailed());
  }
  EXPECT_EQ("", Committed());

  // A guard made while an exception is already propagating (in a
  // destructor) still commits when it ends normally.
  struct OnDestruction {
    std::function<void()> run;
    ~OnDestruction() { run(); }
  };
  try {
    OnDestruction d{[this] {
      SQLTransact t(c_.get());
      Insert(c_.get(), 6);
    }};
    throw std::runtime_error("leaving");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ("6", Committed());
}

TEST_F(TransactTest, ARolledBackGuardDoesNotCommit) {
  {
    SQLTransact a(c_.get());
    Insert(c_.get(), 1);
    EXPECT_EQ(1, a.Rollback());
    Insert(c_.get(), 2);
  }
  EXPECT_EQ("", Committed());
  EXPECT_EQ(1, c_->Rollback());

  // A failed commit is reported, never thrown.
  {
    SQLTransact a(c_.get());
    Insert(c_.get(), 3);
    recording_.Fail(Op::Commit, oci::kTransactionRolledBack);
  }
  EXPECT_NE(std::string::npos, g_debug.find("SQLTransact: the commit failed")) << g_debug;
}

TEST_F(TransactTest, IsolationLevels) {
  struct Case {
    int level;
    const char* sent;  // nullptr: nothing
    int result;
  };
  const Case cases[] = {{0, "SET TRANSACTION ISOLATION LEVEL READ COMMITTED", 1},
                        {1, nullptr, 0},
                        {2, "SET TRANSACTION ISOLATION LEVEL READ COMMITTED", 1},
                        {3, "SET TRANSACTION ISOLATION LEVEL READ COMMITTED", 1},
                        {4, "SET TRANSACTION ISOLATION LEVEL SERIALIZABLE", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    recording_.ClearParsed();
    SQLTransact t(c_.get());
    EXPECT_EQ(c.result, t.SetIsolationLevel(c.level));
    if (c.sent != nullptr) {
      ASSERT_EQ(1u, recording_.Parsed().size());
      EXPECT_EQ(c.sent, recording_.Parsed()[0]);
    } else {
      EXPECT_TRUE(recording_.Parsed().empty());
    }
  }
  recording_.ClearParsed();
  SQLTransact t(c_.get());
  for (int level : {5, -1}) EXPECT_THROW(t.SetIsolationLevel(level), SQLException) << level;
  {
    SQLTransact inner(c_.get());
    EXPECT_EQ(0, inner.SetIsolationLevel(4)) << "a nested guard sends nothing";
  }
  EXPECT_TRUE(recording_.Parsed().empty());
  EXPECT_TRUE(g_checks.empty());
}

TEST_F(TransactTest, WithoutAConnection) {
  c_.reset();
  ASSERT_EQ(nullptr, DatabaseConnection::GetDefault());
  EXPECT_THROW(SQLTransact t, SQLException);
  g_checks.clear();

  // A connection destroyed before its guard.
  auto c = Connected();
  std::optional<SQLTransact> t;
  t.emplace(c.get());
  c.reset();
  EXPECT_EQ(nullptr, t->GetConnection());
  EXPECT_EQ(0, t->Commit());
  EXPECT_THROW(t->SetIsolationLevel(0), SQLException);
  t.reset();
}

}  // namespace
