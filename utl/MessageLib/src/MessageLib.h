// MessageLib: texts by number from binary message files, one per language,
// named in the ini file "phrasebin.ini" (or the file MSGLIBINI names).
//
// Message file: a 4-byte version (little-endian), then records back to back:
// number (4 bytes, big-endian), text length L (4 bytes, big-endian,
// L < MSGRETURNBUFLEN), L bytes of text without terminator.
//
// A relative message-file path in the ini file is taken relative to the
// folder of the ini file.
#pragma once

#include "hcoreini.h"
#include "hcorestr.h"

#include <cstdint>
#include <fstream>
#include <map>
#include <string>

#define MSGRETURNBUFLEN 1024
#define INVALIDFILEVERSION (-1)

struct MessageRecord {
  int32_t MsgId = 0;
  int64_t offset = 0;
  HCOREString text;
};

class MessageLib {
 public:
  using Index = std::map<int32_t, int64_t>;

  // Finds the ini file; reports a missing one in the fatal-error box.
  MessageLib();
  // A quiet library shows no box of its own: its failures are kept (the
  // last one in LastFailure) for its user to tell in its own words.
  struct Quiet {};
  explicit MessageLib(Quiet);
  ~MessageLib();
  MessageLib(const MessageLib&) = delete;
  MessageLib& operator=(const MessageLib&) = delete;

  // Switches to the language's message file; 1 on success. The language
  // code changes only when the new file opened.
  int SetLanguage(const HCOREString& code);
  HCOREString GetLanguageCode() const { return LanguageCode; }
  void SetLanguageCode(const HCOREString& code) { LanguageCode = code; }
  void SetFileName(const HCOREString& path);
  HCOREString GetFileName() const { return PhraseboxName; }

  // Mode 0 read, 1 create, 2 append; 1 when open.
  int Open(int mode);
  int IsOpen() const { return MessageStream.is_open() ? 1 : 0; }
  int IsWriting() const { return Writing; }
  // Closes the file and forgets its name and the language code; 1 when
  // closed and, after writing, everything reached the file.
  int Close();
  int GetFileVersion();
  int SetVersionToCreate(int version);
  // Indexes the records; a file cut short or holding a record whose length
  // cannot be read back marks the file damaged, and the index holds the
  // records before the damage.
  int BuildIndex(Index& index);
  // Whether the file open for reading was found damaged when it was opened
  // (one box named it then; texts it lacks are then no further error).
  int IsDamaged() const { return Damaged; }
  // What was found wrong with a damaged file ("it is cut short").
  HCOREString GetDamageText() const { return DamageText; }
  // Whether the file open for reading holds a record of the number.
  int HasMessage(int32_t number) const {
    return IndexP != nullptr && IndexP->count(number) != 0 ? 1 : 0;
  }
  // The last failure of a quiet library (the empty text when none); cleared
  // by ForgetFailure.
  HCOREString LastFailure() const { return Failure; }
  void ForgetFailure() { Failure = HCOREString(); }
  HCOREString FetchMessage(int32_t number);
  int WriteMessage(int32_t number, const HCOREString& text);

  HCOREString LanguageFileName(const HCOREString& code);
  int ValidateLanguageCode(const HCOREString& code);
  HCOREString GetLanguageFont(const HCOREString& code = HCOREString());

  static MessageLib* GetDefault();
  static int HasDefault();
  static int SetDefaultLanguage(const HCOREString& code);

  // "<text>: stop program execution?" in a Yes/No box; Yes aborts.
  static void FatalError(const HCOREString& text);

 private:
  void FindIniFile();
  // The fatal-error box, or for a quiet library the kept failure.
  void Fail(const HCOREString& text);

  HCOREString PhraseboxName;
  HCOREString LanguageCode;
  Index* IndexP = nullptr;
  // The file's records (all after its version) as read when it was opened
  // for reading: the index's offsets, less 4, point into them.
  std::string Records;
  std::fstream MessageStream;
  int PhraseboxToCreateVersion = INVALIDFILEVERSION;
  int Writing = 0;
  int Damaged = 0;
  HCOREString DamageText;
  bool QuietLibrary = false;
  HCOREString Failure;
  HCOREIniFile* IniP = nullptr;
  HCOREString IniFolder;  // absolute folder of the ini file
};

extern MessageLib* gblMsgLibDefaultInstanceP;
