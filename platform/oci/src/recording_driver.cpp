/*
 * Wraps another driver's sessions and cursors so that the SQL parsed is recorded and chosen calls
 * fail a set number of times. NewSession wraps each inner session, and each cursor such a session
 * opens is wrapped too. Sessions and cursors ask the same driver for an armed failure before
 * forwarding. Fail arms a code per operation, and Injected counts it down and remembers the last
 * code given.
 */
#include "oci/recording_driver.h"

namespace oci {
namespace {

using Op = RecordingDriver::Op;

class RecordingCursor : public ForwardingCursor {
 public:
  RecordingCursor(RecordingDriver& d, std::unique_ptr<Cursor> inner)
      : ForwardingCursor(std::move(inner)), d_(d) {}

  // The text is recorded before any injected failure is checked, so a Parse made to fail still
  // appears in the record.
  int Parse(const char* sql) override {
    d_.Record(sql);
    if (int rc = d_.Injected(Op::Parse)) return Answer(rc);
    return ForwardingCursor::Parse(sql);
  }
  int Execute() override {
    if (int rc = d_.Injected(Op::Execute)) return Answer(rc);
    return ForwardingCursor::Execute();
  }
  // Shares the Op::Execute count with Execute, so Fail(Op::Execute, rc, 2) fails the next two
  // calls of either kind.
  int ExecuteArray(int rowCount, int firstRow) override {
    if (int rc = d_.Injected(Op::Execute)) return Answer(rc);
    return ForwardingCursor::ExecuteArray(rowCount, firstRow);
  }
  int Fetch(int rowCount) override {
    if (int rc = d_.Injected(Op::Fetch)) return Answer(rc);
    return ForwardingCursor::Fetch(rowCount);
  }
  int Close() override {
    if (int rc = d_.Injected(Op::Close)) return Answer(rc);
    return ForwardingCursor::Close();
  }

 private:
  RecordingDriver& d_;
};

class RecordingSession : public ForwardingSession {
 public:
  RecordingSession(RecordingDriver& d, std::unique_ptr<Session> inner)
      : ForwardingSession(std::move(inner)), d_(d) {}

  int LogOn(const char* user, const char* password, const char* connect) override {
    if (int rc = d_.Injected(Op::LogOn)) return rc;
    return ForwardingSession::LogOn(user, password, connect);
  }
  int LogOff() override {
    if (int rc = d_.Injected(Op::LogOff)) return rc;
    return ForwardingSession::LogOff();
  }
  int Commit() override {
    if (int rc = d_.Injected(Op::Commit)) return rc;
    return ForwardingSession::Commit();
  }
  int Rollback() override {
    if (int rc = d_.Injected(Op::Rollback)) return rc;
    return ForwardingSession::Rollback();
  }
  int OpenCursor(std::unique_ptr<Cursor>* cursor) override {
    // Cleared first so that an injected or forwarded failure leaves the caller with no cursor.
    cursor->reset();
    if (int rc = d_.Injected(Op::OpenCursor)) return rc;
    std::unique_ptr<Cursor> inner;
    int rc = ForwardingSession::OpenCursor(&inner);
    if (rc == kOk) *cursor = std::make_unique<RecordingCursor>(d_, std::move(inner));
    return rc;
  }
  std::string ErrorText(int rc) const override {
    if (rc != kOk && rc == d_.LastInjected()) return "injected failure " + std::to_string(rc);
    return ForwardingSession::ErrorText(rc);
  }

 private:
  RecordingDriver& d_;
};

}  // namespace

std::unique_ptr<Session> RecordingDriver::NewSession() {
  return std::make_unique<RecordingSession>(*this, inner_.NewSession());
}

// Replaces whatever was armed for the operation before. An rc of 0 arms nothing, but Injected
// still counts its uses down.
void RecordingDriver::Fail(Op op, int rc, int times) { failures_[op] = {rc, times}; }

int RecordingDriver::Injected(Op op) {
  auto it = failures_.find(op);
  if (it == failures_.end() || it->second.second <= 0) return 0;
  --it->second.second;
  return lastInjected_ = it->second.first;
}

}  // namespace oci
