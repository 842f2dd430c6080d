/*
 * Translates an Oracle-style SQL statement into the target dialect described by a Dialect record.
 * TranslateSql builds a Translator, which tokenizes the text once and classifies it by its first
 * four significant words. Session settings, SET TRANSACTION, TRUNCATE and LOCK TABLE are handled
 * whole; every other statement goes through Query and Emit. Before emitting, Run records token
 * indices in shared sets: the parentheses to drop around an INSERT's sub-select, and the literals
 * that stand as dates. Emit consults these sets as it rewrites each token, Query turns (+)
 * outer-join marks into LEFT JOIN chains at each query level, and the first error recorded by Fail
 * is returned in the Translation.
 */
#include "oci/sqltranslate.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

#include "oci/oci.h"

namespace oci {

// Built once on first call. Placeholders become "?N", SYSDATE becomes local datetime text, FROM
// DUAL and a trailing FOR UPDATE are dropped, date literals are rewritten to ISO form, and
// TRUNCATE becomes DELETE; lockAsWrite keeps the default from Dialect's declaration.
const Dialect& SqliteDialect() {
  static const Dialect d = [] {
    Dialect x;
    x.placeholder = Dialect::Placeholder::Question;
    x.sysdate = "datetime('now','localtime')";
    x.nextvalPrefix = "skedra_nextval(";
    x.dropFromDual = true;
    x.dropForUpdate = true;
    x.isoDateLiterals = true;
    x.truncateAsDelete = true;
    return x;
  }();
  return d;
}

// Placeholders become "$N". FOR UPDATE and TRUNCATE are kept. Because isoDateLiterals is false,
// TO_DATE becomes a to_timestamp cast. Because lockAsWrite is false, LOCK TABLE skips Run's
// rewrite and passes through Emit unchanged.
const Dialect& PostgresDialect() {
  static const Dialect d = [] {
    Dialect x;
    x.placeholder = Dialect::Placeholder::Dollar;
    x.sysdate = "LOCALTIMESTAMP(0)";
    x.nextvalPrefix = "nextval(";
    x.dropFromDual = true;
    x.dropForUpdate = false;
    x.isoDateLiterals = false;
    x.truncateAsDelete = false;
    x.lockAsWrite = false;
    return x;
  }();
  return d;
}

namespace {

// Space and Comment tokens are insignificant to Sig and NextSig, but they stay in the vector so
// Emit reproduces them in the output.
enum class Tk { Space, Word, Number, Literal, QuotedName, Placeholder, Punct, Comment };

struct Token {
  Tk kind;
  std::string text;
};

bool IsWordStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
// '$' and '#' may continue a word but cannot start one.
bool IsWordChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#';
}

// Works on a copy; case folding is per byte, through std::toupper.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Only a's case is folded, so b must already be upper case.
bool SameWord(const std::string& a, const char* b) { return Upper(a) == b; }

// Splits a text into tokens; an unterminated quote runs to the end.
std::vector<Token> Tokenize(const std::string& s) {
  std::vector<Token> out;
  size_t i = 0, n = s.size();
  while (i < n) {
    char c = s[i];
    size_t j = i + 1;
    Tk kind;
    // A whole run of whitespace becomes one Space token.
    if (std::isspace(static_cast<unsigned char>(c))) {
      while (j < n && std::isspace(static_cast<unsigned char>(s[j]))) ++j;
      kind = Tk::Space;
    } else if (c == '\'' || c == '"') {
      kind = c == '\'' ? Tk::Literal : Tk::QuotedName;
      while (j < n) {
        if (s[j] == c) {
          if (j + 1 < n && s[j + 1] == c) {
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        ++j;
      }
    } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
      while (j < n && s[j] != '\n') ++j;
      kind = Tk::Comment;
    } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      size_t end = s.find("*/", i + 2);
      j = end == std::string::npos ? n : end + 2;
      kind = Tk::Comment;
    } else if (c == ':' && i + 1 < n && IsWordChar(s[i + 1])) {
      while (j < n && IsWordChar(s[j])) ++j;
      kind = Tk::Placeholder;
    } else if (IsWordStart(c)) {
      while (j < n && IsWordChar(s[j])) ++j;
      kind = Tk::Word;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      while (j < n && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '.')) ++j;
      kind = Tk::Number;
    } else {
      // Each other character is its own one-character token, so "<=" arrives as '<' then '=';
      // IsOperator relies on this.
      kind = Tk::Punct;
    }
    out.push_back({kind, s.substr(i, j - i)});
    i = j;
  }
  return out;
}

// 'DD/MM/YYYY HH:MM:SS' -> 'YYYY-MM-DD HH:MM:SS'; other texts unchanged.
std::string DateLiteral(const std::string& lit) {
  // In the pattern, '9' means any digit and every other character must match exactly. The length
  // check counts both quotes.
  static const char pattern[] = "'99/99/9999 99:99:99'";
  if (lit.size() != sizeof pattern - 1) return lit;
  for (size_t i = 0; i < lit.size(); ++i) {
    if (pattern[i] == '9' ? !std::isdigit(static_cast<unsigned char>(lit[i])) : lit[i] != pattern[i])
      return lit;
  }
  // Offsets count the opening quote: day at 1, month at 4, year at 7, hour at 12, minute at 15,
  // second at 18.
  auto num = [&](size_t at, size_t len) { return std::stoi(lit.substr(at, len)); };
  DateFields f{num(7, 4), num(4, 2), num(1, 2), num(12, 2), num(15, 2), num(18, 2)};
  // A text that DateValid rejects comes back unchanged, so MarkDateLiterals does not treat it as a
  // candidate.
  if (!DateValid(f)) return lit;
  return "'" + DateToText(f) + "'";
}

