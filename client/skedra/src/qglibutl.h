// The viewer's texts and languages: the text fetchers over the two message
// libraries (interface texts and menu texts), the interface and data
// languages, the run-time locale, the font family of a language, the names
// of the duration units, character stepping, the help calls, path splitting,
// the names of the chart-type codes, the description call-back of the
// companion library's file dialog, and a file's fault in words.
//
// Everything here is process-wide and used from the event thread only.
//
// Texts are UTF-8 throughout. Each of the 11 languages the viewer names has
// a POSIX locale, a font family, a Windows language identifier and a
// multibyte flag (QGSFindLanguage). QGSSetLocale sets every locale category
// to the language's locale (C.UTF-8 when that locale is not installed) and
// then LC_NUMERIC back to "C": numbers in files and SQL texts are always
// written and read with a decimal point.
#pragma once

#include <string>

#include <cstddef>
#include <cstdint>

namespace fileopen {
struct Fault;
}

// Size of each part QGSSplitPath fills in the callers' buffers.
constexpr int QGS_MAX_PATH = 1024;

// Sizes of the language fields, terminator included: longer codes are
// refused as unknown, longer font names cut.
constexpr size_t QGS_INTERFACE_LANGUAGE_SIZE = 16;
constexpr size_t QGS_DATA_LANGUAGE_SIZE = 8;
constexpr size_t QGS_LANGUAGE_FONT_SIZE = 128;

// Oldest message-file version the viewer reads.
constexpr int QGS_MIN_MESSAGE_FILE_VERSION = 16;

// Font family of a language whose ini file names none and that is not in
// the language table.
constexpr const char* QGS_DEFAULT_FONT = "DejaVu Sans";

// ---------------------------------------------------------------------------
// Fetchers
// ---------------------------------------------------------------------------

// Each returns its own buffer, valid until the same fetcher runs again; the
// six do not disturb one another. An empty text raises an error box (title
// "Error", text "NULL MESSAGE", "NULL STRING", ... by fetcher) and gives the
// empty text (mnemonic 0).
const char* QGSGetMessage(long prmMessage);       // interface text as stored
const char* QGSGetMenuMessage(long prmMessage);   // menu text as stored
const char* QGSGetString(long prmMessage);        // interface text, first "&" removed
// An interface text used as a format of the library's formatter (hvsnfmt):
// its directives must read the arguments the caller passes, given as a list
// in the form hvfmtargs gives, such as "s,d,ld" (a "*" width or precision
// is a "d" of its own). A text that does not match is replaced by the
// English one, else by the caller's built-in format, so a translated text
// can never read an argument that was not passed; so is a text that writes
// a field wider than the formatter prints (hvfmtwide). The result stays
// valid until the next call.
const char* QGSGetFormat(long prmMessage, const char* prmConversionsP, const char* prmBuiltInP);
// The arguments the library's formatter reads for a format, as hvfmtargs
// lists them; "?" for a directive it refuses.
std::string QGSFormatConversions(const char* prmFormatP);
// Why a file was not opened (the fault of fileopen's opens), as every box
// says it, in the interface language: what stands at the path ("it is a
// named pipe"), the system's limit the path goes beyond, or the system's own
// reason as the system gives it.
std::string QGSFaultText(const fileopen::Fault& prmFault);
// A name (a file, a folder) and what a box says of it, joined the way the
// interface language writes it: "plan.V01: it is a folder", in French
// "plan.V01 : c'est un dossier". Every such line a person reads is made
// here.
std::string QGSNamedReason(const std::string& prmName, const std::string& prmReason);
const char* QGSGetMenuString(long prmMessage);    // menu text, first "&" removed
// The character after the first "&" of the text; 0 when there is none or
// the "&" ends the text.
char QGSGetMnemonic(long prmMessage);
char QGSGetMenuMnemonic(long prmMessage);

// ---------------------------------------------------------------------------
// Languages and locale
// ---------------------------------------------------------------------------

struct QGSLanguageInfo {
  const char* code;      // "ENU", "FRA", ...
  const char* locale;    // POSIX locale name
  const char* font;      // font family
  int32_t languageId;    // Windows language identifier, as hvlngid gives it
  int multiByte;         // 1 for the languages written with more than one byte a character
};

// The table entry of a language code (case ignored), or nullptr.
const QGSLanguageInfo* QGSFindLanguage(const char* prmCodeP);

