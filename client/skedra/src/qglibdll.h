// The binding of the companion forms library: loading it, one wrapper per
// entry point, the five message boxes and the arithmetic of arranging the
// chart windows.
//
// The library is loaded once for the whole process (QGSFormsLibrary::Load)
// and every wrapper looks its entry point up by name anew on each call. An
// entry point the library does not export is not called: the wrapper returns
// 0 and leaves every buffer and in/out value as it was, so each caller's 0
// case applies (access denied, dialog cancelled, box not confirmed, progress
// not cancelled). A call while the library is not loaded fails its contract
// check and then behaves the same way.
//
// Callers create a QGSFormsLibrary on the stack around each use: the object
// keeps the handle of the progress bar it showed and of the selection list it
// created. A progress bar still open when the object goes away is closed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "qgdtasvc.h"
#include "skedra_companion.h"

// Sizes of the buffers the library fills, terminator included.
constexpr size_t QGS_DB_LANGUAGE_SIZE = SKEDRA_DB_LANGUAGE_SIZE;  // GetDBLanguage
constexpr size_t QGS_LOGIN_WORD_SIZE = SKEDRA_LOGIN_WORD_SIZE;    // GetZelvoInfo, each word
constexpr size_t QGS_PATH_SIZE = SKEDRA_PATH_SIZE;                // AskFile, AskSave
constexpr size_t QGS_LANGUAGE_SIZE = SKEDRA_LANGUAGE_SIZE;        // GetZelvoLanguage, GetLanguageList

// Message numbers of the words that start error and warning captions.
constexpr int32_t QGS_MSG_ERROR = 550216;    // "Error"
constexpr int32_t QGS_MSG_WARNING = 550324;  // "Warning"

// A window's rectangle in its parent's client coordinates.
struct QGSWindowRect {
  int left;
  int top;
  int right;
  int bottom;
  bool operator==(const QGSWindowRect&) const = default;
};

class QGSFormsLibrary {
 public:
  // Window arrangements of ArrangeWindowRects.
  enum { ARRANGE_GRID = 0, ARRANGE_SIDE_BY_SIDE = 1, ARRANGE_STACKED = 2 };

  QGSFormsLibrary();
  ~QGSFormsLibrary();
  QGSFormsLibrary(const QGSFormsLibrary&) = delete;
  QGSFormsLibrary& operator=(const QGSFormsLibrary&) = delete;

  // Loads the library ("libskedra.so" in the program's directory, or the file
  // that SKEDRA_COMPANION_LIB names) and hands it the task window's native
  // handle. The program loads it before its task window exists (handle 0)
  // and hands the window over again once it does (QGSApplication::StartUp);
  // the library keeps its session and makes the window its dialogs' parent.
  // A library that lacks HMessageBox or GanttAccess counts as not loaded.
  // Returns the library handle, or nullptr when it did not load.
  static void* Load(uintptr_t taskWindow = 0);
  static void Unload();
  static int IsLoaded();
  // The file Load opens.
  static std::string LibraryPath();

  // ---- One wrapper per entry point (arguments as in skedra_companion.h) ----
  void SetApplicationHandle(uintptr_t taskWindow);
  int GanttAccess(const char* user, const char* login);
  void SetLanguageCallBack(SkedraLanguageCallBack callBack, void* application);
  void GetDBLanguage(const char* user, char* code);
  int GetZelvoInfo(char* dataSource, char* user, char* password, char* login);
  void ShowScreen(const char* dataSource, const char* user, const char* password,
                  const char* chartDirectory, SkedraScreenCallBack callBack, void* application);
  void ShowFinder(SkedraFindCallBack callBack, void* controller);
  void ShowAboutBox();
  int AskFile(char* path, const char* title, SkedraDescriptionCallBack describe);
  int AskSave(char* path, char* description, const char* caption);
  int ShowCompSettings(int* dateMode, int* kind, int* options, SkedraSettingsCallBack callBack,
                       void* controller);
  int ShowSchSettings(int* types, int* availableBits, int* kind, int* options,
                      SkedraSettingsCallBack callBack, void* controller);
  int ShowReSynchronizeSettings(int value);
  int HMessageBox(uintptr_t owner, const char* text, const char* caption, unsigned style);
  intptr_t SSCreate();
  int SSAddResource(intptr_t form, int value1, int value2);
  int SSShow(intptr_t form, int* option1, int* option2, int* option3);
  // The progress-bar calls act on the bar this object showed (handle 0 when none).
  intptr_t PBShow(const char* title, int mode);  // keeps the handle
  void PBHide();                                 // clears it
  void PBSetProgression(int percent);
  void PBSetText(const char* text);
  int PBEnableCancel(int enable);
  int PBIsCancelled();
  void ConnectToOLEServer();
  void GetMOInfo(int id, intptr_t* form);
  void GetMOStepInfo(int id, intptr_t* form);
  void GetHSTWorkTeamInfo(int id, intptr_t* form);
  void GetSCHWorkTeamInfo(int id, intptr_t* form);
  void GetLVLWorkTeamInfo(int id, intptr_t* form);
  int CloseForm(intptr_t form);
  void GetZelvoLanguage(char* code);
  int SetZelvoLanguage(const char* code);
  void GetLanguageList(char* names, char* codes);
  int SetLanguage(const char* code);
  // The selection-list calls act on the list this object created.
  intptr_t SELCreate(const char* title, const char* caption);  // keeps the handle
  int SELAddString(const char* text, int value);
  // Shows the list, forgets its handle and returns the chosen value (0 when
  // nothing was chosen).
  int SELShow();

  // ---- Message boxes (task-modal, through HMessageBox with owner 0) ----
  int InfoBox(const char* caption, const char* text);
  // Caption "<Error> : title", or the word alone when the title is empty.
  int ErrorBox(const char* title, const char* text);
  // Caption "<Warning> : title", or the word alone when the title is empty.
  int WarningBox(const char* title, const char* text);
  bool YesNoBox(const char* caption, const char* text);     // true on Yes
  bool OkCancelBox(const char* caption, const char* text);  // true on OK

  // Rectangles of count chart windows arranged inside a client rectangle:
  // ARRANGE_GRID, ARRANGE_SIDE_BY_SIDE or ARRANGE_STACKED, in window order
  // (the grid fills column after column, top to bottom). No windows, or an
  // unknown mode (a failed contract check), give no rectangles.
  static std::vector<QGSWindowRect> ArrangeWindowRects(const QGSWindowRect& client, int count,
                                                       int mode);

  intptr_t GetProgressBarHandle() const { return progressBar_; }
  intptr_t GetSelectionListHandle() const { return selectionList_; }

 private:
  int CaptionedBox(int32_t word, const char* title, const char* text, unsigned style);

  intptr_t progressBar_;    // 0 when none
  intptr_t selectionList_;  // 0 when none
};

// The viewer text of a message number as QGSGetString gives it: the word that
// starts error and warning captions (qglibdll_text.cpp). Its definition is
// weak so that a test of the binding can supply its own texts.
const char* QGSFormsLibraryGetString(int32_t number);

// The progress bar of a chart load over the library's progress bar: shown
// in the given mode (0 while a chart loads, 5 during the analysis updates),
// closed by Hide or when the object goes away. Calls while no bar is shown
// do nothing.
class QGSFormsProgress : public QGSLoadProgress {
 public:
  explicit QGSFormsProgress(int mode = 0) : mode_(mode) {}
  void Show(const char* title) override;
  void SetText(const char* text) override;
  void SetProgression(int percent) override;
  int IsCancelled() override;
  void Hide() override;

 private:
  QGSFormsLibrary forms_;
  int mode_;
};
