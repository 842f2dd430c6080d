/*
 * The companion forms library: the contract between the viewer and any
 * library that supplies its dialogs.
 *
 * The viewer loads the library at run time ("libskedra.so" beside the
 * program) and looks each entry point up by its name on every call. A library
 * serves the viewer when it exports these 37 plain C functions with these
 * argument orders, buffer sizes and result meanings. An entry point the
 * library does not export counts, for the viewer, as one that returned 0 and
 * left every buffer and in/out value as it was; only HMessageBox and
 * GanttAccess are required (without them the library counts as not loaded).
 *
 * Texts are NUL-terminated UTF-8. A buffer the library fills has the size
 * given beside it (the SKEDRA_*_SIZE constants, terminator included); the
 * library writes no more than that and always terminates what it writes.
 *
 * Handles of the library's own objects (progress bars, selection lists,
 * forms) and the data handed back to call-backs are pointer-sized; native
 * window handles are uintptr_t (0 when there is none).
 *
 * The viewer makes every call on its one event thread. Call-backs arrive on
 * the same thread, either during a call (find, settings, file description)
 * or later from the library's own event handling (language, screen).
 */
#ifndef SKEDRA_COMPANION_H
#define SKEDRA_COMPANION_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Exported by the library; everything else in it stays hidden. */
#define SKEDRA_COMPANION_API __attribute__((visibility("default")))

/* Buffer sizes, terminator included. */
#define SKEDRA_DB_LANGUAGE_SIZE 27   /* GetDBLanguage */
#define SKEDRA_LOGIN_WORD_SIZE 128   /* each of the four words of GetZelvoInfo */
#define SKEDRA_PATH_SIZE 1024        /* AskFile; AskSave's path and description */
#define SKEDRA_LANGUAGE_SIZE 256     /* GetZelvoLanguage; each list of GetLanguageList */

/* Message box styles and answers (the Win32 values). */
#define SKEDRA_MB_OK 0x0u
#define SKEDRA_MB_OKCANCEL 0x1u
#define SKEDRA_MB_YESNO 0x4u
#define SKEDRA_MB_ICONERROR 0x10u
#define SKEDRA_MB_ICONQUESTION 0x20u
#define SKEDRA_MB_ICONWARNING 0x30u
#define SKEDRA_MB_ICONINFORMATION 0x40u
#define SKEDRA_MB_TASKMODAL 0x2000u
#define SKEDRA_IDOK 1
#define SKEDRA_IDCANCEL 2
#define SKEDRA_IDYES 6
#define SKEDRA_IDNO 7

/* ---- Call-backs into the viewer ---------------------------------------- */

/* The suite's interface language has changed; the viewer asks which one
 * through GetZelvoLanguage. */
typedef void (*SkedraLanguageCallBack)(void* application);

/* A suite screen has produced a chart: open it. */
typedef void (*SkedraScreenCallBack)(const char* file, void* application);

/* One search of the find dialog: direction -1 backwards, +1 forwards;
 * ignoreCase 1 ignores case. Returns non-zero when a block was found (and
 * made current), 0 when none was: a found/not-found answer, never a block's
 * index (0 would be a block). */
typedef int (*SkedraFindCallBack)(const char* text, int direction, int ignoreCase,
                                  void* controller);

/* Describes a chart file for the file dialog. description is the chart's
 * "object-kind line-kind schedule-kind" numbers (or NULL), defaultText what
 * to show when they name no chart type (or NULL). Writes at most outSize
 * bytes, terminator included, to out. */
typedef void (*SkedraDescriptionCallBack)(const char* description, const char* defaultText,
                                          char* out, size_t outSize);

/* The values of a settings dialog, sent on each Apply. */
typedef void (*SkedraSettingsCallBack)(int value1, int value2, int value3, void* controller);

/* ---- The 37 entry points ----------------------------------------------- */

/* 1. Called once, right after loading: the parent of the library's dialogs. */
SKEDRA_COMPANION_API void SetApplicationHandle(uintptr_t taskWindow);

/* 2. The user's access level: 0 no access, 1 read, 2 may also move blocks. */
SKEDRA_COMPANION_API int GanttAccess(const char* user, const char* login);

/* 3. Keep the call-back; call it with application when the suite's language changes. */
SKEDRA_COMPANION_API void SetLanguageCallBack(SkedraLanguageCallBack callBack, void* application);

/* 4. The user's data language code into code (SKEDRA_DB_LANGUAGE_SIZE), "" when none. */
SKEDRA_COMPANION_API void GetDBLanguage(const char* user, char* code);

/* 5. Ask for the login; the four buffers (SKEDRA_LOGIN_WORD_SIZE each) come in
 * with what is known and go out with the answer. 0: cancelled. */
SKEDRA_COMPANION_API int GetZelvoInfo(char* dataSource, char* user, char* password, char* login);

/* 6. A suite screen that produces a chart and names it through callBack. */
SKEDRA_COMPANION_API void ShowScreen(const char* dataSource, const char* user, const char* password,
                                     const char* chartDirectory, SkedraScreenCallBack callBack,
                                     void* application);

