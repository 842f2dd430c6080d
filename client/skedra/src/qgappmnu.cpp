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
// One row of a build table, read by Fill and RetextMenus. `number` is the command or submenu
// number and `message` the text message for it. SEPARATOR and END_SUBMENU rows leave both at zero,
// and their values are never read.
struct MenuEntry {
  EntryKind kind;
  long number;
  long message;
};

// File menu rows in display order. Fill reads them at start-up and RetextMenus reads them again on
// a language change, so any row added here gets both its first text and every later re-text.
const MenuEntry kFileItems[] = {
    {ITEM, QGS_CMD_NEW, 550094},
    {SEPARATOR, 0, 0},
    {ITEM, QGS_CMD_OPEN, 550100},
    {ITEM, QGS_CMD_CLOSE, 550026},
    {ITEM, QGS_CMD_CLOSE_ALL, 550027},
    {SEPARATOR, 0, 0},
    {ITEM, QGS_CMD_SAVE_AS, 550118},
    {ITEM, QGS_CMD_DELETE, 550040},
    {SEPARATOR, 0, 0},
    {ITEM, QGS_CMD_PAGE_SETUP, 550332},
    {ITEM, QGS_CMD_PRINT, 550330},
    {SEPARATOR, 0, 0},
    {ITEM, QGS_CMD_PROPERTIES, 550110},
    {SEPARATOR, 0, 0},
    {ITEM, QGS_CMD_EXIT, 550053},
};

// Rows between a SUBMENU and its END_SUBMENU go into that submenu, so the three snap items here
// sit under the Snap submenu. Each SUBMENU needs exactly one later END_SUBMENU, or Fill's stack
// goes out of balance.
const MenuEntry kEditItems[] = {
    {ITEM, QGS_CMD_EDIT_MODE, 550099},
    {ITEM, QGS_CMD_UNDO, 550141},
    {ITEM, QGS_CMD_UNDO_ALL, 550140},
    {SEPARATOR, 0, 0},
    {ITEM, QGS_CMD_TIME_FENCE, 550137},
    {ITEM, QGS_CMD_SEQUENCES, 550123},
    {ITEM, QGS_CMD_MOVE_BLOCK, 550093},
    {ITEM, QGS_CMD_SAVE_TO_DATABASE, 550119},
    {SEPARATOR, 0, 0},
    {ITEM, QGS_CMD_FIND, 550058},
    {ITEM, QGS_CMD_GOTO_CURRENT, 550062},
    {SEPARATOR, 0, 0},
    {SUBMENU, QGS_MENU_SNAP, 550128},
    {ITEM, QGS_CMD_SNAP_GRID, 550065},
    {ITEM, QGS_CMD_SNAP_CALENDAR, 550025},
    {ITEM, QGS_CMD_SNAP_BLOCKS, 550021},
    {END_SUBMENU, 0, 0},
};

const MenuEntry kAnalyzeItems[] = {
    {SUBMENU, QGS_MENU_DISPLAY_DATE, 550044},
    {ITEM, QGS_CMD_DATE_CONFIRMED, 550047},
    {ITEM, QGS_CMD_DATE_PLANNED, 550108},
    {ITEM, QGS_CMD_DATE_LEVELED, 550083},
    {ITEM, QGS_CMD_DATE_SCHEDULED, 550120},
    {END_SUBMENU, 0, 0},
    {ITEM, QGS_CMD_COMPARE_DATE, 550034},
    {ITEM, QGS_CMD_CONSTRAINTS, 550121},
    {SUBMENU, QGS_MENU_SYNCHRONISATION, 550134},
    {ITEM, QGS_CMD_SYNCH_JOBS, 550076},
    {ITEM, QGS_CMD_SYNCH_WAIT, 550145},
    {END_SUBMENU, 0, 0},
    {SEPARATOR, 0, 0},
    {SUBMENU, QGS_MENU_ANALYZE_SETTINGS, 550124},
    {ITEM, QGS_CMD_COMPARE_SETTINGS, 550035},
    {ITEM, QGS_CMD_CONSTRAINT_SETTINGS, 550122},
    {END_SUBMENU, 0, 0},
};