// Switches the interface language: 0 when the code is already the interface
// language (case ignored), else 1. A code without a message file gives
// "ENU". A message file that cannot be opened keeps the language in force
// (0), or "ENU" when there is none yet, and says so in an error box; when
// no language at all can be opened the process ends through the error hook.
// Tells the companion library (SetLanguage, then SetZelvoLanguage), switches
// the menu texts (kept in "ENU" when the system and the language disagree on
// being multibyte) and installs the duration unit names anew.
int QGSSetLanguage(const char* prmCodeP);
// The interface language in force ("" before the first QGSSetLanguage).
const char* QGSGetInterfaceLanguage();
// Sets the data language; the empty text (or a code longer than 7
// characters) clears it, which means the interface language.
void QGSSetDataLanguage(const char* prmCodeP);
const char* QGSGetDataLanguage();
// 1 when the ini file names an existing message file for the code.
int QGSIsLanguageAvailable(const char* prmCodeP);
// 1 when the code's message file has version 16 or later; 0 for an unknown
// code (no box) and for an older or unreadable file (error box "Bad version
// of : phrasebin.<code>").
int QGSCheckLanguageFileVersion(const char* prmCodeP);
// Selects the font family of the interface language (0) or of the data
// language (1; the interface language when no data language is set). Each
// language's family is looked up once: the ini file's "Language Fonts",
// else the language table, else QGS_DEFAULT_FONT, never with a box.
void QGSSelectLanguageFont(int prmWhich);
const char* QGSGetLanguageFont();
// The run-time locale and the locale identifier of a language.
void QGSSetLocale(const char* prmCodeP);
int32_t QGSGetLocaleId();
void QGSUseDataLocale();       // the data language's, else the interface language's
void QGSUseInterfaceLocale();  // the interface language's
// 1 when the language (the system's when nullptr) is multibyte; an unknown
// code is not.
int QGSIsMultiByteCodePage(const char* prmCodeP = nullptr);
int QGSIsMultiByteLanguage();  // of the interface language
// The next character of a UTF-8 text (the position itself at the terminator).
const char* QGSCharNext(const char* prmPositionP);
// Abbreviated name of month 1..12 in the locale in force, cut to the buffer;
// another month fails a contract check and gives "".
void QGSGetMonthAbbreviation(int prmMonth, char* prmBufferP, size_t prmSize);
// The system's language code, from the environment's locale (LC_ALL, then
// LC_CTYPE, then LANG): the table's code of that locale or of its language,
// "ENU" for any other; at most 9 characters, cut to the buffer.
void QGSGetSystemLanguage(char* prmBufferP, size_t prmSize);

// Forgets every language: closes both message libraries (the next use reads
// the ini file anew), clears both languages, the font cache and the locale
// identifier. Tests use it to start again with another ini file.
void QGSResetLanguages();

// ---------------------------------------------------------------------------
// Help
// ---------------------------------------------------------------------------

// Commands given to the help viewer (the values WinHelp had).
enum { QGS_HELP_CONTEXT = 1, QGS_HELP_QUIT = 2, QGS_HELP_TAB = 15 };

// The help viewer: opens the help file at a context (QGS_HELP_CONTEXT), at
// its index (QGS_HELP_TAB, data -2), or closes (QGS_HELP_QUIT, no file). The
// default hands the file to the desktop's opener (xdg-open) and closes
// nothing.
using QGSHelpViewer = void (*)(const char* file, unsigned command, long data);
// Installs a viewer (nullptr restores the default); returns the previous one.
QGSHelpViewer QGSSetHelpViewer(QGSHelpViewer prmViewer);

// Show the help file at a context or at its index; when no such file is
// installed, an information box says so.
void QGSShowHelpTopic(const char* prmFileP, long prmContext);
void QGSShowHelpIndex(const char* prmFileP);
void QGSCloseHelp();

// ---------------------------------------------------------------------------
// Paths, chart types, file descriptions
// ---------------------------------------------------------------------------

// Splits a path into drive (always empty: Linux has none), directory (with
// its last "/" or "\\"), file name and extension (with its dot). Each part
// is cut to its buffer's size at a whole character; a null buffer is skipped.
void QGSSplitPath(const char* prmPathP, char* prmDriveP, size_t prmDriveSize, char* prmDirP,
                  size_t prmDirSize, char* prmNameP, size_t prmNameSize, char* prmExtP,
                  size_t prmExtSize);

// Each out name receives a new copy (free with hvmemfre) of the menu text
// naming its code, or nullptr when the code has no name.
void QGSGetChartTypeNames(int prmObjectKind, char** prmObjectNameP, int prmLineKind,
                          char** prmLineNameP, int prmScheduleKind, char** prmScheduleNameP);

// The companion library's file dialog describes a chart file: description
// holds its "object-kind line-kind schedule-kind" numbers (or is null).
// Writes "object / line (schedule)" when the three codes have names, else
// the default text (or ""), at most prmOutSize bytes with the terminator.
void QGSFileDescriptionCallBack(const char* prmDescriptionP, const char* prmDefaultP,
                                char* prmOutP, size_t prmOutSize);
