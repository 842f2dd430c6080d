// The menu model: menus with numbered items, separators and submenus, titles
// with mnemonics, enabled and checked states. The application's bar (and a
// window's own bar, when it has one) is mirrored into the task window's
// QMenuBar; the mirror follows every change. Titles never contain "&": the
// mnemonic is a separate character. No keyboard shortcuts are registered;
// a text after a tab is shown as a hint only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CMenu;
class CMenuBar;

class CMenuItem {
 public:
  long GetId() const { return id_; }
  const std::string& GetTitle() const { return title_; }
  char GetMnemonic() const { return mnemonic_; }
  bool IsEnabled() const { return enabled_; }
  bool IsChecked() const { return checked_; }
  bool IsCheckable() const { return checkable_; }
  bool IsSeparator() const { return separator_; }
  CMenu* GetSubmenu() const { return submenu_.get(); }

 private:
  friend class CMenu;
  long id_ = 0;
  std::string title_;
  char mnemonic_ = 0;
  bool enabled_ = true, checked_ = false, checkable_ = false, separator_ = false;
  std::unique_ptr<CMenu> submenu_;
};

class CMenu {
 public:
  CMenu(long number, const std::string& title, char mnemonic = 0, bool enabled = true);
  ~CMenu();
  CMenu(const CMenu&) = delete;
  CMenu& operator=(const CMenu&) = delete;

  long GetNumber() const { return number_; }
  const std::string& GetTitle() const { return title_; }
  char GetMnemonic() const { return mnemonic_; }
  bool IsEnabled() const { return enabled_; }
  void SetTitle(const std::string& title);
  void SetMnemonic(char mnemonic);
  void SetEnabled(bool enabled);

  void AppendItem(long id, const std::string& title, char mnemonic = 0, bool enabled = true,
                  bool checkable = false, bool checked = false);
  void AppendSeparator();
  // The submenu is owned by this menu; returns it.
  CMenu* AppendSubmenu(std::unique_ptr<CMenu> submenu);
  CMenu* AppendSubmenu(long number, const std::string& title, char mnemonic = 0);
  void RemoveItem(long id);
  void RemoveAll();
  // Replaces the items by those of the other menu, which is left empty.
  void TakeItems(CMenu* source);

  const std::vector<std::unique_ptr<CMenuItem>>& GetItems() const { return items_; }
  // Finds an item (or a submenu's entry) by number, also inside submenus.
  CMenuItem* FindItem(long id) const;
  CMenu* FindSubmenu(long number);  // this menu or a submenu by number

  // Item state by number, searched in submenus too; false when absent.
  bool SetItemTitle(long id, const std::string& title);
  bool SetItemMnemonic(long id, char mnemonic);
  bool Enable(long id, bool enabled);
  bool Check(long id, bool checked);
  bool IsChecked(long id) const;
  bool IsEnabled(long id) const;

 private:
  friend class CMenuBar;
  void Changed();
  CMenuItem* Item(long id) const;

  long number_;
  std::string title_;
  char mnemonic_;
  bool enabled_;
  std::vector<std::unique_ptr<CMenuItem>> items_;
  CMenu* parent_ = nullptr;
  CMenuBar* bar_ = nullptr;
};

// A bar of menus. It does not own its menus; a menu that is destroyed leaves
// the bar.
class CMenuBar {
 public:
  CMenuBar() = default;
  ~CMenuBar();
  CMenuBar(const CMenuBar&) = delete;
  CMenuBar& operator=(const CMenuBar&) = delete;

  void AppendMenu(CMenu* menu);
  // Inserts in front of the menu numbered `before`; appends when absent.
  void InsertMenu(CMenu* menu, long before);
  // Takes the menu out of the bar (not destroyed); returns it or nullptr.
  CMenu* RemoveMenu(long number);
  CMenu* FindMenu(long number) const;  // a menu of the bar by number
  // An item anywhere in the bar's menus.
  CMenuItem* FindItem(long id) const;
  const std::vector<CMenu*>& GetMenus() const { return menus_; }

  // Shows the current state in the mirror at once (otherwise it follows on
  // the next pass of the event loop).
  void Refresh();
  // Called (once per batch of changes) when the model changed.
  std::function<void()> onChanged;
  std::function<void()> onRefresh;
  void Changed();

 private:
  friend class CMenu;
  std::vector<CMenu*> menus_;
};