const MenuEntry kOptionsItems[] = {
    {SUBMENU, QGS_MENU_FOCUS, 550060},
    {ITEM, QGS_CMD_FOCUS_SAME_COLOR, 550115},
    {ITEM, QGS_CMD_FOCUS_SAME_LINKS, 550116},
    {END_SUBMENU, 0, 0},
    {SUBMENU, QGS_MENU_FILTERS, 550056},
    {ITEM, QGS_CMD_FILTER_UPDATE, 550142},
    {ITEM, QGS_CMD_FILTER_AUTOMATIC, 550143},
    {SEPARATOR, 0, 0},
    {ITEM, QGS_CMD_FILTER_EMPTY_LINES, 550084},
    {ITEM, QGS_CMD_FILTER_EMPTY_COLUMN, 550032},
    {SEPARATOR, 0, 0},
    {ITEM, QGS_CMD_FILTER_LABELS_WITHOUT_FOCUS, 550079},
    {ITEM, QGS_CMD_FILTER_BLOCKS_WITHOUT_FOCUS, 550022},
    {SEPARATOR, 0, 0},
    {ITEM, QGS_CMD_FILTER_DOWN_TIMES, 550046},
    {END_SUBMENU, 0, 0},
    {SUBMENU, QGS_MENU_ZOOM, 550153},
    {ITEM, QGS_CMD_ZOOM_IN, 550075},
    {ITEM, QGS_CMD_ZOOM_OUT, 550102},
    {ITEM, QGS_CMD_ZOOM_MAXIMUM, 550089},
    {ITEM, QGS_CMD_ZOOM_MINIMUM, 550090},
    {END_SUBMENU, 0, 0},
    {SUBMENU, QGS_MENU_GRID, 550065},
    {ITEM, QGS_CMD_GRID_DAYS, 550039},
    {ITEM, QGS_CMD_GRID_HOURS, 550070},
    {ITEM, QGS_CMD_GRID_LABELS, 550078},
    {ITEM, QGS_CMD_GRID_ROWS, 550114},
    {END_SUBMENU, 0, 0},
    {SEPARATOR, 0, 0},
    {SUBMENU, QGS_CMD_SHOW_INFORMATION, 550074},
    {ITEM, QGS_CMD_INFO_CURRENT_OBJECT, 550098},
    {ITEM, QGS_CMD_INFO_LOAD_WARNINGS, 550052},
    {END_SUBMENU, 0, 0},
};

