// The application and its documents. CApplication creates the Qt
// application (when none exists), the task window (a QMainWindow with a
// QMdiArea desktop and one QMenuBar), calls SetUpMenus and StartUp, runs the
// event loop and calls ShutDown. A document owns its windows; when its last
// window has closed the framework forgets and deletes it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/menu.h"
#include "framework/view.h"
#include "xvt/print.h"

class QMainWindow;
class QMdiArea;
class QMenuBar;
class CApplication;

class CDocument {
 public:
  CDocument(CApplication* application, int number);
  virtual ~CDocument();  // destroys the windows still open
  CDocument(const CDocument&) = delete;
  CDocument& operator=(const CDocument&) = delete;

  CApplication* GetApplication() const { return application_; }
  int GetNumber() const { return number_; }
  const std::vector<CWindow*>& GetWindows() const { return windows_; }

  bool IsChanged() const { return changed_; }
  void SetChanged(bool changed) { changed_ = changed; }
  xvt::PrintRecord* GetPrintRecord() { return &printRecord_; }
  // The page-setup dialog on the print record.
  bool DoPageSetup();

  // Handlers.
  // Base: the application's DoMenuCommand, during which the application's
  // InDocumentCommand() is true (so that it does not pass the command back).
  virtual void DoMenuCommand(long command, bool shift, bool control);
  virtual void DoCommand(long command, CommandData data);  // base: the application's
  virtual void BuildWindow() {}
  virtual bool DoOpen() { BuildWindow(); return true; }
  virtual bool DoSave() { return DoSaveAs(); }
  virtual bool DoSaveAs() { return true; }
  // Closes every window; true when all closed.
  virtual bool DoClose();
  // One of the document's windows came to the front.
  virtual void Activate() {}
  // A window of the document is about to close; false keeps it open.
  virtual bool CloseWindow(CWindow* window);

 private:
  friend class CWindow;
  void WindowBuilt(CWindow* w);
  void WindowGone(CWindow* w);

  CApplication* application_;
  int number_;
  bool changed_ = false;
  bool destroying_ = false;
  std::vector<CWindow*> windows_;
  xvt::PrintRecord printRecord_;
};

class CApplication {
 public:
  CApplication();
  virtual ~CApplication();
  CApplication(const CApplication&) = delete;
  CApplication& operator=(const CApplication&) = delete;

  // The whole run: StartFramework, the event loop, FinishFramework.
  int Go(int& argc, char** argv, const std::string& title);
  // Creates the Qt application when needed, the task window and the menu
  // bar, then SetUpMenus and StartUp. Returns without running the loop.
  void StartFramework(int& argc, char** argv, const std::string& title);
  int Run();  // the event loop, until Quit
  // ShutDown, then destroys the documents, windows and the task window.
  void FinishFramework();

  // Handlers.
  virtual void StartUp() {}
  virtual void ShutDown() {}
  virtual void SetUpMenus(CMenuBar* /*bar*/) {}
  virtual void UpdateMenus() {}
  virtual void DoMenuCommand(long command, bool shift, bool control);
  virtual void DoCommand(long command, CommandData data);

  // True while a document passes a menu command on to the application.
  bool InDocumentCommand() const { return inDocumentCommand_ > 0; }

  // Asks every document to close (last to first); true when all closed.
  bool CloseAll();
  // CloseAll, then ends the event loop; false when a document refused.
  bool RequestQuit();
  void Quit();

  // The list of documents; entry 0 is the framework's own document of the
  // task window, the chart documents follow in order of creation.
  const std::vector<CDocument*>& GetDocuments() const { return documents_; }
  int NextDocumentNumber() { return ++lastNumber_; }
  // Forgets a document and deletes it once the current event is handled.
  void DiscardDocument(CDocument* document);

  CMenuBar* GetMenuBar() { return &menuBar_; }
  QMainWindow* GetTaskWindow() const;
  QMdiArea* GetDesktop() const;
  QMenuBar* GetQMenuBar() const;
  void SetTitle(const std::string& title);
  std::string GetTitle() const;
  // Client rectangle of the desktop (where chart windows lie).
  CRect GetDesktopRect() const;

  // The active (front) window of the desktop, nullptr when none.
  CWindow* GetFrontWindow() const { return front_; }
  void SetFrontWindow(CWindow* window);
  // Shows the menu bar of the front window (or the application's) now.
  void RefreshMenuBar();
  // Sends a menu command the way a choice in the bar does: to the front
  // window when there is one, else to the application.
  void DispatchMenuCommand(long command, bool shift, bool control);

  class Impl;

 private:
  friend class CDocument;
  friend class CWindow;
  void AddDocument(CDocument* d);
  void RemoveDocument(CDocument* d);
  void WindowBuilt(CWindow* w);
  void WindowActivated(CWindow* w);
  void WindowGone(CWindow* w);
  void FlushGraveyard();
  void MirrorMenuBar();  // the bar of the front window into the Qt menu bar
  // The bar marked changed and mirrored once the loop runs.
  void ScheduleMirror();

  CMenuBar menuBar_;
  std::vector<CDocument*> documents_;
  std::vector<CDocument*> graveyard_;
  CWindow* front_ = nullptr;
  std::vector<CWindow*> zorder_;  // last activated last
  int lastNumber_ = 0;
  int inDocumentCommand_ = 0;
  std::unique_ptr<Impl> impl_;
};

// The framework's application (the one created last), nullptr when none.
CApplication* GetApplication();
