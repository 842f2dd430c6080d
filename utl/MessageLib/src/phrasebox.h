// phrasebox: the message-file library for programs of the suite, through
// plain C functions over one process-wide message-file object. Returned
// texts live in buffers of the library, valid until the next call of the
// same function.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

int MSGCloseFile(void);
const char* MSGFetchMessage(int number);
int MSGGetDllVersion(void);
const char* MSGGetFileName(void);
int MSGGetFileVersion(void);
const char* MSGGetLanguageFont(const char* languageCode);
int MSGIsOpen(void);
int MSGOpenFile(int mode);
int MSGSetFileName(const char* prmPhraseboxName);
int MSGSetFileVersion(int version);
int MSGSetLanguage(const char* languageCode);
int MSGValidateLanguageCode(const char* prmLanguageCode);
int MSGWriteMessage(int number, const char* text);

#ifdef __cplusplus
}
#endif