const MenuEntry kSettingsItems[] = {
    {SUBMENU, QGS_MENU_CALENDAR, 550025},
    {ITEM, QGS_CMD_CALENDAR_MONTH, 550091},
    {ITEM, QGS_CMD_CALENDAR_WEEKEND, 550146},
    {END_SUBMENU, 0, 0},
    {SUBMENU, QGS_MENU_BORDERS, 550023},
    {ITEM, QGS_CMD_BORDER_NONE, 550096},
    {ITEM, QGS_CMD_BORDER_STANDARD, 550130},
    {ITEM, QGS_CMD_BORDER_DIP, 550042},
    {ITEM, QGS_CMD_BORDER_BUMP, 550024},
    {ITEM, QGS_CMD_BORDER_3D, 550041},
    {SEPARATOR, 0, 0},
    {ITEM, QGS_CMD_LIGHT_COLORS, 550030},
    {ITEM, QGS_CMD_DARK_COLORS, 550029},
    {END_SUBMENU, 0, 0},
    {SUBMENU, QGS_MENU_GRID_LINES, 550065},
    {ITEM, QGS_CMD_GRID_SOLID, 550129},
    {ITEM, QGS_CMD_GRID_DOT, 550045},
    {ITEM, QGS_CMD_GRID_DASH, 550038},
    {END_SUBMENU, 0, 0},
    {SUBMENU, QGS_MENU_COLOR_SCALE, 550031},
    {ITEM, QGS_CMD_SCALE_GREEN, 550064},
    {ITEM, QGS_CMD_SCALE_RED, 550112},
    {END_SUBMENU, 0, 0},
    {SUBMENU, QGS_MENU_LINK_WIDTH, 550086},
    {ITEM, QGS_CMD_LINKS_THIN, 550136},
    {ITEM, QGS_CMD_LINKS_STANDARD, 550130},
    {ITEM, QGS_CMD_LINKS_THICK, 550135},
    {END_SUBMENU, 0, 0},
    {SUBMENU, QGS_MENU_INFO_BOX, 550073},
    {ITEM, QGS_CMD_INFO_BOX_25, 550105},
    {ITEM, QGS_CMD_INFO_BOX_50, 550106},
    {ITEM, QGS_CMD_INFO_BOX_75, 550107},
    {ITEM, QGS_CMD_INFO_BOX_CUSTOM, 550037},
    {SEPARATOR, 0, 0},
    {ITEM, QGS_CMD_SUITE_SCREENS, 550092},
    {END_SUBMENU, 0, 0},
    {SEPARATOR, 0, 0},
    {ITEM, QGS_CMD_SAVE_SETTINGS, 550117},
};

// Only the fixed head of the Window menu. BuildWindowMenu appends a separator and one item per
// open chart window after these rows.
const MenuEntry kWindowItems[] = {{ITEM, QGS_CMD_WINDOW_GRID, 550151},
                                  {ITEM, QGS_CMD_WINDOW_STACKED, 550150},
                                  {ITEM, QGS_CMD_WINDOW_SIDE_BY_SIDE, 550152}};
// RetextMenus re-texts only the ITEM rows of this table, so its separator row is passed over
// there.
const MenuEntry kHelpItems[] = {{ITEM, QGS_CMD_HELP_TOPICS, 550069},
                                {ITEM, QGS_CMD_HELP_INDEX, 550068},
                                {SEPARATOR, 0, 0},
                                {ITEM, QGS_CMD_ABOUT, 550067}};

// Ties a top-level menu's number and title message to its row table, so RetextMenus can walk all
// of them in one loop.
struct MenuList {
  long number;
  long message;
  const MenuEntry* entries;
  size_t count;
};
// Works out the row count from the array size, e.g. kWindowItems gives 3. It therefore only works
// on real arrays, not on pointers.
#define QGS_MENU_LIST(n, m, a) {n, m, a, sizeof(a) / sizeof((a)[0])}
// The menus re-texted item by item on a language change.
const MenuList kRetextedMenus[] = {
    QGS_MENU_LIST(QGS_MENU_FILE, 550054, kFileItems),
    QGS_MENU_LIST(QGS_MENU_EDIT, 550050, kEditItems),
    QGS_MENU_LIST(QGS_MENU_ANALYZE, 550016, kAnalyzeItems),
    QGS_MENU_LIST(QGS_MENU_OPTIONS, 550101, kOptionsItems),
    QGS_MENU_LIST(QGS_MENU_SETTINGS, 550124, kSettingsItems),
};

// Returns the menu text for a message number as a std::string, so callers can pass it straight to
// the menu calls.
std::string MenuText(long message) { return QGSGetMenuString(message); }

// Builds a menu from a row table using a stack of open menus. The stack starts with `menu` itself.
// SUBMENU pushes the new submenu, so the rows after it land inside that submenu, and END_SUBMENU
// pops back out. An END_SUBMENU with no matching SUBMENU would empty the stack before the next
// stack.back().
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
        // The new submenu becomes the target for every row up to its END_SUBMENU.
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

