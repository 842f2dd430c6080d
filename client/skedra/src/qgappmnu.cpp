// The menu bar: its menus built from message texts, kept in line with the
// open charts, re-texted on a language change; the application's commands.

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "hvlib.h"
#include "qgapp.h"
#include "qgappdoc.h"
#include "qglibdll.h"
#include "qglibutl.h"

namespace {

// One entry of a menu's build list.
enum EntryKind { ITEM, SEPARATOR, SUBMENU, END_SUBMENU };
struct MenuEntry {
  EntryKind kind;
  long number;
  long message;
};

const MenuEntry kFileItems[] = {
    {ITEM, 9001, 550094}, {SEPARATOR, 0, 0},     {ITEM, 9002, 550100}, {ITEM, 9003, 550026},
    {ITEM, 9004, 550027}, {SEPARATOR, 0, 0},     {ITEM, 9005, 550118}, {ITEM, 9006, 550040},
    {SEPARATOR, 0, 0},    {ITEM, 9007, 550332},  {ITEM, 9008, 550330}, {SEPARATOR, 0, 0},
    {ITEM, 9010, 550110}, {SEPARATOR, 0, 0},     {ITEM, 9011, 550053},
};

const MenuEntry kEditItems[] = {
    {ITEM, 10100, 550099},    {ITEM, 10200, 550141},  {ITEM, 10250, 550140},
    {SEPARATOR, 0, 0},        {ITEM, 10300, 550137},  {ITEM, 10400, 550123},
    {ITEM, 10500, 550093},    {ITEM, 10900, 550119},  {SEPARATOR, 0, 0},
    {ITEM, 10600, 550058},    {ITEM, 10700, 550062},  {SEPARATOR, 0, 0},
    {SUBMENU, 10800, 550128}, {ITEM, 10801, 550065},  {ITEM, 10802, 550025},
    {ITEM, 10803, 550021},    {END_SUBMENU, 0, 0},
};

const MenuEntry kAnalyzeItems[] = {
    {SUBMENU, 11100, 550044}, {ITEM, 11101, 550047}, {ITEM, 11102, 550108},
    {ITEM, 11103, 550083},    {ITEM, 11104, 550120}, {END_SUBMENU, 0, 0},
    {ITEM, 11201, 550034},    {ITEM, 11301, 550121}, {SUBMENU, 11250, 550134},
    {ITEM, 11251, 550076},    {ITEM, 11252, 550145}, {END_SUBMENU, 0, 0},
    {SEPARATOR, 0, 0},        {SUBMENU, 11400, 550124}, {ITEM, 11401, 550035},
    {ITEM, 11402, 550122},    {END_SUBMENU, 0, 0},
};

const MenuEntry kOptionsItems[] = {
    {SUBMENU, 14100, 550060}, {ITEM, 14101, 550115}, {ITEM, 14102, 550116},
    {END_SUBMENU, 0, 0},      {SUBMENU, 14200, 550056}, {ITEM, 14201, 550142},
    {ITEM, 14202, 550143},    {SEPARATOR, 0, 0},     {ITEM, 14203, 550084},
    {ITEM, 14204, 550032},    {SEPARATOR, 0, 0},     {ITEM, 14205, 550079},
    {ITEM, 14206, 550022},    {SEPARATOR, 0, 0},     {ITEM, 14207, 550046},
    {END_SUBMENU, 0, 0},      {SUBMENU, 14300, 550153}, {ITEM, 14301, 550075},
    {ITEM, 14302, 550102},    {ITEM, 14304, 550089}, {ITEM, 14303, 550090},
    {END_SUBMENU, 0, 0},      {SUBMENU, 14400, 550065}, {ITEM, 14401, 550039},
    {ITEM, 14402, 550070},    {ITEM, 14403, 550078}, {ITEM, 14404, 550114},
    {END_SUBMENU, 0, 0},      {SEPARATOR, 0, 0},     {SUBMENU, 14500, 550074},
    {ITEM, 14501, 550098},    {ITEM, 14502, 550052}, {END_SUBMENU, 0, 0},
};

const MenuEntry kSettingsItems[] = {
    {SUBMENU, 15100, 550025}, {ITEM, 15101, 550091}, {ITEM, 15102, 550146},
    {END_SUBMENU, 0, 0},      {SUBMENU, 15200, 550023}, {ITEM, 15201, 550096},
    {ITEM, 15202, 550130},    {ITEM, 15203, 550042}, {ITEM, 15204, 550024},
    {ITEM, 15205, 550041},    {SEPARATOR, 0, 0},     {ITEM, 15206, 550030},
    {ITEM, 15207, 550029},    {END_SUBMENU, 0, 0},   {SUBMENU, 15300, 550065},
    {ITEM, 15301, 550129},    {ITEM, 15302, 550045}, {ITEM, 15303, 550038},
    {END_SUBMENU, 0, 0},      {SUBMENU, 15500, 550031}, {ITEM, 15501, 550064},
    {ITEM, 15502, 550112},    {END_SUBMENU, 0, 0},   {SUBMENU, 15600, 550086},
    {ITEM, 15601, 550136},    {ITEM, 15602, 550130}, {ITEM, 15603, 550135},
    {END_SUBMENU, 0, 0},      {SUBMENU, 15700, 550073}, {ITEM, 15701, 550105},
    {ITEM, 15702, 550106},    {ITEM, 15703, 550107}, {ITEM, 15704, 550037},
    {SEPARATOR, 0, 0},        {ITEM, 15710, 550092}, {END_SUBMENU, 0, 0},
    {SEPARATOR, 0, 0},        {ITEM, 15800, 550117},
};

const MenuEntry kWindowItems[] = {
    {ITEM, 17010, 550151}, {ITEM, 17011, 550150}, {ITEM, 17012, 550152}};
const MenuEntry kHelpItems[] = {
    {ITEM, 18010, 550069}, {ITEM, 18020, 550068}, {SEPARATOR, 0, 0}, {ITEM, 18030, 550067}};

struct MenuList {
  long number;
  long message;
  const MenuEntry* entries;
  size_t count;
};
#define QGS_MENU_LIST(n, m, a) {n, m, a, sizeof(a) / sizeof((a)[0])}
// The menus re-texted item by item on a language change.
const MenuList kRetextedMenus[] = {
    QGS_MENU_LIST(QGS_MENU_FILE, 550054, kFileItems),
    QGS_MENU_LIST(QGS_MENU_EDIT, 550050, kEditItems),
    QGS_MENU_LIST(QGS_MENU_ANALYZE, 550016, kAnalyzeItems),
    QGS_MENU_LIST(QGS_MENU_OPTIONS, 550101, kOptionsItems),
    QGS_MENU_LIST(QGS_MENU_SETTINGS, 550124, kSettingsItems),
};

std::string MenuText(long message) { return QGSGetMenuString(message); }

void Fill(CMenu* menu, const MenuEntry* entries, size_t count) {
  std::vector<CMenu*> stack{menu};
  for (size_t i = 0; i < count; ++i) {
    const MenuEntry& e = entries[i];
    CMenu* target = stack.back();
    switch (e.kind) {
      case ITEM:
        target->AppendItem(e.number, MenuText(e.message), QGSGetMenuMnemonic(e.message));
        break;
      case SEPARATOR:
        target->AppendSeparator();
        break;
      case SUBMENU:
        stack.push_back(target->AppendSubmenu(e.number, MenuText(e.message),
                                              QGSGetMenuMnemonic(e.message)));
        break;
      case END_SUBMENU:
        stack.pop_back();
        break;
    }
  }
}

}  // namespace