// Holds one statement's tokens plus the state gathered while translating it (date literals,
// tables, placeholder names, errors); Run is meant to be called once per instance.
class Translator {
 public:
  Translator(const std::string& sql, const Dialect& d, const Schema* schema)
      : d_(d), schema_(schema), t_(Tokenize(sql)) {}

  Translation Run() {
    Translation r;
    // Narrows the range to [b, e) by dropping leading and trailing spaces and comments, then one
    // trailing ';' and any spaces before it.
    size_t b = NextSig(0), e = t_.size();
    while (e > b && !Sig(e - 1)) --e;
    if (e > b && t_[e - 1].kind == Tk::Punct && t_[e - 1].text == ";") {
      --e;
      while (e > b && !Sig(e - 1)) --e;
    }
    std::vector<std::string> words;
    for (size_t i = b; i < e && words.size() < 4; i = NextSig(i + 1))
      words.push_back(t_[i].kind == Tk::Word ? Upper(t_[i].text) : t_[i].text);
    words.resize(4);
    // ALTER SESSION SET NLS_... yields SessionSetting with no SQL; any other ALTER SESSION is an
    // error.
    if (words[0] == "ALTER" && words[1] == "SESSION") {
      if (words[2] == "SET" && words[3].rfind("NLS_", 0) == 0) {
        r.kind = Translation::Kind::SessionSetting;
      } else {
        r.error = kInvalidSql;
        r.errorText = "unsupported session setting";
      }
      return r;
    }
    if (words[0] == "SET" && words[1] == "TRANSACTION") {
      r.kind = Translation::Kind::TransactionMode;
      return r;
    }
    if (words[0] == "TRUNCATE" && words[1] == "TABLE" && !words[2].empty()) {
      // Token b is TRUNCATE and the next significant token is TABLE, so this is the name after
      // them.
      size_t name = NextSig(NextSig(b + 1) + 1);
      std::string table = t_[name].text;
      size_t after = NextSig(name + 1);
      bool reuse = after < e && SameWord(t_[after].text, "REUSE");
      bool drop = after < e && SameWord(t_[after].text, "DROP");
      size_t storage = NextSig(after + 1);
      // Accepted forms: nothing after the name, or REUSE or DROP followed by STORAGE as the last
      // token. For example, "TRUNCATE TABLE t REUSE STORAGE" gives "DELETE FROM t" under the
      // SQLite dialect.
      if (after < e && !((reuse || drop) && storage < e && SameWord(t_[storage].text, "STORAGE") &&
                         NextSig(storage + 1) >= e)) {
        r.error = kInvalidSql;
        r.errorText = "unsupported TRUNCATE form";
        return r;
      }
      r.sql = (d_.truncateAsDelete ? "DELETE FROM " : "TRUNCATE TABLE ") + table;
      return r;
    }
    if (words[0] == "LOCK" && words[1] == "TABLE" && !words[2].empty() && d_.lockAsWrite) {
      size_t name = NextSig(NextSig(b + 1) + 1);
      std::vector<std::string> rest;
      for (size_t i = NextSig(name + 1); i < e; i = NextSig(i + 1)) rest.push_back(Upper(t_[i].text));
      // rest holds the upper-cased tokens after the name. IN must come first, and MODE must be
      // last or just before a final NOWAIT: "IN EXCLUSIVE MODE NOWAIT" has four entries, with
      // rest[2] == "MODE".
      bool ok = rest.size() >= 3 && rest[0] == "IN" && rest[rest.size() - (rest.back() == "NOWAIT" ? 2 : 1)] == "MODE";
      if (t_[name].kind != Tk::Word || !ok) {
        r.error = kInvalidSql;
        r.errorText = "unsupported LOCK TABLE form";
        return r;
      }
      // Becomes a DELETE that matches no rows; noWait passes the NOWAIT request on to the caller.
      r.sql = "DELETE FROM " + t_[name].text + " WHERE 0";
      r.noWait = rest.back() == "NOWAIT";
      return r;
    }
    // Both marking passes fill skip_ and dateLits_ before Query, because Emit reads those sets.
    if (words[0] == "INSERT") MarkInsertSubSelectParens(b, e);
    if (d_.isoDateLiterals) MarkDateLiterals(b, e);
    std::string out;
    if (!Query(b, e, out)) {
      r.error = error_;
      r.errorText = errorText_;
      return r;
    }
    r.sql = out;
    // Distinct bind names in order of first appearance; entry N-1 binds "?N" or "$N".
    r.placeholders = names_;
    r.usesSequence = usesSequence_;
    r.sequences = sequences_;
    r.usesSysdate = usesSysdate_;
    return r;
  }