// Makes a new menu with its title and mnemonic taken from `message`. The caller owns the result;
// SetUpMenus puts each one straight into a unique_ptr member.
CMenu* QGSApplication::NewMenu(long number, long message) {
  QGS_TRACE("QGSApplication::NewMenu", HV_RET_PTR);
  HV_RETURN(new CMenu(number, MenuText(message), QGSGetMenuMnemonic(message), true));
}

// Creates every menu once and fills the tables. Then it puts a one-item placeholder menu on the
// bar and calls UpdateMenus, which swaps that placeholder for the real menus. The member menus
// must exist before UpdateMenus runs, which is why UpdateMenus returns early while fileMenu is
// still unset.
void QGSApplication::SetUpMenus(CMenuBar* prmMenuBarP) {
  QGS_TRACE("QGSApplication::SetUpMenus", HV_RET_NONE);
  HV_PRECONDITION(prmMenuBarP != 0);
  // Also returns early when the precondition check lets a null bar through, so no menu is built.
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
  // Fills languageMenu, which is created above but has no row table.
  CreateLanguageMenus();
  // These edit commands start disabled. Find is then switched back on separately.
  for (long id : {10200L, 10250L, 10300L, 10400L, 10500L, 10700L, 10900L})
    editMenu->Enable(id, false);
  editMenu->Enable(QGS_CMD_FIND, true);
  optionsMenu->Check(QGS_CMD_INFO_CURRENT_OBJECT, true);
  // The bar starts with one empty menu, which the first update replaces.
  initialMenu = std::make_unique<CMenu>(QGS_MENU_INITIAL, "");
  initialMenu->AppendItem(QGS_CMD_INITIAL_ITEM, "");
  // The bar gets only the placeholder here. UpdateMenus finds no File menu on the bar, so it
  // inserts the fixed menus in front of the placeholder and removes it.
  prmMenuBarP->AppendMenu(initialMenu.get());
  UpdateMenus();
}

// Rebuilds the Window menu each time it is called: fixed rows first, then one checked-or-unchecked
// item per chart window. The window items are numbered from QGS_CMD_WINDOW_FIRST upwards, in the
// same order as `windows`, which DoMenuCommand relies on to map a command back to a window.
void QGSApplication::BuildWindowMenu() {
  QGS_TRACE("QGSApplication::BuildWindowMenu", HV_RET_NONE);
  // The menu is filled anew in place: the bar keeps its menus from start-up.
  CMenuBar* bar = GetMenuBar();
  windowMenu->RemoveAll();
  windowMenu->SetTitle(MenuText(550149));
  windowMenu->SetMnemonic(QGSGetMenuMnemonic(550149));
  Fill(windowMenu.get(), kWindowItems, std::size(kWindowItems));
  const bool any = !windows.empty();
  // The three arrange commands are enabled only while at least one chart window is open.
  for (long id : {17010L, 17011L, 17012L}) windowMenu->Enable(id, any);
  if (any) {
    windowMenu->AppendSeparator();
    for (size_t i = 0; i < windows.size(); ++i) {
      char text[1024];
      // For example, i = 0 with fileName "plan" gives " 1 plan.gna". Anything longer than 1023
      // characters is cut off by snprintf.
      snprintf(text, sizeof text, "%2d %s.gna", static_cast<int>(i + 1),
               windows[i].fileName.c_str());
      // The item for the front window is the one shown checked.
      windowMenu->AppendItem(QGS_CMD_WINDOW_FIRST + static_cast<long>(i), text, 0, true, true,
                             windows[i].window == GetFrontWindow());
    }
  }
  // Puts the menu back in front of Help only if it is missing from the bar. Otherwise the menu
  // filled in place keeps its position.
  if (bar->FindMenu(QGS_MENU_WINDOW) == nullptr) bar->InsertMenu(windowMenu.get(), QGS_MENU_HELP);
}