CMenu* QGSApplication::NewMenu(long number, long message) {
  QGS_TRACE("QGSApplication::NewMenu", HV_RET_PTR);
  HV_RETURN(new CMenu(number, MenuText(message), QGSGetMenuMnemonic(message), true));
}

void QGSApplication::SetUpMenus(CMenuBar* prmMenuBarP) {
  QGS_TRACE("QGSApplication::SetUpMenus", HV_RET_NONE);
  HV_PRECONDITION(prmMenuBarP != 0);
  if (prmMenuBarP == nullptr) return;
  fileMenu.reset(NewMenu(QGS_MENU_FILE, 550054));
  editMenu.reset(NewMenu(QGS_MENU_EDIT, 550050));
  analyzeMenu.reset(NewMenu(QGS_MENU_ANALYZE, 550016));
  viewsMenu.reset(NewMenu(QGS_MENU_VIEWS, 550144));
  linksMenu.reset(NewMenu(QGS_MENU_LINKS, 550086));
  optionsMenu.reset(NewMenu(QGS_MENU_OPTIONS, 550101));
  settingsMenu.reset(NewMenu(QGS_MENU_SETTINGS, 550124));
  languageMenu.reset(NewMenu(QGS_MENU_LANGUAGE, 550080));
  windowMenu.reset(NewMenu(QGS_MENU_WINDOW, 550149));
  helpMenu.reset(NewMenu(QGS_MENU_HELP, 550066));
  Fill(fileMenu.get(), kFileItems, std::size(kFileItems));
  Fill(editMenu.get(), kEditItems, std::size(kEditItems));
  Fill(analyzeMenu.get(), kAnalyzeItems, std::size(kAnalyzeItems));
  Fill(optionsMenu.get(), kOptionsItems, std::size(kOptionsItems));
  Fill(settingsMenu.get(), kSettingsItems, std::size(kSettingsItems));
  Fill(windowMenu.get(), kWindowItems, std::size(kWindowItems));
  Fill(helpMenu.get(), kHelpItems, std::size(kHelpItems));
  CreateLanguageMenus();
  for (long id : {10200L, 10250L, 10300L, 10400L, 10500L, 10700L, 10900L})
    editMenu->Enable(id, false);
  editMenu->Enable(10600, true);
  optionsMenu->Check(14501, true);
  // The bar starts with one empty menu, which the first update replaces.
  initialMenu = std::make_unique<CMenu>(QGS_MENU_INITIAL, "");
  initialMenu->AppendItem(1002, "");
  prmMenuBarP->AppendMenu(initialMenu.get());
  UpdateMenus();
}

