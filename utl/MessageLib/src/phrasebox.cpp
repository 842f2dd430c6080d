/*
 * Exports C entry points over a single MessageLib built when the library loads, which finds its
 * ini file as it is constructed. Text results are copied into static buffers, cut to size, so a
 * returned pointer holds its text until the next call to the same function. A writer sets a file
 * name and a version, opens in mode 1, writes and closes; a reader sets a language or a file name,
 * opens in mode 0 and fetches. Most failed checks are only reported, and the call goes on.
 */
#include "phrasebox.h"

#include "MessageLib.h"
#include "msgcheck.h"

#include <cstring>

#define PHRASEBOX_EXPORT __attribute__((visibility("default")))

namespace {
// The library's message-file object: built when the library is loaded.
MessageLib phrasebin;

// Its size matches MSGRETURNBUFLEN, the limit on a record's length, so any text read from a file
// fits.
char MessageReturnBuf[MSGRETURNBUFLEN];
char FileNameReturnBuf[1024];
char FontNameReturnBuf[128];

// Copies text into buf, cut to the buffer.
template <size_t N>
const char* copyOut(char (&buf)[N], const HCOREString& text) {
  // For the 128-byte font buffer, a 200-byte name keeps 127 bytes and the terminator goes at index
  // 127.
  size_t n = text.Length() < N ? text.Length() : N - 1;
  std::memcpy(buf, text.Data(), n);
  buf[n] = '\0';
  return buf;
}
}  // namespace

extern "C" {

// Close also forgets the file name and the language, so opening again needs a new name or
// language.
PHRASEBOX_EXPORT int MSGCloseFile(void) {
  MSGCHECK(phrasebin.IsOpen() == true);
  int result = phrasebin.Close();
  MSGCHECK(phrasebin.IsOpen() == false);
  return result;
}

// A missing number yields the empty text.
PHRASEBOX_EXPORT const char* MSGFetchMessage(int number) {
  MSGCHECK(phrasebin.IsWriting() == false);
  HCOREString MsgString = phrasebin.FetchMessage(number);
  MSGCHECK(MsgString.Length() < MSGRETURNBUFLEN);
  return copyOut(MessageReturnBuf, MsgString);
}

PHRASEBOX_EXPORT int MSGGetDllVersion(void) { return 1; }

PHRASEBOX_EXPORT const char* MSGGetFileName(void) {
  HCOREString FileName = phrasebin.GetFileName();
  MSGCHECK(FileName.Length() < sizeof(FileNameReturnBuf));
  return copyOut(FileNameReturnBuf, FileName);
}

PHRASEBOX_EXPORT int MSGGetFileVersion(void) {
  MSGCHECK(phrasebin.IsOpen() == true);
  return phrasebin.GetFileVersion();
}

PHRASEBOX_EXPORT const char* MSGGetLanguageFont(const char* languageCode) {
  // A null code becomes empty, which makes GetLanguageFont use the current language.
  HCOREString FontName = phrasebin.GetLanguageFont(languageCode ? languageCode : "");
  MSGCHECK(FontName.Length() < sizeof(FontNameReturnBuf));
  return copyOut(FontNameReturnBuf, FontName);
}

PHRASEBOX_EXPORT int MSGIsOpen(void) { return phrasebin.IsOpen(); }

PHRASEBOX_EXPORT int MSGOpenFile(int mode) {
  if (!MSGCHECK(phrasebin.IsOpen() == false)) return 0;
  // Only reported here; Open itself refuses an empty name.
  MSGCHECK(phrasebin.GetFileName() != "");
  return phrasebin.Open(mode);
}

PHRASEBOX_EXPORT int MSGSetFileName(const char* prmPhraseboxName) {
  if (!MSGCHECK(prmPhraseboxName!= NULL)) return 0;
  if (!MSGCHECK(phrasebin.IsOpen() == false)) return 0;
  // A name can be set once only, until Close clears it.
  if (!MSGCHECK(phrasebin.GetFileName() == "")) return 0;
  phrasebin.SetFileName(prmPhraseboxName);
  return 1;
}

// The version is used only when creating in mode 1; it can be set once until Close resets it, and
// the version in effect is returned.
PHRASEBOX_EXPORT int MSGSetFileVersion(int version) {
  MSGCHECK(phrasebin.IsOpen() == false);
  return phrasebin.SetVersionToCreate(version);
}

// A null code becomes empty, which SetLanguage refuses.
PHRASEBOX_EXPORT int MSGSetLanguage(const char* languageCode) {
  return phrasebin.SetLanguage(languageCode ? languageCode : "");
}

PHRASEBOX_EXPORT int MSGValidateLanguageCode(const char* prmLanguageCode) {
  if (!MSGCHECK(prmLanguageCode!= NULL)) return 0;
  return phrasebin.ValidateLanguageCode(prmLanguageCode);
}

// WriteMessage refuses texts of MSGRETURNBUFLEN bytes or more.
PHRASEBOX_EXPORT int MSGWriteMessage(int number, const char* text) {
  if (!MSGCHECK(phrasebin.IsOpen() == true) || !MSGCHECK(phrasebin.IsWriting() == true)) return 0;
  if (!MSGCHECK(text != NULL)) return 0;
  return phrasebin.WriteMessage(number, text);
}

}  // extern "C"