// Brings the bar in line with the application's state. On the first call it swaps the placeholder
// for File, Language, Window and Help. It adds or removes the six chart menus depending on whether
// a current document exists. It sets File item states, rebuilds Window and resets the top-level
// titles. Analyze serves as the marker for the chart group: if it is on the bar, all six are taken
// to be there.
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
  // New is enabled only when data source, user and login are all non-empty, a password is present
  // and the access level is non-zero. If any one of these fails, New stays disabled.
  fileMenu->Enable(QGS_CMD_NEW, dataSource[0] != '\0' && user[0] != '\0' &&
                                    HasPassword() && login[0] != '\0' && accessLevel != 0);
  bool added = false;
  if (currentDocument != nullptr) {
    if (bar->FindMenu(QGS_MENU_ANALYZE) == nullptr) {
      // Each menu is inserted in front of Language, so the six keep this order and sit between
      // File and Language.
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
  // These File commands follow whether a chart is current.
  for (long id : {9003L, 9004L, 9007L, 9008L, 9010L, 9005L})
    fileMenu->Enable(id, currentDocument != nullptr);
  BuildWindowMenu();
  bar->Refresh();
  // Top-level titles are set again on every update, so menus that come back onto the bar show the
  // current language.
  const std::pair<long, long> titles[] = {{QGS_MENU_FILE, 550054},     {QGS_MENU_EDIT, 550050},
                                          {QGS_MENU_ANALYZE, 550016},  {QGS_MENU_OPTIONS, 550101},
                                          {QGS_MENU_SETTINGS, 550124}, {QGS_MENU_LANGUAGE, 550080},
                                          {QGS_MENU_HELP, 550066}};
  for (const auto& [number, message] : titles)
    if (CMenu* m = bar->FindMenu(number)) {
      m->SetTitle(MenuText(message));
      m->SetMnemonic(QGSGetMenuMnemonic(message));
    }
  // Chart menus that were just inserted are re-texted item by item so their items show the current
  // texts. When nothing was added, this step is skipped.
  if (added) RetextMenus();
  bar->Refresh();
}

// Sets a menu's title and then one item's text and mnemonic. If the menu is not on the bar,
// nothing changes. If the item is not found, only the title changes.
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

// Re-texts every ITEM and SUBMENU row of the five listed menus. Each call also resets that menu's
// title, so the title is set once per row. Language is then rebuilt and re-sorted, and Window and
// Help are re-texted last.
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

// Works out each language's menu text, adding " *" to the one matching dataLanguage
// (case-insensitive). It then stable-sorts `languages` by that text, so equal texts keep their
// earlier order. Each command is QGS_CMD_LANGUAGE_FIRST plus the sorted index. Unavailable
// languages get no item but still take up an index. For example, sorted [A, B unavailable, C]
// gives items FIRST and FIRST + 2. ChangeLanguage reads `languages[command - FIRST]`, so the
// commands only stay valid until the next sort.
void QGSApplication::CreateLanguageMenus() {
  QGS_TRACE("QGSApplication::CreateLanguageMenus", HV_RET_NONE);
  for (LanguageEntry& e : languages) {
    // An entry without a name message keeps its old menuText and is still sorted and listed.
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
    // The item for the interface language in force is the one shown checked.
    languageMenu->AppendItem(QGS_CMD_LANGUAGE_FIRST + static_cast<long>(i), e.menuText, 0, true,
                             true, strcasecmp(e.code.c_str(), language) == 0);
  }
}

// The one bar shows the menus of the current chart only.
CMenuBar* QGSApplication::GetCurrentChartMenuBar(const CView* prmControllerP) {
  QGS_TRACE("QGSApplication::GetCurrentChartMenuBar", HV_RET_PTR);
  if (currentDocument == nullptr || currentDocument->GetController() != prmControllerP)
    HV_RETURN(nullptr);
  HV_RETURN(GetMenuBar());
}

// Only the Views and Links menus are handled. For any other number, or if the member slot is
// empty, the incoming menu is freed when `menu` goes out of scope and the bar does not change.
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
  // The kept menu object stays the one on the bar; only its contents change.
  kept->TakeItems(menu.get());
}