void QGSApplication::BuildWindowMenu() {
  QGS_TRACE("QGSApplication::BuildWindowMenu", HV_RET_NONE);
  // The menu is filled anew in place: the bar keeps its menus from start-up.
  CMenuBar* bar = GetMenuBar();
  windowMenu->RemoveAll();
  windowMenu->SetTitle(MenuText(550149));
  windowMenu->SetMnemonic(QGSGetMenuMnemonic(550149));
  Fill(windowMenu.get(), kWindowItems, std::size(kWindowItems));
  const bool any = !windows.empty();
  for (long id : {17010L, 17011L, 17012L}) windowMenu->Enable(id, any);
  if (any) {
    windowMenu->AppendSeparator();
    for (size_t i = 0; i < windows.size(); ++i) {
      char text[1024];
      snprintf(text, sizeof text, "%2d %s.gna", static_cast<int>(i + 1),
               windows[i].fileName.c_str());
      windowMenu->AppendItem(QGS_CMD_WINDOW_FIRST + static_cast<long>(i), text, 0, true, true,
                             windows[i].window == GetFrontWindow());
    }
  }
  if (bar->FindMenu(QGS_MENU_WINDOW) == nullptr) bar->InsertMenu(windowMenu.get(), QGS_MENU_HELP);
}