 private:
  bool Sig(size_t i) const { return t_[i].kind != Tk::Space && t_[i].kind != Tk::Comment; }
  size_t NextSig(size_t i) const {
    while (i < t_.size() && !Sig(i)) ++i;
    return i;
  }
  // Bounds-checked, so callers may pass t_.size() as a "none" index.
  bool IsPunct(size_t i, const char* p) const {
    return i < t_.size() && t_[i].kind == Tk::Punct && t_[i].text == p;
  }
  bool IsWord(size_t i, const char* w) const {
    return i < t_.size() && t_[i].kind == Tk::Word && SameWord(t_[i].text, w);
  }
  // Index of the ')' matching the '(' at i, or t_.size().
  size_t Match(size_t i) const {
    int depth = 0;
    for (size_t k = i; k < t_.size(); ++k) {
      if (IsPunct(k, "(")) ++depth;
      if (IsPunct(k, ")") && --depth == 0) return k;
    }
    return t_.size();
  }
  // Keeps only the first error, because nested Emit and Query failures would otherwise overwrite
  // it. Always returns false, so callers can write return Fail(...).
  bool Fail(int code, const std::string& text) {
    if (!error_) {
      error_ = code;
      errorText_ = text;
    }
    return false;
  }

  size_t PrevSig(size_t i) const {  // t_.size() when none
    while (i > 0) {
      --i;
      if (Sig(i)) return i;
    }
    return t_.size();
  }

  // Caches every lookup, including an empty result and the case with no schema. The reference
  // stays valid because std::map does not move its elements on insert.
  const std::vector<Schema::Column>& ColumnsOf(const std::string& table) {
    auto it = columns_.find(table);
    if (it != columns_.end()) return it->second;
    std::vector<Schema::Column> cols;
    if (schema_) cols = schema_->Columns(table);
    return columns_[table] = cols;
  }
  // column must be upper case; the first schema column whose upper-cased name matches decides the
  // result.
  bool IsDateColumn(const std::string& table, const std::string& column) {
    for (const Schema::Column& c : ColumnsOf(table))
      if (Upper(c.name) == column) return c.date;
    return false;
  }
  // Whether the column reference whose column name stands at k is a date
  // column of a table the statement names.
  bool DateColumnAt(size_t k) {
    // A qualified reference q.col resolves q through tableOf_ as an alias or table name; an
    // unknown qualifier is used as a table name directly. An unqualified column counts if any
    // collected table has a date column with that name.
    if (k >= t_.size() || t_[k].kind != Tk::Word) return false;
    std::string column = Upper(t_[k].text);
    size_t dot = PrevSig(k);
    if (dot < t_.size() && IsPunct(dot, ".")) {
      size_t q = PrevSig(dot);
      if (q >= t_.size() || t_[q].kind != Tk::Word) return false;
      auto it = tableOf_.find(Upper(t_[q].text));
      return IsDateColumn(it != tableOf_.end() ? it->second : Upper(t_[q].text), column);
    }
    for (const std::string& t : tables_)
      if (IsDateColumn(t, column)) return true;
    return false;
  }
  // The index of the column name of a column reference that begins at k.
  size_t ColumnFrom(size_t k) const {
    // Returns k for "col", the word after the dot for "q.col", and t_.size() when k does not start
    // a reference.
    if (k >= t_.size() || t_[k].kind != Tk::Word) return t_.size();
    size_t dot = NextSig(k + 1);
    if (!IsPunct(dot, ".")) return k;
    size_t c = NextSig(dot + 1);
    return c < t_.size() && t_[c].kind == Tk::Word ? c : t_.size();
  }
  bool IsOperator(size_t k) const {
    // These are single-character tokens, so "<>", "!=" and ">=" each appear as runs of them.
    return IsPunct(k, "=") || IsPunct(k, "<") || IsPunct(k, ">") || IsPunct(k, "!");
  }
  // The '(' of the innermost group around k (t_.size() for none).
  size_t Enclosing(size_t b, size_t k) const {
    // Scans backward and counts ')'. The first '(' seen at depth zero is the group's opener; in
    // "f(a, (b), 'x'", the search from 'x' skips "(b)" and returns the '(' after f.
    int depth = 0;
    for (size_t j = k; j > b;) {
      --j;
      if (IsPunct(j, ")")) ++depth;
      if (IsPunct(j, "(") && depth-- == 0) return j;
    }
    return t_.size();
  }

  // The tables the statement names (FROM, JOIN, INTO, UPDATE) and their
  // aliases.
  void CollectTables(size_t b, size_t e) {
    // Words that end a table list or could not be an alias.
    static const std::set<std::string> notAlias = {
        "WHERE", "SET",   "VALUES", "ON",     "LEFT",  "RIGHT",     "FULL",    "INNER",
        "OUTER", "CROSS", "JOIN",   "ORDER",  "GROUP", "HAVING",    "UNION",   "MINUS",
        "INTERSECT", "FOR", "SELECT", "USING", "WITH", "CONNECT",   "START",   "NATURAL"};
    for (size_t i = b; i < e; ++i) {
      if (t_[i].kind != Tk::Word) continue;
      std::string w = Upper(t_[i].text);
      // After each of these keywords, reads one table name (for "s.t" the last part) and an
      // optional alias, with or without AS. Only FROM continues over comma lists. For "FROM emp e,
      // dept d", tables_ gets EMP and DEPT, and tableOf_ maps E to EMP and D to DEPT. A '(' after
      // FROM ends the scan, because it is not a Word.
      if (w != "FROM" && w != "JOIN" && w != "INTO" && w != "UPDATE") continue;
      size_t k = NextSig(i + 1);
      for (;;) {
        if (k >= e || t_[k].kind != Tk::Word || notAlias.count(Upper(t_[k].text))) break;
        size_t nameAt = k;
        if (IsPunct(NextSig(k + 1), ".") && NextSig(NextSig(k + 1) + 1) < e)
          nameAt = NextSig(NextSig(k + 1) + 1);
        std::string name = Upper(t_[nameAt].text);
        tables_.push_back(name);
        tableOf_[name] = name;
        size_t n = NextSig(nameAt + 1);
        if (IsWord(n, "AS")) n = NextSig(n + 1);
        if (n < e && t_[n].kind == Tk::Word && !notAlias.count(Upper(t_[n].text))) {
          tableOf_[Upper(t_[n].text)] = name;
          n = NextSig(n + 1);
        }
        if (w != "FROM" || !IsPunct(n, ",")) break;
        k = NextSig(n + 1);
      }
    }
  }