// Switches the interface language to the entry for `command`. If that entry is already checked,
// nothing happens. If the entry's language file fails the version check, nothing changes.
void QGSApplication::ChangeLanguage(long command) {
  QGS_TRACE("QGSApplication::ChangeLanguage", HV_RET_NONE);
  if (languageMenu && languageMenu->FindItem(command) != nullptr &&
      languageMenu->IsChecked(command))
    return;
  // A command below QGS_CMD_LANGUAGE_FIRST gives a negative difference. Cast to size_t, that
  // becomes a huge index, which the next line rejects.
  const size_t index = static_cast<size_t>(command - QGS_CMD_LANGUAGE_FIRST);
  if (index >= languages.size()) return;
  const std::string code = languages[index].code;
  if (!QGSCheckLanguageFileVersion(code.c_str())) return;
  // The language in force before the switch is kept so it can be compared with the one in force
  // afterwards.
  const std::string before = QGSGetInterfaceLanguage();
  snprintf(language, sizeof language, "%s", code.c_str());
  QGSSetLanguage(language);
  // A file that could not be used was said: the language in force is the
  // one kept or English, and the menu marks that one.
  const std::string inForce = QGSGetInterfaceLanguage();
  if (strcasecmp(inForce.c_str(), code.c_str()) != 0) {
    snprintf(language, sizeof language, "%s", inForce.c_str());
    // If the library fell back to the language that was already in force, nothing has changed and
    // the rest is skipped.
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
  // The application title is set from its message in the new language.
  SetTitle(QGSGetMenuMessage(550238));
  if (currentDocument != nullptr) {
    // Every chart window is re-texted, whichever is in front.
    const std::vector<CDocument*> documents = GetDocuments();
    // This flag stays set while each chart document handles the language command.
    changingLanguage = true;
    for (size_t i = 1; i < documents.size(); ++i)
      if (auto* d = dynamic_cast<QGSDocument*>(documents[i])) d->DoMenuCommand(command, false, false);
    changingLanguage = false;
  } else {
    // With no chart open, the base class handles the language command.
    CApplication::DoMenuCommand(command, false, false);
  }
  // Menu texts are refreshed after the documents have handled the command.
  RetextMenus();
  GetMenuBar()->Refresh();
}

// The application's own commands are handled in the switch. After that come the language and
// window-list ranges. Anything left goes to the current document, or to the base class.
void QGSApplication::DoMenuCommand(long command, bool shift, bool control) {
  QGS_TRACE("QGSApplication::DoMenuCommand", HV_RET_NONE);
  // Only the low 16 bits count. For example, 0x12345 becomes 0x2345, and values from 0x8000 to
  // 0xFFFF become negative.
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
      // Stops at the shorter of the rectangle list and the window list.
      for (size_t i = 0; i < rects.size() && i < windows.size(); ++i)
        windows[i].window->SetDesktopFrame(
            CRect(rects[i].left, rects[i].top, rects[i].right, rects[i].bottom));
      return;
    }
    case QGS_CMD_HELP_TOPICS:
    case QGS_CMD_HELP_INDEX:
      // With no program directory, the help commands do nothing.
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
  // The valid range grows and shrinks with `windows`. With two windows, only FIRST and FIRST + 1
  // are accepted.
  if (command >= QGS_CMD_WINDOW_FIRST &&
      command < QGS_CMD_WINDOW_FIRST + static_cast<long>(windows.size())) {
    windows[static_cast<size_t>(command - QGS_CMD_WINDOW_FIRST)].window->BringToFront();
    return;
  }
  // While InDocumentCommand() is true, a command goes to the base class instead of back to the
  // document.
  if (currentDocument != nullptr && !InDocumentCommand()) {
    currentDocument->DoMenuCommand(command, shift, control);
    return;
  }
  CApplication::DoMenuCommand(command, shift, control);
}