/* 7. The modal find dialog; each search calls callBack. */
SKEDRA_COMPANION_API void ShowFinder(SkedraFindCallBack callBack, void* controller);

/* 8. The about box. */
SKEDRA_COMPANION_API void ShowAboutBox(void);

/* 9. Open-file dialog. path (SKEDRA_PATH_SIZE) comes in empty; non-zero when a
 * file was chosen, its full path then in path. describe describes chart files. */
SKEDRA_COMPANION_API int AskFile(char* path, const char* title, SkedraDescriptionCallBack describe);

/* 10. Save-as dialog. path and description (SKEDRA_PATH_SIZE each) hold the
 * proposal; non-zero when confirmed, both then hold the chosen values. It
 * does not ask whether an existing file is replaced: the caller asks. */
SKEDRA_COMPANION_API int AskSave(char* path, char* description, const char* caption);

/* 11. Compare settings (in/out); non-zero when confirmed. Apply calls
 * callBack(dateMode, kind, options, controller). */
SKEDRA_COMPANION_API int ShowCompSettings(int* dateMode, int* kind, int* options,
                                          SkedraSettingsCallBack callBack, void* controller);

/* 12. Constraint settings (in/out); availableBits enable the choices. Apply
 * calls callBack(types, kind, options, controller). Non-zero when confirmed. */
SKEDRA_COMPANION_API int ShowSchSettings(int* types, int* availableBits, int* kind, int* options,
                                         SkedraSettingsCallBack callBack, void* controller);

/* 13. Not called by the viewer. */
SKEDRA_COMPANION_API int ShowReSynchronizeSettings(int value);

/* 14. Modal message box with Win32 style bits; returns the button (1 OK,
 * 2 Cancel, 6 Yes, 7 No). owner is 0. */
SKEDRA_COMPANION_API int HMessageBox(uintptr_t owner, const char* text, const char* caption,
                                     unsigned style);

/* 15-17. Sequence settings form. SSShow's options come in as 1, 1, 0; non-zero when confirmed. */
SKEDRA_COMPANION_API intptr_t SSCreate(void);
SKEDRA_COMPANION_API int SSAddResource(intptr_t form, int value1, int value2); /* not called */
SKEDRA_COMPANION_API int SSShow(intptr_t form, int* option1, int* option2, int* option3);

/* 18-23. Progress bar. mode: 0 while a chart loads (with Cancel), 5 during analysis. */
SKEDRA_COMPANION_API intptr_t PBShow(const char* title, int mode);
SKEDRA_COMPANION_API void PBHide(intptr_t bar);
SKEDRA_COMPANION_API void PBSetProgression(intptr_t bar, int percent);
SKEDRA_COMPANION_API void PBSetText(intptr_t bar, const char* text);
SKEDRA_COMPANION_API int PBEnableCancel(intptr_t bar, int enable); /* not called */
/* Non-zero once Cancel was pressed; handles pending events. */
SKEDRA_COMPANION_API int PBIsCancelled(intptr_t bar);

/* 24. Connect to the suite's automation server. */
SKEDRA_COMPANION_API void ConnectToOLEServer(void);

/* 25-29. The suite's form of an order, a step, or a historical, scheduled or
 * leveled work team; the form's handle is kept in *form (0 when none). */
SKEDRA_COMPANION_API void GetMOInfo(int id, intptr_t* form);
SKEDRA_COMPANION_API void GetMOStepInfo(int id, intptr_t* form);
SKEDRA_COMPANION_API void GetHSTWorkTeamInfo(int id, intptr_t* form);
SKEDRA_COMPANION_API void GetSCHWorkTeamInfo(int id, intptr_t* form);
SKEDRA_COMPANION_API void GetLVLWorkTeamInfo(int id, intptr_t* form);

/* 30. Not called by the viewer. */
SKEDRA_COMPANION_API int CloseForm(intptr_t form);

/* 31. The suite's current language code into code (SKEDRA_LANGUAGE_SIZE), "" when none. */
SKEDRA_COMPANION_API void GetZelvoLanguage(char* code);

/* 32. The new interface language, told after SetLanguage. */
SKEDRA_COMPANION_API int SetZelvoLanguage(const char* code);

/* 33. The installed languages: two lists in step (SKEDRA_LANGUAGE_SIZE each),
 * every entry ended by CR LF; the n-th name belongs to the n-th code. A list
 * that would not fit is cut after a whole entry, in both lists alike. */
SKEDRA_COMPANION_API void GetLanguageList(char* names, char* codes);

/* 34. The new interface language, told before SetZelvoLanguage. */
SKEDRA_COMPANION_API int SetLanguage(const char* code);

/* 35-37. Selection list. SELShow writes the chosen entry's value to
 * *selection and returns non-zero; on cancel it returns 0 and leaves it. */
SKEDRA_COMPANION_API intptr_t SELCreate(const char* title, const char* caption);
SKEDRA_COMPANION_API int SELAddString(intptr_t list, const char* text, int value);
SKEDRA_COMPANION_API int SELShow(intptr_t list, int* selection);

#ifdef __cplusplus
}
#endif

#endif /* SKEDRA_COMPANION_H */