  // Finds the date literals 'DD/MM/YYYY HH:MM:SS' that stand as dates.
  void MarkDateLiterals(size_t b, size_t e) {
    // Candidates are the literals that DateLiteral would change, so only valid dates in the exact
    // pattern count. Tables and INSERT values are collected only when such a literal exists.
    std::vector<size_t> candidates;
    for (size_t i = b; i < e; ++i)
      if (t_[i].kind == Tk::Literal && DateLiteral(t_[i].text) != t_[i].text) candidates.push_back(i);
    if (candidates.empty()) return;
    CollectTables(b, e);
    MarkInsertValues(b, e);
    for (size_t i : candidates) {
      // Already marked by MarkInsertValues.
      if (dateLits_.count(i)) continue;
      // column <op> literal
      size_t p = PrevSig(i);
      // Steps back over the whole operator run. For "hired >= '01/01/2020 00:00:00'", p moves from
      // '=' to '>' and then to hired; DateColumnAt itself looks back for a qualifier.
      if (p < e && IsOperator(p)) {
        while (p > b && IsOperator(p)) p = PrevSig(p);
        if (DateColumnAt(p)) dateLits_.insert(i);
        continue;
      }
      // literal <op> column
      size_t n = NextSig(i + 1);
      // Steps forward past the operators, then ColumnFrom finds the column name, even inside
      // "q.col".
      if (n < e && IsOperator(n)) {
        while (n < e && IsOperator(n)) n = NextSig(n + 1);
        if (DateColumnAt(ColumnFrom(n))) dateLits_.insert(i);
        continue;
      }
      // column [NOT] BETWEEN literal AND literal
      size_t between = t_.size();
      // The literal either follows BETWEEN directly, or follows an AND that comes after a literal
      // which itself follows BETWEEN.
      if (IsWord(p, "BETWEEN")) between = p;
      size_t q = PrevSig(p);
      if (IsWord(p, "AND") && q < t_.size() && t_[q].kind == Tk::Literal &&
          IsWord(PrevSig(q), "BETWEEN"))
        between = PrevSig(q);
      if (between < t_.size()) {
        size_t c = PrevSig(between);
        if (IsWord(c, "NOT")) c = PrevSig(c);
        if (DateColumnAt(c)) dateLits_.insert(i);
        continue;
      }
      // TO_DATE(literal, ...) and column [NOT] IN (literal, ...)
      size_t open = Enclosing(b, i);
      if (open >= t_.size()) continue;
      size_t before = PrevSig(open);
      if (IsWord(before, "TO_DATE") && PrevSig(i) == open) {
        dateLits_.insert(i);
      } else if (IsWord(before, "IN")) {
        size_t c = PrevSig(before);
        if (IsWord(c, "NOT")) c = PrevSig(c);
        if (DateColumnAt(c)) dateLits_.insert(i);
      }
    }
  }

  // INSERT INTO T [(columns)] VALUES (values): a literal value stored into
  // a date column.
  void MarkInsertValues(size_t b, size_t e) {
    // Matches each VALUES item to a column by position. An explicit column list supplies the last
    // word of each comma-separated entry; without one, the schema's column order is used. For
    // example, "INSERT INTO t (a, hired) VALUES (1, '01/02/2020 10:00:00')" matches the literal to
    // HIRED.
    if (!IsWord(NextSig(b), "INSERT")) return;
    size_t into = NextSig(NextSig(b) + 1);
    if (!IsWord(into, "INTO")) return;
    size_t k = NextSig(into + 1);
    if (k >= e || t_[k].kind != Tk::Word) return;
    // For "s.t", the table part is used.
    if (IsPunct(NextSig(k + 1), ".")) k = NextSig(NextSig(k + 1) + 1);
    if (k >= e) return;
    std::string table = Upper(t_[k].text);
    std::vector<std::string> names;
    size_t v = NextSig(k + 1);
    if (IsPunct(v, "(") && !IsWord(NextSig(v + 1), "SELECT")) {
      size_t close = Match(v);
      std::string last;
      for (size_t j = NextSig(v + 1); j < close && j < e; j = NextSig(j + 1)) {
        if (IsPunct(j, ",")) {
          names.push_back(last);
          last.clear();
        } else if (t_[j].kind == Tk::Word) {
          last = Upper(t_[j].text);
        }
      }
      names.push_back(last);
      v = NextSig(close + 1);
    } else {
      for (const Schema::Column& c : ColumnsOf(table)) names.push_back(Upper(c.name));
    }
    if (!IsWord(v, "VALUES")) return;
    size_t open = NextSig(v + 1);
    if (!IsPunct(open, "(")) return;
    size_t close = Match(open);
    size_t item = 0, start = NextSig(open + 1);
    for (size_t j = start; j <= close && j < e; j = NextSig(j + 1)) {
      // A comma inside a nested group such as f(x, y) does not move on to the next item.
      if (IsPunct(j, "(") && j != open) {
        j = Match(j);
        continue;
      }
      if (IsPunct(j, ",") || j == close) {
        // Only an item that is exactly one literal token is marked.
        if (start < t_.size() && t_[start].kind == Tk::Literal && NextSig(start + 1) == j && item < names.size() &&
            IsDateColumn(table, names[item]))
          dateLits_.insert(start);
        ++item;
        start = NextSig(j + 1);
      }
    }
  }

