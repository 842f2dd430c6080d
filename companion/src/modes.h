// The two modes of the companion library. Each implements the 37 entry
// points under its own namespace; entry.cpp exports the plain C names and
// hands every call to the mode chosen when the viewer handed over its window:
// the scripted mode when SKEDRA_COMPANION_SCRIPT names a script, the dialogs
// a person uses otherwise.
#pragma once

#include "skedra_companion.h"

// Lists every entry-point declaration once, so that both namespaces below declare the same 37
// signatures. SKEDRA_DISPATCH in entry.cpp passes one argument list to both scripted::name and
// dialogs::name, so a declaration here must compile for both modes. A new entry point needs a line
// here and an exported forwarding function in entry.cpp. The parameter types such as
// SkedraLanguageCallBack come from skedra_companion.h. The macro is undefined at the end of this
// header, so it does not reach the files that include it.
#define SKEDRA_MODE_ENTRY_POINTS                                                                  \
  void SetApplicationHandle(uintptr_t taskWindow);                                                \
  int GanttAccess(const char* user, const char* login);                                           \
  void SetLanguageCallBack(SkedraLanguageCallBack callBack, void* application);                   \
  void GetDBLanguage(const char* user, char* code);                                               \
  int GetZelvoInfo(char* dataSource, char* user, char* password, char* login);                    \
  void ShowScreen(const char* dataSource, const char* user, const char* password,                 \
                  const char* chartDirectory, SkedraScreenCallBack callBack, void* application);  \
  void ShowFinder(SkedraFindCallBack callBack, void* controller);                                 \
  void ShowAboutBox(void);                                                                        \
  int AskFile(char* path, const char* title, SkedraDescriptionCallBack describe);                 \
  int AskSave(char* path, char* description, const char* caption);                                \
  int ShowCompSettings(int* dateMode, int* kind, int* options, SkedraSettingsCallBack callBack,   \
                       void* controller);                                                         \
  int ShowSchSettings(int* types, int* availableBits, int* kind, int* options,                    \
                      SkedraSettingsCallBack callBack, void* controller);                         \
  int ShowReSynchronizeSettings(int value);                                                       \
  int HMessageBox(uintptr_t owner, const char* text, const char* caption, unsigned style);        \
  intptr_t SSCreate(void);                                                                        \
  int SSAddResource(intptr_t form, int value1, int value2);                                       \
  int SSShow(intptr_t form, int* option1, int* option2, int* option3);                            \
  intptr_t PBShow(const char* title, int mode);                                                   \
  void PBHide(intptr_t bar);                                                                      \
  void PBSetProgression(intptr_t bar, int percent);                                               \
  void PBSetText(intptr_t bar, const char* text);                                                 \
  int PBEnableCancel(intptr_t bar, int enable);                                                   \
  int PBIsCancelled(intptr_t bar);                                                                \
  void ConnectToOLEServer(void);                                                                  \
  void GetMOInfo(int id, intptr_t* form);                                                         \
  void GetMOStepInfo(int id, intptr_t* form);                                                     \
  void GetHSTWorkTeamInfo(int id, intptr_t* form);                                                \
  void GetSCHWorkTeamInfo(int id, intptr_t* form);                                                \
  void GetLVLWorkTeamInfo(int id, intptr_t* form);                                                \
  int CloseForm(intptr_t form);                                                                   \
  void GetZelvoLanguage(char* code);                                                              \
  int SetZelvoLanguage(const char* code);                                                         \
  void GetLanguageList(char* names, char* codes);                                                 \
  int SetLanguage(const char* code);                                                              \
  intptr_t SELCreate(const char* title, const char* caption);                                     \
  int SELAddString(intptr_t list, const char* text, int value);                                   \
  int SELShow(intptr_t list, int* selection);

namespace scripted {
// Gives the scripted mode all 37 entry points. HandOverWindow is called only for a late window.
// For example, after SetApplicationHandle(0) then SetApplicationHandle(w) with w nonzero, the
// first call runs scripted::SetApplicationHandle(0) and leaves the stored window at 0. The second
// call then goes to HandOverWindow(w) instead of starting a new session. A third nonzero handle
// finds the stored window already set, so it chooses the mode again and restarts through
// scripted::SetApplicationHandle.
SKEDRA_MODE_ENTRY_POINTS
// The viewer hands over its task window once the window exists, after the
// session began without one: the session goes on, the log notes the window.
void HandOverWindow(uintptr_t taskWindow);
}  // namespace scripted

namespace dialogs {
// The dialogs mode has no separate hand-over function. When a nonzero window arrives after a
// session began with 0, entry.cpp calls dialogs::SetApplicationHandle again with that window. So
// this function can run twice in one session: first with 0, then with the real window.
SKEDRA_MODE_ENTRY_POINTS
}  // namespace dialogs

#undef SKEDRA_MODE_ENTRY_POINTS