void QGSApplication::UpdateMenus() {
  QGS_TRACE("QGSApplication::UpdateMenus", HV_RET_NONE);
  CMenuBar* bar = GetMenuBar();
  if (bar == nullptr || !fileMenu) return;
  if (bar->FindMenu(QGS_MENU_FILE) == nullptr) {
    bar->InsertMenu(fileMenu.get(), QGS_MENU_INITIAL);
    bar->InsertMenu(languageMenu.get(), QGS_MENU_INITIAL);
    bar->InsertMenu(windowMenu.get(), QGS_MENU_INITIAL);
    bar->InsertMenu(helpMenu.get(), QGS_MENU_INITIAL);
    bar->RemoveMenu(QGS_MENU_INITIAL);
  }
  fileMenu->Enable(QGS_CMD_NEW, dataSource[0] != '\0' && user[0] != '\0' &&
                                    password[0] != '\0' && login[0] != '\0' && accessLevel != 0);
  bool added = false;
  if (currentDocument != nullptr) {
    if (bar->FindMenu(QGS_MENU_ANALYZE) == nullptr) {
      for (CMenu* m : {editMenu.get(), analyzeMenu.get(), viewsMenu.get(), linksMenu.get(),
                       optionsMenu.get(), settingsMenu.get()})
        bar->InsertMenu(m, QGS_MENU_LANGUAGE);
      added = true;
    }
  } else if (bar->FindMenu(QGS_MENU_ANALYZE) != nullptr) {
    for (long n : {QGS_MENU_EDIT, QGS_MENU_ANALYZE, QGS_MENU_VIEWS, QGS_MENU_LINKS,
                   QGS_MENU_OPTIONS, QGS_MENU_SETTINGS})
      bar->RemoveMenu(n);
  }
  for (long id : {9003L, 9004L, 9007L, 9008L, 9010L, 9005L})
    fileMenu->Enable(id, currentDocument != nullptr);
  BuildWindowMenu();
  bar->Refresh();
  const std::pair<long, long> titles[] = {{9000, 550054},  {10000, 550050}, {11000, 550016},
                                          {14000, 550101}, {15000, 550124}, {16000, 550080},
                                          {18000, 550066}};
  for (const auto& [number, message] : titles)
    if (CMenu* m = bar->FindMenu(number)) {
      m->SetTitle(MenuText(message));
      m->SetMnemonic(QGSGetMenuMnemonic(message));
    }
  if (added) RetextMenus();
  bar->Refresh();
}

void QGSApplication::RetextMenuItem(long menuNumber, long menuMessage, long itemNumber,
                                    long itemMessage) {
  QGS_TRACE("QGSApplication::RetextMenuItem", HV_RET_NONE);
  CMenu* menu = GetMenuBar()->FindMenu(menuNumber);
  if (menu == nullptr) return;
  menu->SetTitle(MenuText(menuMessage));
  menu->SetMnemonic(QGSGetMenuMnemonic(menuMessage));
  if (menu->FindItem(itemNumber) == nullptr) return;
  menu->SetItemTitle(itemNumber, MenuText(itemMessage));
  menu->SetItemMnemonic(itemNumber, QGSGetMenuMnemonic(itemMessage));
}

void QGSApplication::RetextMenus() {
  QGS_TRACE("QGSApplication::RetextMenus", HV_RET_NONE);
  for (const MenuList& list : kRetextedMenus)
    for (size_t i = 0; i < list.count; ++i) {
      const MenuEntry& e = list.entries[i];
      if (e.kind == ITEM || e.kind == SUBMENU)
        RetextMenuItem(list.number, list.message, e.number, e.message);
    }
  CMenuBar* bar = GetMenuBar();
  if (bar == nullptr) {
    HV_DEFAULT_ASSERT();
    return;
  }
  // The Language menu is filled anew in place, sorted by the new texts.
  languageMenu->RemoveAll();
  languageMenu->SetTitle(MenuText(550080));
  languageMenu->SetMnemonic(QGSGetMenuMnemonic(550080));
  CreateLanguageMenus();
  if (bar->FindMenu(QGS_MENU_LANGUAGE) == nullptr)
    bar->InsertMenu(languageMenu.get(), QGS_MENU_WINDOW);
  bar->Refresh();
  for (const MenuEntry& e : kWindowItems) RetextMenuItem(QGS_MENU_WINDOW, 550149, e.number, e.message);
  for (const MenuEntry& e : kHelpItems)
    if (e.kind == ITEM) RetextMenuItem(QGS_MENU_HELP, 550066, e.number, e.message);
}

