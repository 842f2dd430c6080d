// Database errors, the library's own messages, the SQL trace file and the
// debugger output of the database library.
#pragma once

#include <cstdarg>
#include <string>

class SQLStatement;

// Numbers of the library's messages.
enum : long {
  SQL_MSG_CONNECTED = 226001,
  SQL_MSG_CONNECTING = 226002,  // the connect string, then the user name
  SQL_MSG_LOGON_FAILED = 226003,
  SQL_MSG_LOGON_EXCEPTION = 226007,
  SQL_MSG_FETCH_CHUNK = 226008,
  SQL_MSG_LOGOFF_EXCEPTION = 226009,
  SQL_MSG_ERROR_CAPTION = 226010,
};

// Where the library's messages come from: by default the message-file
// library's default instance (MessageLib); tests install their own texts.
class SQLMessageSource {
 public:
  virtual ~SQLMessageSource() = default;
  // Starts the default message library for the language when there is
  // none yet; false when it cannot be started.
  virtual bool StartDefault(const char* language) = 0;
  // The text of a message of the default library: false when there is no
  // default library; true with an empty text when the message is missing.
  virtual bool Fetch(long number, std::string* text) = 0;
};

// Installs the source (nullptr: the message-file library); returns the
// previous one.
SQLMessageSource* SetSQLMessageSource(SQLMessageSource* source);

// One message text, fetched by number and formatted.
class MessageText {
 public:
  MessageText();
  MessageText(const MessageText&) = delete;
  MessageText& operator=(const MessageText&) = delete;
  virtual ~MessageText();

  // Fetches the message and formats it with the arguments. A text whose
  // conversions are not exactly those the message takes is shown as it
  // stands, never used as a format. One point at the end is removed.
  const char* Format(long prmNumber, ...);
  const char* Format(long prmNumber, va_list prmArgs);
  void SetText(const char* prmTextP);
  virtual const char* GetText() const;
  long GetId() const;

 private:
  char* text;
  long number;
};

// The formatted text of a library message; starts the default message
// library in English first when there is none.
std::string GetSQLMessage(long prmNumber, ...);

class SQLException {
 public:
  // message: the error text (none: empty); statement: the failing
  // statement (none: the statement text is prmStatementTextP).
  SQLException(const char* prmMessageP, SQLStatement* prmStatementP, int prmVendorCode,
               const char* prmStatementTextP = "");
  SQLException(const SQLException& prmObj);
  SQLException& operator=(const SQLException&) = delete;
  virtual ~SQLException();

  // The message, then "\nSQLStatement: " and the statement text with a
  // blank after each comma when there is a statement text.
  std::string GetFullText() const;
  // The full text, valid while this exception lives.
  virtual const char* GetText() const;
  // Shows the exception with OK and Cancel: OK returns, Cancel ends the
  // process through the error hook.
  void Display() const;

  int GetVendorCode() const { return vendorErrorCode; }
  const std::string& GetMessage() const { return message; }
  const std::string& GetStatementText() const { return statementText; }

  // How an exception reads the failing statement's text: textOnly 1 gives
  // the SQL text, 0 the detailed description. The statement classes
  // install it.
  using StatementDumper = void (*)(SQLStatement* statement, std::string& out, int textOnly);
  static StatementDumper SetStatementDumper(StatementDumper dumper);

  // Asked by Display before Cancel ends the program: answers false when the
  // program must go on instead (the program would lose work, and the user
  // said so when asked). None installed: Cancel ends the program.
  using EndGuard = bool (*)();
  static EndGuard SetEndGuard(EndGuard guard);

 private:
  int vendorErrorCode;
  std::string message;
  std::string statementText;
  mutable std::string fullText;
};

// 1 when the SQL trace file "SqlLayerDBG.txt" is open: it is opened, in the
// trace folder (the current directory until one is set), the first time
// this is asked while SQLLIBDBG is set.
int SQLTraceOn();
// The folder the trace file is opened in: the program's log folder, never
// the folder of the files the program works on.
void SQLSetTraceFolder(const char* prmFolderP);
// Writes one trace line (local date and time, a blank, label, text).
void SQLTrace(const char* prmLabelP, const char* prmTextP);
// Writes a text to the debugger output, in pieces of at most 255 characters.
void SQLDebugOutput(const char* prmTextP);
// Where the debugger output goes (nullptr: standard error); returns the
// previous receiver.
using SQLDebugReceiver = void (*)(const char* piece);
SQLDebugReceiver SetSQLDebugReceiver(SQLDebugReceiver receiver);
