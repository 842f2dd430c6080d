// Turns the database library's Oracle SQL into a driver's dialect.
//
// Rewritten outside quoted texts, identifiers and comments only:
//   :n and :name placeholders   -> the dialect's numbered placeholders
//   A.X = B.Y(+) in a WHERE     -> "A LEFT JOIN B ON A.X = B.Y" in the FROM list
//   NAME.NEXTVAL                -> the dialect's sequence call
//   FROM DUAL (alone)           -> dropped
//   SYSDATE                     -> the dialect's local current date and time
//   trailing FOR UPDATE         -> dropped where the dialect has none
//   INSERT ... (SELECT ...)     -> INSERT ... SELECT ...
//   TRUNCATE TABLE T [REUSE STORAGE] -> the dialect's form
//   LOCK TABLE T IN ... MODE [NOWAIT] -> the dialect's form (a write to T
//                                  that changes nothing, where locks are
//                                  taken on the whole database)
//   'DD/MM/YYYY HH:MM:SS'       -> the dialect's stored date form (the
//                                  session date format the library sets),
//                                  only where the text stands as a date: an
//                                  argument of TO_DATE, or compared with,
//                                  stored into or set in a column the
//                                  schema gives as a date column; never a
//                                  text stored or compared as a text
//   TO_DATE(text, format)       -> the dialect's own form
// An outer join mark (+) in a WHERE clause that joins conditions with OR
// is refused, as Oracle refuses it (it cannot be read as a join).
// ALTER SESSION SET NLS_... and SET TRANSACTION ... are taken by the driver.
#pragma once

#include <string>
#include <vector>

namespace oci {

struct Dialect {
  enum class Placeholder { Question, Dollar };  // ?1 / $1
  Placeholder placeholder = Placeholder::Question;
  std::string sysdate;        // replaces SYSDATE
  std::string nextvalPrefix;  // NAME.NEXTVAL -> nextvalPrefix + 'NAME' + ")"
  bool dropFromDual = true;
  bool dropForUpdate = true;
  bool isoDateLiterals = true;  // date literals into the stored form
  bool truncateAsDelete = true;
  bool lockAsWrite = true;  // LOCK TABLE T ... -> a write to T that changes nothing
};

const Dialect& SqliteDialect();
const Dialect& PostgresDialect();

struct Translation {
  enum class Kind {
    Statement,        // run sql
    SessionSetting,   // ALTER SESSION SET NLS_...: nothing to run
    TransactionMode,  // SET TRANSACTION ...: nothing to run
  };
  Kind kind = Kind::Statement;
  std::string sql;
  // Placeholder names (without the colon) in order of first appearance;
  // name i is written as the dialect's placeholder i + 1.
  std::vector<std::string> placeholders;
  bool usesSequence = false;
  // The sequences NAME.NEXTVAL draws from, as written.
  std::vector<std::string> sequences;
  bool usesSysdate = false;
  bool noWait = false;  // fail at once when another session holds a lock
  int error = 0;  // a return code of oci.h when the text cannot be translated
  std::string errorText;
};

// What the translator may know of the database's tables.
class Schema {
 public:
  struct Column {
    std::string name;
    bool date = false;  // holds dates
  };
  virtual ~Schema() = default;
  // The table's columns in order; none for a table it does not know.
  virtual std::vector<Column> Columns(const std::string& table) const = 0;
};

Translation TranslateSql(const std::string& oracleSql, const Dialect& dialect,
                         const Schema* schema = nullptr);

}  // namespace oci