  // INSERT INTO T (cols) (SELECT ...): the parentheses around the select go.
  void MarkInsertSubSelectParens(size_t b, size_t e) {
    // Acts only when the statement ends in ')' and that ')' closes a top-level "(SELECT" preceded
    // by another ')', the end of the column list. For "INSERT INTO t (a) (SELECT x FROM y)", both
    // parentheses of the select go into skip_.
    size_t last = e - 1;
    if (!IsPunct(last, ")")) return;
    for (size_t i = b; i < e; i = NextSig(i + 1)) {
      if (IsPunct(i, "(") && IsWord(NextSig(i + 1), "SELECT") && Match(i) == last) {
        size_t k = i;
        while (k > b && !Sig(k - 1)) --k;
        if (k > b && IsPunct(k - 1, ")")) {
          skip_.insert(i);
          skip_.insert(last);
        }
        return;
      }
      // Other groups are jumped over whole, so only top-level parentheses are examined.
      if (IsPunct(i, "(")) i = Match(i);
      if (i >= e) return;
    }
  }

  // One query level: outer joins of its WHERE clause first, then tokens.
  bool Query(size_t b, size_t e, std::string& out) {
    // A statement that is not a SELECT gets no outer-join rewrite at this level, though Emit still
    // recurses into its sub-selects.
    if (!IsWord(NextSig(b), "SELECT")) return Emit(b, e, out);
    // Top-level clause positions.
    size_t from = e, where = e, whereEnd = e;
    // Records the first FROM, the first WHERE after it, and the first clause keyword after WHERE.
    // Groups are skipped, so clauses inside sub-selects do not count.
    for (size_t i = NextSig(b); i < e; i = NextSig(i + 1)) {
      if (IsPunct(i, "(")) {
        i = Match(i);
        if (i >= e) break;
        continue;
      }
      if (t_[i].kind != Tk::Word) continue;
      std::string w = Upper(t_[i].text);
      if (w == "FROM" && from == e) {
        from = i;
      } else if (w == "WHERE" && where == e && from != e) {
        where = i;
      } else if (where != e && whereEnd == e &&
                 (w == "GROUP" || w == "ORDER" || w == "HAVING" || w == "UNION" ||
                  w == "INTERSECT" || w == "MINUS" || w == "CONNECT" || w == "START" ||
                  (w == "FOR" && IsWord(NextSig(i + 1), "UPDATE")))) {
        whereEnd = i;
      }
    }
    if (where == e) return Emit(b, e, out);
    {
      // Oracle refuses (+) in a condition joined by OR; a LEFT JOIN would
      // change what the query means.
      bool plus = false, orSeen = false;
      // Looks for "(+" anywhere except inside sub-selects.
      for (size_t i = NextSig(where + 1); i < whereEnd; i = NextSig(i + 1)) {
        if (IsPunct(i, "(") && IsWord(NextSig(i + 1), "SELECT")) {
          i = Match(i);
          if (i >= whereEnd) break;
          continue;
        }
        if (IsPunct(i, "(") && IsPunct(NextSig(i + 1), "+")) plus = true;
      }
      // Only an OR at the WHERE clause's own level counts; an OR inside parentheses does not.
      for (size_t i = NextSig(where + 1); i < whereEnd; i = NextSig(i + 1)) {
        if (IsPunct(i, "(") && !IsPunct(NextSig(i + 1), "+")) {
          i = Match(i);
          if (i >= whereEnd) break;
          continue;
        }
        if (IsWord(i, "OR")) orSeen = true;
      }
      if (plus && orSeen)
        return Fail(kOuterJoinForm, "outer join mark (+) in a WHERE clause joined by OR");
    }
    // Conjuncts of the WHERE clause.
    struct Range {
      size_t b, e;
    };
    std::vector<Range> conj;
    size_t start = where + 1;
    bool between = false;
    // Splits at top-level AND, except the AND that belongs to a BETWEEN. "a = b(+) AND x BETWEEN 1
    // AND 2 AND c = 3" gives three conjuncts.
    for (size_t i = NextSig(where + 1); i < whereEnd; i = NextSig(i + 1)) {
      if (IsPunct(i, "(")) {
        i = Match(i);
        if (i >= whereEnd) break;
        continue;
      }
      if (IsWord(i, "BETWEEN")) between = true;
      if (IsWord(i, "AND")) {
        if (between) {
          between = false;
        } else {
          conj.push_back({start, i});
          start = i + 1;
        }
      }
    }
    conj.push_back({start, whereEnd});

    struct Join {
      std::string main, optional;  // qualifiers (upper case)
      size_t b, e;                 // the conjunct
      size_t plusAt;               // index of the '(' of (+)
    };
    std::vector<Join> joins;
    std::vector<Range> rest;
    for (const Range& c : conj) {
      // Significant tokens at this level; "(+)" stays, other groups are
      // kept as their parentheses only.
      std::vector<size_t> sig;
      // Set when (+) appears inside a parenthesised expression that is not a sub-select; such a
      // conjunct is rejected.
      bool nested = false;
      for (size_t i = NextSig(c.b); i < c.e; i = NextSig(i + 1)) {
        if (IsPunct(i, "(") && IsPunct(NextSig(i + 1), "+") &&
            IsPunct(NextSig(NextSig(i + 1) + 1), ")")) {
          sig.push_back(i);
          sig.push_back(NextSig(i + 1));
          i = NextSig(NextSig(i + 1) + 1);
          sig.push_back(i);
          continue;
        }
        sig.push_back(i);
        if (IsPunct(i, "(")) {
          size_t m = Match(i);
          if (m >= c.e) break;
          if (!IsWord(NextSig(i + 1), "SELECT"))
            for (size_t k = i; k < m; ++k)
              if (IsPunct(k, "(") && IsPunct(NextSig(k + 1), "+")) nested = true;
          sig.push_back(m);
          i = m;
        }
      }
      // True when sig[k], sig[k+1] and sig[k+2] spell "(+)".
      auto plus = [&](size_t k) {
        return k + 2 < sig.size() && IsPunct(sig[k], "(") && IsPunct(sig[k + 1], "+") &&
               IsPunct(sig[k + 2], ")");
      };
      bool hasPlus = false;
      for (size_t k = 0; k < sig.size(); ++k) hasPlus = hasPlus || plus(k);
      if (nested) return Fail(kOuterJoinForm, "outer join mark (+) inside an expression");
      if (!hasPlus) {
        rest.push_back(c);
        continue;
      }
      // colref = colref(+)  or  colref(+) = colref
      auto colref = [&](size_t k, std::string* qual) -> size_t {  // returns next k
        if (k >= sig.size() || t_[sig[k]].kind != Tk::Word) return std::string::npos;
        std::vector<std::string> parts{t_[sig[k]].text};
        ++k;
        while (k + 1 < sig.size() && IsPunct(sig[k], ".") && t_[sig[k + 1]].kind == Tk::Word) {
          parts.push_back(t_[sig[k + 1]].text);
          k += 2;
        }
        *qual = parts.size() >= 2 ? Upper(parts[parts.size() - 2]) : "";
        return k;
      };
      std::string q1, q2;
      size_t k = colref(0, &q1);
      Join j{};
      j.b = c.b;
      j.e = c.e;
      bool ok = false;
      // The form "e.dept = d.id(+)": main is E, optional is D, and the (+) must end the conjunct.
      if (k != std::string::npos && k < sig.size() && IsPunct(sig[k], "=")) {
        size_t k2 = colref(k + 1, &q2);
        if (k2 != std::string::npos && k2 + 3 == sig.size() && plus(k2)) {
          j.main = q1;
          j.optional = q2;
          j.plusAt = sig[k2];
          ok = true;
        }
      } else if (k != std::string::npos && plus(k) && k + 3 < sig.size() &&
                 IsPunct(sig[k + 3], "=")) {
        size_t k2 = colref(k + 4, &q2);
        if (k2 == sig.size()) {
          j.main = q2;
          j.optional = q1;
          j.plusAt = sig[k];
          ok = true;
        }
      }
      if (!ok || j.main.empty() || j.optional.empty())
        return Fail(kOuterJoinForm, "unsupported outer join condition");
      joins.push_back(j);
    }
    // With no (+) conditions, the WHERE clause is emitted unchanged.
    if (joins.empty()) return Emit(b, e, out);

    // FROM items.
    struct Item {
      // A FROM item split at top-level commas. name is its first word, and alias is its last word
      // when there are at least two, with AS ignored.
      size_t b, e;
      std::string name, alias;
    };
    std::vector<Item> items;
    size_t itemStart = from + 1;
    auto addItem = [&](size_t ib, size_t ie) {
      Item it{ib, ie, "", ""};
      std::vector<std::string> w;
      for (size_t i = NextSig(ib); i < ie; i = NextSig(i + 1))
        if (t_[i].kind == Tk::Word && !SameWord(t_[i].text, "AS")) w.push_back(Upper(t_[i].text));
      if (!w.empty()) it.name = w.front();
      if (w.size() >= 2) it.alias = w.back();
      items.push_back(it);
    };
    for (size_t i = NextSig(from + 1); i < where; i = NextSig(i + 1)) {
      if (IsPunct(i, "(")) {
        i = Match(i);
        if (i >= where) break;
        continue;
      }
      if (IsPunct(i, ",")) {
        addItem(itemStart, i);
        itemStart = i + 1;
      }
    }
    addItem(itemStart, where);
    auto find = [&](const std::string& q) -> int {
      // An alias match comes first, or a name match when the item has no alias; a plain name match
      // is the fallback.
      for (size_t i = 0; i < items.size(); ++i)
        if (items[i].alias == q || (items[i].alias.empty() && items[i].name == q)) return int(i);
      for (size_t i = 0; i < items.size(); ++i)
        if (items[i].name == q) return int(i);
      return -1;
    };
    // Each optional table joins one main table; conditions on one pair are ANDed.
    std::map<int, int> parentOf;                 // optional item -> main item
    std::map<int, std::vector<size_t>> condsOf;  // optional item -> joins
    std::vector<int> order;                      // optional items, first appearance
    for (size_t ji = 0; ji < joins.size(); ++ji) {
      int m = find(joins[ji].main), o = find(joins[ji].optional);
      if (m < 0 || o < 0)
        return Fail(kOuterJoinForm, "outer join on a table not in the FROM list: " +
                                        (m < 0 ? joins[ji].main : joins[ji].optional));
      if (m == o) return Fail(kOuterJoinForm, "outer join of a table with itself");
      auto p = parentOf.find(o);
      if (p != parentOf.end() && p->second != m)
        return Fail(kOuterJoinForm, "a table may be outer joined to at most one other table");
      if (p == parentOf.end()) order.push_back(o);
      parentOf[o] = m;
      condsOf[o].push_back(ji);
    }
    // Cycles have no root.
    for (int o : order) {
      // Follows parents for at most items.size()+1 steps. A table that still has a parent after
      // that is on a cycle, as when a(+) joins b and b(+) joins a.
      int x = o, steps = 0;
      while (parentOf.count(x) && steps++ <= int(items.size())) x = parentOf[x];
      if (parentOf.count(x)) return Fail(kOuterJoinForm, "outer joins form a cycle");
    }
    std::string fromText;
    std::string chain;
    // Depth first: for each optional item whose parent is m, in order of first appearance, appends
    // " LEFT JOIN item ON cond [AND cond]" and then that item's own children.
    std::function<bool(int)> emitChildren = [&](int m) -> bool {
      for (int o : order) {
        if (parentOf[o] != m) continue;
        chain += " LEFT JOIN ";
        std::string itemText;
        if (!Emit(items[o].b, items[o].e, itemText)) return false;
        chain += Trim(itemText);
        chain += " ON ";
        bool first = true;
        for (size_t ji : condsOf[o]) {
          if (!first) chain += " AND ";
          first = false;
          std::string cond;
          if (!EmitWithout(joins[ji].b, joins[ji].e, joins[ji].plusAt, cond)) return false;
          chain += Trim(cond);
        }
        if (!emitChildren(o)) return false;
      }
      return true;
    };
    bool firstItem = true;
    // Each item without a parent starts a chain, and chains are joined by ", ". "FROM a, b, c
    // WHERE a.x = b.x(+) AND b.y = c.y(+) AND a.z = 1" becomes "FROM a LEFT JOIN b ON a.x = b.x
    // LEFT JOIN c ON b.y = c.y WHERE a.z = 1".
    for (size_t i = 0; i < items.size(); ++i) {
      if (parentOf.count(int(i))) continue;
      std::string itemText;
      if (!Emit(items[i].b, items[i].e, itemText)) return false;
      chain = Trim(itemText);
      if (!emitChildren(int(i))) return false;
      if (!firstItem) fromText += ", ";
      firstItem = false;
      fromText += chain;
    }
    // Writes the select list and the whitespace before FROM. The remaining conjuncts are then
    // re-joined with AND, and the tail after the WHERE clause follows a space.
    if (!Emit(b, from, out)) return false;
    out += "FROM ";
    out += fromText;
    std::string whereText;
    for (const Range& c : rest) {
      std::string part;
      if (!Emit(c.b, c.e, part)) return false;
      if (!whereText.empty()) whereText += " AND ";
      whereText += Trim(part);
    }
    if (!whereText.empty()) out += " WHERE " + whereText;
    if (whereEnd < e) out += " ";
    return Emit(whereEnd, e, out);
  }

