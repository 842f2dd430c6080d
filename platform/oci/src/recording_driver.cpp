#include "oci/recording_driver.h"

namespace oci {
namespace {

using Op = RecordingDriver::Op;

class RecordingCursor : public Cursor {
 public:
  RecordingCursor(RecordingDriver& d, std::unique_ptr<Cursor> inner)
      : d_(d), inner_(std::move(inner)) {}

  int Parse(const char* sql) override {
    d_.Record(sql);
    if (int rc = d_.Injected(Op::Parse)) return Answer(rc);
    return Mirror(inner_->Parse(sql));
  }
  int BindByNumber(int number, const Buffer& buffer) override {
    return Mirror(inner_->BindByNumber(number, buffer));
  }
  int BindByName(const char* name, const Buffer& buffer) override {
    return Mirror(inner_->BindByName(name, buffer));
  }
  int BindLongInPieces(const char* name) override { return Mirror(inner_->BindLongInPieces(name)); }
  int Define(int position, const Buffer& buffer) override {
    return Mirror(inner_->Define(position, buffer));
  }
  int Execute() override {
    if (int rc = d_.Injected(Op::Execute)) return Answer(rc);
    return Mirror(inner_->Execute());
  }
  int ExecuteArray(int rowCount, int firstRow) override {
    if (int rc = d_.Injected(Op::Execute)) return Answer(rc);
    return Mirror(inner_->ExecuteArray(rowCount, firstRow));
  }
  int Fetch(int rowCount) override {
    if (int rc = d_.Injected(Op::Fetch)) return Answer(rc);
    return Mirror(inner_->Fetch(rowCount));
  }
  int GetPieceInfo(Piece* expected) override { return Mirror(inner_->GetPieceInfo(expected)); }
  int SetPiece(Piece kind, const void* data, size_t length) override {
    return Mirror(inner_->SetPiece(kind, data, length));
  }
  int Cancel() override { return Mirror(inner_->Cancel()); }
  int Close() override {
    if (int rc = d_.Injected(Op::Close)) return Answer(rc);
    return Mirror(inner_->Close());
  }

 private:
  int Mirror(int rc) {
    rowsProcessed_ = inner_->RowsProcessed();
    return Answer(rc);
  }
  RecordingDriver& d_;
  std::unique_ptr<Cursor> inner_;
};

class RecordingSession : public Session {
 public:
  RecordingSession(RecordingDriver& d, std::unique_ptr<Session> inner)
      : d_(d), inner_(std::move(inner)) {}

  int LogOn(const char* user, const char* password, const char* connect) override {
    if (int rc = d_.Injected(Op::LogOn)) return rc;
    return inner_->LogOn(user, password, connect);
  }
  int LogOff() override {
    if (int rc = d_.Injected(Op::LogOff)) return rc;
    return inner_->LogOff();
  }
  bool LoggedOn() const override { return inner_->LoggedOn(); }
  int SetAutoCommit(bool on) override { return inner_->SetAutoCommit(on); }
  int Commit() override {
    if (int rc = d_.Injected(Op::Commit)) return rc;
    return inner_->Commit();
  }
  int Rollback() override {
    if (int rc = d_.Injected(Op::Rollback)) return rc;
    return inner_->Rollback();
  }
  int OpenCursor(std::unique_ptr<Cursor>* cursor) override {
    cursor->reset();
    if (int rc = d_.Injected(Op::OpenCursor)) return rc;
    std::unique_ptr<Cursor> inner;
    int rc = inner_->OpenCursor(&inner);
    if (rc == kOk) *cursor = std::make_unique<RecordingCursor>(d_, std::move(inner));
    return rc;
  }
  std::string ErrorText(int rc) const override {
    if (rc != kOk && rc == d_.LastInjected()) return "injected failure " + std::to_string(rc);
    return inner_->ErrorText(rc);
  }

 private:
  RecordingDriver& d_;
  std::unique_ptr<Session> inner_;
};

}  // namespace

std::unique_ptr<Session> RecordingDriver::NewSession() {
  return std::make_unique<RecordingSession>(*this, inner_.NewSession());
}

void RecordingDriver::Fail(Op op, int rc, int times) { failures_[op] = {rc, times}; }

int RecordingDriver::Injected(Op op) {
  auto it = failures_.find(op);
  if (it == failures_.end() || it->second.second <= 0) return 0;
  --it->second.second;
  return lastInjected_ = it->second.first;
}

}  // namespace oci
