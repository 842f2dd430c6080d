// The 37 exported entry points of libskedra.so. Each hands its call to the
// library's mode: the scripted mode when SKEDRA_COMPANION_SCRIPT names a
// script, the dialogs a person uses otherwise. The mode is chosen when the
// viewer hands over its window (SetApplicationHandle, right after loading),
// or by the first call when that comes earlier.
#include <cstdio>
#include <cstdlib>

#include "modes.h"

namespace {

enum class Mode { Undecided, Scripted, Dialogs };

Mode g_mode = Mode::Undecided;
bool g_handedOver = false;  // SetApplicationHandle began the running session
uintptr_t g_window = 0;     // the window it handed over, 0 for none yet

bool isSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

void chooseMode() {
  if (isSet("SKEDRA_COMPANION_SCRIPT")) {
    g_mode = Mode::Scripted;
    return;
  }
  // Without a script every answer comes from a person, who needs a screen:
  // a dialog nobody can see would wait for ever.
  if (!isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY")) {
    std::fputs("skedra: the companion forms library needs a display (DISPLAY or WAYLAND_DISPLAY) "
               "or a script (SKEDRA_COMPANION_SCRIPT)\n",
               stderr);
    std::fflush(nullptr);
    std::exit(1);
  }
  g_mode = Mode::Dialogs;
}

bool scriptedMode() {
  if (g_mode == Mode::Undecided) chooseMode();
  return g_mode == Mode::Scripted;
}

}  // namespace

#define SKEDRA_DISPATCH(name, ...) \
  (scriptedMode() ? scripted::name(__VA_ARGS__) : dialogs::name(__VA_ARGS__))

extern "C" {

void SetApplicationHandle(uintptr_t taskWindow) {
  // The viewer loads the library before its task window exists and hands the
  // window over once it does: the session it began goes on.
  if (g_mode != Mode::Undecided && g_handedOver && g_window == 0 && taskWindow != 0) {
    g_window = taskWindow;
    if (g_mode == Mode::Scripted) scripted::HandOverWindow(taskWindow);
    else dialogs::SetApplicationHandle(taskWindow);
    return;
  }
  chooseMode();
  g_handedOver = true;
  g_window = taskWindow;
  SKEDRA_DISPATCH(SetApplicationHandle, taskWindow);
}

int GanttAccess(const char* user, const char* login) {
  return SKEDRA_DISPATCH(GanttAccess, user, login);
}

void SetLanguageCallBack(SkedraLanguageCallBack callBack, void* application) {
  SKEDRA_DISPATCH(SetLanguageCallBack, callBack, application);
}

void GetDBLanguage(const char* user, char* code) { SKEDRA_DISPATCH(GetDBLanguage, user, code); }

int GetZelvoInfo(char* dataSource, char* user, char* password, char* login) {
  return SKEDRA_DISPATCH(GetZelvoInfo, dataSource, user, password, login);
}

void ShowScreen(const char* dataSource, const char* user, const char* password,
                const char* chartDirectory, SkedraScreenCallBack callBack, void* application) {
  SKEDRA_DISPATCH(ShowScreen, dataSource, user, password, chartDirectory, callBack, application);
}

void ShowFinder(SkedraFindCallBack callBack, void* controller) {
  SKEDRA_DISPATCH(ShowFinder, callBack, controller);
}

void ShowAboutBox(void) { SKEDRA_DISPATCH(ShowAboutBox); }

int AskFile(char* path, const char* title, SkedraDescriptionCallBack describe) {
  return SKEDRA_DISPATCH(AskFile, path, title, describe);
}

int AskSave(char* path, char* description, const char* caption) {
  return SKEDRA_DISPATCH(AskSave, path, description, caption);
}

int ShowCompSettings(int* dateMode, int* kind, int* options, SkedraSettingsCallBack callBack,
                     void* controller) {
  return SKEDRA_DISPATCH(ShowCompSettings, dateMode, kind, options, callBack, controller);
}

int ShowSchSettings(int* types, int* availableBits, int* kind, int* options,
                    SkedraSettingsCallBack callBack, void* controller) {
  return SKEDRA_DISPATCH(ShowSchSettings, types, availableBits, kind, options, callBack,
                         controller);
}

int ShowReSynchronizeSettings(int value) { return SKEDRA_DISPATCH(ShowReSynchronizeSettings, value); }

int HMessageBox(uintptr_t owner, const char* text, const char* caption, unsigned style) {
  return SKEDRA_DISPATCH(HMessageBox, owner, text, caption, style);
}

intptr_t SSCreate(void) { return SKEDRA_DISPATCH(SSCreate); }

int SSAddResource(intptr_t form, int value1, int value2) {
  return SKEDRA_DISPATCH(SSAddResource, form, value1, value2);
}

int SSShow(intptr_t form, int* option1, int* option2, int* option3) {
  return SKEDRA_DISPATCH(SSShow, form, option1, option2, option3);
}

intptr_t PBShow(const char* title, int mode) { return SKEDRA_DISPATCH(PBShow, title, mode); }
void PBHide(intptr_t bar) { SKEDRA_DISPATCH(PBHide, bar); }
void PBSetProgression(intptr_t bar, int percent) { SKEDRA_DISPATCH(PBSetProgression, bar, percent); }
void PBSetText(intptr_t bar, const char* text) { SKEDRA_DISPATCH(PBSetText, bar, text); }
int PBEnableCancel(intptr_t bar, int enable) { return SKEDRA_DISPATCH(PBEnableCancel, bar, enable); }
int PBIsCancelled(intptr_t bar) { return SKEDRA_DISPATCH(PBIsCancelled, bar); }

void ConnectToOLEServer(void) { SKEDRA_DISPATCH(ConnectToOLEServer); }

void GetMOInfo(int id, intptr_t* form) { SKEDRA_DISPATCH(GetMOInfo, id, form); }
void GetMOStepInfo(int id, intptr_t* form) { SKEDRA_DISPATCH(GetMOStepInfo, id, form); }
void GetHSTWorkTeamInfo(int id, intptr_t* form) { SKEDRA_DISPATCH(GetHSTWorkTeamInfo, id, form); }
void GetSCHWorkTeamInfo(int id, intptr_t* form) { SKEDRA_DISPATCH(GetSCHWorkTeamInfo, id, form); }
void GetLVLWorkTeamInfo(int id, intptr_t* form) { SKEDRA_DISPATCH(GetLVLWorkTeamInfo, id, form); }

int CloseForm(intptr_t form) { return SKEDRA_DISPATCH(CloseForm, form); }

void GetZelvoLanguage(char* code) { SKEDRA_DISPATCH(GetZelvoLanguage, code); }
int SetZelvoLanguage(const char* code) { return SKEDRA_DISPATCH(SetZelvoLanguage, code); }
void GetLanguageList(char* names, char* codes) { SKEDRA_DISPATCH(GetLanguageList, names, codes); }
int SetLanguage(const char* code) { return SKEDRA_DISPATCH(SetLanguage, code); }

intptr_t SELCreate(const char* title, const char* caption) {
  return SKEDRA_DISPATCH(SELCreate, title, caption);
}

int SELAddString(intptr_t list, const char* text, int value) {
  return SKEDRA_DISPATCH(SELAddString, list, text, value);
}

int SELShow(intptr_t list, int* selection) { return SKEDRA_DISPATCH(SELShow, list, selection); }

}  // extern "C"