  static std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
  }

  // Emits [b, e) without the three tokens "(+)" starting at plusAt.
  bool EmitWithout(size_t b, size_t e, size_t plusAt, std::string& out) {
    if (!Emit(b, plusAt, out)) return false;
    // plusAt is '(', the next significant token is '+', then ')'; after points just past the ')'.
    size_t after = NextSig(NextSig(plusAt + 1) + 1) + 1;
    return Emit(after, e, out);
  }

  std::string PlaceholderFor(const std::string& name) {
    // A repeated name reuses its number: ":a, :b, :a" becomes ?1, ?2, ?1 (or $1, $2, $1).
    size_t idx = 0;
    while (idx < names_.size() && names_[idx] != name) ++idx;
    if (idx == names_.size()) names_.push_back(name);
    return (d_.placeholder == Dialect::Placeholder::Dollar ? "$" : "?") + std::to_string(idx + 1);
  }

  // Emits tokens of [b, e), rewriting each and sub-selects by level.
  bool Emit(size_t b, size_t e, std::string& out) {
    for (size_t i = b; i < e; ++i) {
      const Token& tk = t_[i];
      // A parenthesised sub-select goes through Query, so its own (+) joins are rewritten.
      // Parentheses placed in skip_ by MarkInsertSubSelectParens are left out.
      if (tk.kind == Tk::Punct && tk.text == "(" && IsWord(NextSig(i + 1), "SELECT")) {
        size_t m = Match(i);
        if (m >= e) return Fail(kInvalidSql, "missing right parenthesis");
        if (!skip_.count(i)) out += "(";
        if (!Query(i + 1, m, out)) return false;
        if (!skip_.count(m)) out += ")";
        i = m;
        continue;
      }
      if (skip_.count(i)) continue;
      switch (tk.kind) {
        case Tk::Placeholder:
          out += PlaceholderFor(tk.text.substr(1));
          continue;
        case Tk::Literal:
          out += dateLits_.count(i) ? DateLiteral(tk.text) : tk.text;
          continue;
        case Tk::Word:
          break;
        default:
          out += tk.text;
          continue;
      }
      // Set when the previous significant token in the range is '.', so words qualified by
      // something else are not rewritten.
      bool afterDot = false;
      for (size_t k = i; k > b;) {
        --k;
        if (!Sig(k)) continue;
        afterDot = IsPunct(k, ".");
        break;
      }
      // TO_DATE(text, format)
      if (SameWord(tk.text, "TO_DATE") && !afterDot && IsPunct(NextSig(i + 1), "(")) {
        size_t open = NextSig(i + 1);
        size_t close = Match(open);
        if (close >= e) return Fail(kInvalidSql, "missing right parenthesis");
        size_t arg = NextSig(open + 1);
        // With ISO literals, only TO_DATE(marked literal, format literal) is accepted; it is
        // replaced by the ISO literal, and every other use is an error.
        if (d_.isoDateLiterals) {
          // The stored form is the literal itself.
          size_t comma = NextSig(arg + 1), fmt = NextSig(comma + 1);
          if (dateLits_.count(arg) && IsPunct(comma, ",") && t_[fmt].kind == Tk::Literal &&
              NextSig(fmt + 1) == close) {
            out += DateLiteral(t_[arg].text);
            i = close;
            continue;
          }
          return Fail(kInvalidSql, "TO_DATE takes a date text in the form DD/MM/YYYY HH:MM:SS");
        }
        // Otherwise TO_DATE(x, f) becomes CAST(to_timestamp(x, f) AS timestamp(0)). The arguments
        // are emitted recursively, so placeholders in them are numbered.
        out += "CAST(to_timestamp(";
        if (!Emit(open + 1, close, out)) return false;
        out += ") AS timestamp(0))";
        i = close;
        continue;
      }
      // NAME.NEXTVAL
      if (i + 2 < e && IsPunct(i + 1, ".") && IsWord(i + 2, "NEXTVAL") && !afterDot) {
        out += d_.nextvalPrefix + "'" + tk.text + "')";
        usesSequence_ = true;
        sequences_.push_back(tk.text);
        i += 2;
        continue;
      }
      if (SameWord(tk.text, "SYSDATE") && !afterDot && !IsPunct(i + 1, ".")) {
        out += d_.sysdate;
        usesSysdate_ = true;
        continue;
      }
      if (SameWord(tk.text, "FROM") && d_.dropFromDual) {
        size_t dual = NextSig(i + 1);
        size_t next = NextSig(dual + 1);
        // DUAL is dropped only before the end of the range, ')', WHERE, ORDER, GROUP, UNION or
        // FOR. Trailing spaces are trimmed, so "SELECT 1 FROM DUAL" becomes "SELECT 1".
        if (dual < e && IsWord(dual, "DUAL") &&
            (next >= e || IsPunct(next, ")") || IsWord(next, "WHERE") || IsWord(next, "ORDER") ||
             IsWord(next, "GROUP") || IsWord(next, "UNION") || IsWord(next, "FOR"))) {
          while (!out.empty() && out.back() == ' ') out.pop_back();
          i = dual;
          continue;
        }
      }
      if (SameWord(tk.text, "FOR") && d_.dropForUpdate && IsWord(NextSig(i + 1), "UPDATE")) {
        // Drops the clause only when everything after FOR is words, numbers, commas and dots, as
        // in "FOR UPDATE OF t.a NOWAIT"; returning ends emission of this range.
        bool tail = true;
        for (size_t k = NextSig(i + 1); k < e; k = NextSig(k + 1))
          if (t_[k].kind != Tk::Word && t_[k].kind != Tk::Number && !IsPunct(k, ",") &&
              !IsPunct(k, "."))
            tail = false;
        if (tail) {
          while (!out.empty() && out.back() == ' ') out.pop_back();
          return true;
        }
      }
      out += tk.text;
    }
    return true;
  }

  const Dialect& d_;
  const Schema* schema_;
  std::vector<Token> t_;
  std::set<size_t> dateLits_;                                 // literals that stand as dates
  std::map<std::string, std::string> tableOf_;                // name or alias -> table
  std::vector<std::string> tables_;                           // tables named, upper case
  std::map<std::string, std::vector<Schema::Column>> columns_;  // table -> columns
  // Token indices that Emit omits; set by MarkInsertSubSelectParens.
  std::set<size_t> skip_;
  std::vector<std::string> names_;
  bool usesSequence_ = false;
  std::vector<std::string> sequences_;
  bool usesSysdate_ = false;
  // Zero means no error so far.
  int error_ = 0;
  std::string errorText_;
};

}  // namespace

Translation TranslateSql(const std::string& oracleSql, const Dialect& dialect,
                         const Schema* schema) {
  // schema may be null. Then no table has known columns, so the only literals marked as dates are
  // first arguments of TO_DATE.
  return Translator(oracleSql, dialect, schema).Run();
}

}  // namespace oci
