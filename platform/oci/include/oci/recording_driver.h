// A driver for tests of the code above the client interface: it passes
// every call to a real driver, records the statements parsed, and makes
// chosen operations fail with a chosen code (the real call is then not
// made), e.g. a log-off or a cursor close that fails.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "oci/oci.h"

namespace oci {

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