void QGSApplication::CreateLanguageMenus() {
  QGS_TRACE("QGSApplication::CreateLanguageMenus", HV_RET_NONE);
  for (LanguageEntry& e : languages) {
    if (e.nameMessage == -1) {
      HV_DEFAULT_ASSERT();
      continue;
    }
    char text[256];
    const bool data = dataLanguage[0] != '\0' && strcasecmp(e.code.c_str(), dataLanguage) == 0;
    snprintf(text, sizeof text, data ? "%s *" : "%s", QGSGetMenuString(e.nameMessage));
    e.menuText = text;
  }
  std::stable_sort(languages.begin(), languages.end(),
                   [](const LanguageEntry& a, const LanguageEntry& b) {
                     return a.menuText < b.menuText;
                   });
  for (size_t i = 0; i < languages.size(); ++i) {
    const LanguageEntry& e = languages[i];
    if (!e.available) continue;
    languageMenu->AppendItem(QGS_CMD_LANGUAGE_FIRST + static_cast<long>(i), e.menuText, 0, true,
                             true, strcasecmp(e.code.c_str(), language) == 0);
  }
}

void QGSApplication::ReplaceChartMenu(std::unique_ptr<CMenu> menu, long before) {
  QGS_TRACE("QGSApplication::ReplaceChartMenu", HV_RET_NONE);
  if (!menu) return;
  std::unique_ptr<CMenu>* slot = menu->GetNumber() == QGS_MENU_VIEWS   ? &viewsMenu
                                 : menu->GetNumber() == QGS_MENU_LINKS ? &linksMenu
                                                                       : nullptr;
  if (slot == nullptr || !*slot) return;
  // The bar's menu takes the new title, state and items in place; it keeps
  // its position in front of `before`.
  (void)before;
  CMenu* kept = slot->get();
  kept->SetTitle(menu->GetTitle());
  kept->SetMnemonic(menu->GetMnemonic());
  kept->SetEnabled(menu->IsEnabled());
  kept->TakeItems(menu.get());
}

void QGSApplication::ChangeLanguage(long command) {
  QGS_TRACE("QGSApplication::ChangeLanguage", HV_RET_NONE);
  if (languageMenu && languageMenu->FindItem(command) != nullptr &&
      languageMenu->IsChecked(command))
    return;
  const size_t index = static_cast<size_t>(command - QGS_CMD_LANGUAGE_FIRST);
  if (index >= languages.size()) return;
  const std::string code = languages[index].code;
  if (!QGSCheckLanguageFileVersion(code.c_str())) return;
  const std::string before = QGSGetInterfaceLanguage();
  snprintf(language, sizeof language, "%s", code.c_str());
  QGSSetLanguage(language);
  // A file that could not be used was said: the language in force is the
  // one kept or English, and the menu marks that one.
  const std::string inForce = QGSGetInterfaceLanguage();
  if (strcasecmp(inForce.c_str(), code.c_str()) != 0) {
    snprintf(language, sizeof language, "%s", inForce.c_str());
    if (strcasecmp(inForce.c_str(), before.c_str()) == 0) return;
    for (size_t i = 0; i < languages.size(); ++i)
      if (strcasecmp(languages[i].code.c_str(), inForce.c_str()) == 0)
        command = QGS_CMD_LANGUAGE_FIRST + static_cast<long>(i);
  }
  if (languageMenu) {
    for (const auto& item : languageMenu->GetItems())
      if (!item->IsSeparator()) languageMenu->Check(item->GetId(), false);
    languageMenu->Check(command, true);
  }
  SetTitle(QGSGetMenuMessage(550238));
  if (currentDocument != nullptr) {
    // Every chart window is re-texted, whichever is in front.
    const std::vector<CDocument*> documents = GetDocuments();
    changingLanguage = true;
    for (size_t i = 1; i < documents.size(); ++i)
      if (auto* d = dynamic_cast<QGSDocument*>(documents[i])) d->DoMenuCommand(command, false, false);
    changingLanguage = false;
  } else {
    CApplication::DoMenuCommand(command, false, false);
  }
  RetextMenus();
  GetMenuBar()->Refresh();
}

