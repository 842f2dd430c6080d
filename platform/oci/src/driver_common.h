// What the drivers share. Their cursors: the placeholders of the parsed statement,
// the bound and defined buffers with their checks and element addressing,
// and long values sent in pieces. A driver adds how it runs a statement and
// fetches its rows.
#pragma once

#include <dlfcn.h>

#include <string>
#include <vector>

#include "oci/oci.h"
#include "oci/sqltranslate.h"

namespace oci::detail {

std::string Upper(std::string s);

// "DD/MM/YYYY HH:MM:SS", the form the drivers write dates fetched as text.
bool ParseDmy(const std::string& s, DateFields* f);

// A session's error text: "SQL-nnnnn: " and the database's own text when rc
// is the session's last failure, else the code's fixed text.
std::string SessionErrorText(int rc, int lastRc, const std::string& lastText);

// Binds fn to the function name of a client library opened by dlopen; when
// the library lacks it, names it in missing. The drivers load their client
// libraries at their first log-on, never at start-up.
template <typename Fn>
bool BindSymbol(void* handle, const char* name, Fn& fn, std::string& missing) {
  fn = reinterpret_cast<Fn>(dlsym(handle, name));
  if (fn == nullptr) missing = name;
  return fn != nullptr;
}

class BoundCursor : public Cursor {
 public:
  int BindByNumber(int number, const Buffer& buffer) override;
  int BindByName(const char* name, const Buffer& buffer) override;
  int BindLongInPieces(const char* name) override;
  int Define(int position, const Buffer& buffer) override;
  int GetPieceInfo(Piece* expected) override;
  int SetPiece(Piece kind, const void* data, size_t length) override;

 protected:
  struct Bind {
    Buffer buf;
    bool set = false;
    bool pieces = false;
    std::string longValue;
    bool piecesStarted = false;
    bool piecesDone = false;
  };
  struct Def {
    Buffer buf;
    bool set = false;
  };

  // The driver's side: whether its connection is logged on, how it notes a
  // failure, and whether the statement has the output column (from 1).
  virtual bool Connected() const = 0;
  virtual int Fail(int rc, const std::string& text) = 0;
  virtual bool HasColumn(int position) const = 0;

  // kOk, or the answer for a closed cursor or a session logged off.
  int Usable();
  // As Usable, and a statement must have been parsed.
  int Parsed();
  // Drops the binds and defines of the previous statement.
  void ForgetBuffers();
  // Whether a long value bound in pieces still waits for its last piece.
  bool PieceDue() const;
  // Drops the pieces received so far.
  void DropPieces();
  // Index of the placeholder named (":name" or "name", any case), or -1.
  int Find(const char* name) const;

  // Fetch's common part: converts up to rowCount waiting rows into the
  // defined buffers and answers as Fetch does.
  int DeliverRows(int rowCount);
  // The driver's rows: whether one waits, its column converted into element
  // `element` of the column's define, and the step to the next row.
  virtual bool RowWaiting() const = 0;
  virtual int ConvertColumn(size_t column, int element) = 0;
  virtual void NextRow() = 0;

  // A fetched number into an Int32 or Float64 element; kIntegerOverflow
  // when it does not fit an Int32.
  int PutNumber(char* p, ExtType type, double d, int64_t i, bool integral);
  // A fetched text into a Text element, cut to the buffer with the full
  // length in the indicator (kValueTruncated).
  static int PutText(char* p, Indicator* ind, const Buffer& b, const std::string& s);
  // A date as fetched into a text: "DD/MM/YYYY HH:MM:SS".
  static std::string DmyText(const DateFields& f);

  static bool BufferValid(const Buffer& b, bool define);
  static char* Element(const Buffer& b, int row);
  static Indicator* IndicatorOf(const Buffer& b, int row);

  Translation tr_;
  bool parsed_ = false;
  bool closed_ = false;
  std::vector<Bind> binds_;
  std::vector<Def> defines_;
};

}  // namespace oci::detail
