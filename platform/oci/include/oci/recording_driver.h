// Drivers for tests of the code above the client interface. The recording
// driver passes every call to a real driver, records the statements
// parsed, and makes chosen operations fail with a chosen code (the real
// call is then not made), e.g. a log-off or a cursor close that fails.
// Its forwarding session and cursor serve as bases of other test drivers.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "oci/oci.h"

namespace oci {

// A cursor that passes every call to another one and mirrors its row
// count; drivers for tests override the calls they watch.
class ForwardingCursor : public Cursor {
 public:
  explicit ForwardingCursor(std::unique_ptr<Cursor> inner) : inner_(std::move(inner)) {}

  int Parse(const char* sql) override { return Mirror(inner_->Parse(sql)); }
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
  int Execute() override { return Mirror(inner_->Execute()); }
  int ExecuteArray(int rowCount, int firstRow) override {
    return Mirror(inner_->ExecuteArray(rowCount, firstRow));
  }
  int Fetch(int rowCount) override { return Mirror(inner_->Fetch(rowCount)); }
  int GetPieceInfo(Piece* expected) override { return Mirror(inner_->GetPieceInfo(expected)); }
  int SetPiece(Piece kind, const void* data, size_t length) override {
    return Mirror(inner_->SetPiece(kind, data, length));
  }
  int Cancel() override { return Mirror(inner_->Cancel()); }
  int Close() override { return Mirror(inner_->Close()); }

 protected:
  int Mirror(int rc) {
    rowsProcessed_ = inner_->RowsProcessed();
    return Answer(rc);
  }
  std::unique_ptr<Cursor> inner_;
};

// A session that passes every call to another one.
class ForwardingSession : public Session {
 public:
  explicit ForwardingSession(std::unique_ptr<Session> inner) : inner_(std::move(inner)) {}

  int LogOn(const char* user, const char* password, const char* connect) override {
    return inner_->LogOn(user, password, connect);
  }
  int LogOff() override { return inner_->LogOff(); }
  bool LoggedOn() const override { return inner_->LoggedOn(); }
  int SetAutoCommit(bool on) override { return inner_->SetAutoCommit(on); }
  int Commit() override { return inner_->Commit(); }
  int Rollback() override { return inner_->Rollback(); }
  int OpenCursor(std::unique_ptr<Cursor>* cursor) override { return inner_->OpenCursor(cursor); }
  std::string ErrorText(int rc) const override { return inner_->ErrorText(rc); }

 protected:
  std::unique_ptr<Session> inner_;
};

class RecordingDriver : public Driver {
 public:
  enum class Op { LogOn, LogOff, Commit, Rollback, OpenCursor, Parse, Execute, Fetch, Close };

  explicit RecordingDriver(Driver& inner) : inner_(inner) {}
  const char* Name() const override { return inner_.Name(); }
  std::unique_ptr<Session> NewSession() override;

  // The next `times` calls of the operation (on any session or cursor of
  // this driver) answer rc.
  void Fail(Op op, int rc, int times = 1);
  // Statement texts parsed, in order, as the caller wrote them.
  const std::vector<std::string>& Parsed() const { return parsed_; }
  void ClearParsed() { parsed_.clear(); }

  // Used by its sessions and cursors: the injected code, or 0.
  int Injected(Op op);
  int LastInjected() const { return lastInjected_; }
  void Record(const char* sql) { parsed_.push_back(sql ? sql : ""); }

 private:
  Driver& inner_;
  std::map<Op, std::pair<int, int>> failures_;  // op -> (rc, times)
  std::vector<std::string> parsed_;
  int lastInjected_ = 0;
};

}  // namespace oci