void QGSApplication::DoMenuCommand(long command, bool shift, bool control) {
  QGS_TRACE("QGSApplication::DoMenuCommand", HV_RET_NONE);
  command = static_cast<int16_t>(command);
  switch (command) {
    case QGS_CMD_NEW: {
      QGSFormsLibrary forms;
      forms.ShowScreen(dataSource, user, password, chartDirectory.c_str(), &QGSShowScreenCallBack,
                       this);
      return;
    }
    case QGS_CMD_OPEN:
      OpenSelection();
      return;
    case QGS_CMD_CLOSE_ALL: {
      const std::vector<CDocument*> documents = GetDocuments();
      // A window kept open (Cancel on its unsaved moves) ends the command.
      for (size_t i = 1; i < documents.size(); ++i)
        if (auto* d = dynamic_cast<QGSDocument*>(documents[i]); d != nullptr && !d->DoClose())
          return;
      return;
    }
    case QGS_CMD_DELETE:
      DeleteSelection();
      return;
    case QGS_CMD_EXIT:
      RequestQuit();
      return;
    case QGS_CMD_WINDOW_GRID:
    case QGS_CMD_WINDOW_STACKED:
    case QGS_CMD_WINDOW_SIDE_BY_SIDE: {
      const int mode = command == QGS_CMD_WINDOW_GRID      ? QGSFormsLibrary::ARRANGE_GRID
                       : command == QGS_CMD_WINDOW_STACKED ? QGSFormsLibrary::ARRANGE_STACKED
                                                           : QGSFormsLibrary::ARRANGE_SIDE_BY_SIDE;
      const CRect client = GetDesktopRect();
      const QGSWindowRect area{static_cast<int>(client.Left()), static_cast<int>(client.Top()),
                               static_cast<int>(client.Right()), static_cast<int>(client.Bottom())};
      const auto rects =
          QGSFormsLibrary::ArrangeWindowRects(area, static_cast<int>(windows.size()), mode);
      for (size_t i = 0; i < rects.size() && i < windows.size(); ++i)
        windows[i].window->SetDesktopFrame(
            CRect(rects[i].left, rects[i].top, rects[i].right, rects[i].bottom));
      return;
    }
    case QGS_CMD_HELP_TOPICS:
    case QGS_CMD_HELP_INDEX:
      if (!programDirectory.empty()) {
        const std::string file = programDirectory + "Zelvo.hlp";
        if (command == QGS_CMD_HELP_TOPICS)
          QGSShowHelpTopic(file.c_str(), 2339);
        else
          QGSShowHelpIndex(file.c_str());
      }
      return;
    case QGS_CMD_ABOUT: {
      QGSFormsLibrary forms;
      forms.ShowAboutBox();
      return;
    }
    default:
      break;
  }
  if (command >= QGS_CMD_LANGUAGE_FIRST && command <= QGS_CMD_LANGUAGE_LAST) {
    ChangeLanguage(command);
    return;
  }
  if (command >= QGS_CMD_WINDOW_FIRST &&
      command < QGS_CMD_WINDOW_FIRST + static_cast<long>(windows.size())) {
    windows[static_cast<size_t>(command - QGS_CMD_WINDOW_FIRST)].window->BringToFront();
    return;
  }
  if (currentDocument != nullptr && !InDocumentCommand()) {
    currentDocument->DoMenuCommand(command, shift, control);
    return;
  }
  CApplication::DoMenuCommand(command, shift, control);
}
