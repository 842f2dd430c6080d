// The menu model.
#include <algorithm>

#include "framework/menu.h"

CMenu::CMenu(long number, const std::string& title, char mnemonic, bool enabled)
    : number_(number), title_(title), mnemonic_(mnemonic), enabled_(enabled) {}

// A menu still in a bar takes itself out of the bar's list and notifies it, so the bar never holds
// a pointer to a destroyed menu.
CMenu::~CMenu() {
  if (bar_) {
    auto& v = bar_->menus_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    bar_->Changed();
  }
}

// Changes are reported to the bar of the topmost parent; a menu tree that is in no bar notifies
// nobody.
void CMenu::Changed() {
  CMenu* root = this;
  while (root->parent_) root = root->parent_;
  if (root->bar_) root->bar_->Changed();
}

void CMenu::SetTitle(const std::string& title) { title_ = title; Changed(); }
void CMenu::SetMnemonic(char mnemonic) { mnemonic_ = mnemonic; Changed(); }
void CMenu::SetEnabled(bool enabled) { enabled_ = enabled; Changed(); }

void CMenu::AppendItem(long id, const std::string& title, char mnemonic, bool enabled, bool checkable,
                       bool checked) {
  auto item = std::make_unique<CMenuItem>();
  item->id_ = id;
  item->title_ = title;
  item->mnemonic_ = mnemonic;
  item->enabled_ = enabled;
  item->checkable_ = checkable;
  item->checked_ = checked;
  items_.push_back(std::move(item));
  Changed();
}

void CMenu::AppendSeparator() {
  auto item = std::make_unique<CMenuItem>();
  item->separator_ = true;
  items_.push_back(std::move(item));
  Changed();
}

// The new item takes the submenu's number as its id, along with its title, mnemonic and enabled
// state; the menu then owns the submenu through that item. A null submenu changes nothing and
// returns nullptr.
CMenu* CMenu::AppendSubmenu(std::unique_ptr<CMenu> submenu) {
  if (!submenu) return nullptr;
  auto item = std::make_unique<CMenuItem>();
  item->id_ = submenu->number_;
  item->title_ = submenu->title_;
  item->mnemonic_ = submenu->mnemonic_;
  item->enabled_ = submenu->enabled_;
  submenu->parent_ = this;
  item->submenu_ = std::move(submenu);
  CMenu* result = item->submenu_.get();
  items_.push_back(std::move(item));
  Changed();
  return result;
}

CMenu* CMenu::AppendSubmenu(long number, const std::string& title, char mnemonic) {
  return AppendSubmenu(std::make_unique<CMenu>(number, title, mnemonic));
}

// Removes the first non-separator item with this id at this level and stops. Only when this level
// has none does it search every submenu, and each submenu can then remove one match of its own.
void CMenu::RemoveItem(long id) {
  for (auto it = items_.begin(); it != items_.end(); ++it)
    if (!(*it)->separator_ && (*it)->id_ == id) {
      items_.erase(it);
      Changed();
      return;
    }
  for (auto& item : items_)
    if (item->submenu_) item->submenu_->RemoveItem(id);
}

void CMenu::RemoveAll() {
  items_.clear();
  Changed();
}

// Moves all of the source's items here, replacing the current ones, and points their submenus at
// this menu as parent; the source is left empty. A null source or this menu itself is ignored.
void CMenu::TakeItems(CMenu* source) {
  if (source == nullptr || source == this) return;
  items_ = std::move(source->items_);
  source->items_.clear();
  for (auto& item : items_)
    if (item->submenu_) item->submenu_->parent_ = this;
  Changed();
}

// Depth first, in order: an item is tested before its submenu is searched. A submenu's item
// carries the submenu's number as its id, so the match can be a submenu item.
CMenuItem* CMenu::FindItem(long id) const {
  for (const auto& item : items_) {
    if (item->separator_) continue;
    if (item->id_ == id) return item.get();
    if (item->submenu_)
      if (CMenuItem* found = item->submenu_->FindItem(id)) return found;
  }
  return nullptr;
}

// The menu itself matches before any of its descendants.
CMenu* CMenu::FindSubmenu(long number) {
  if (number_ == number) return this;
  for (const auto& item : items_)
    if (item->submenu_)
      if (CMenu* found = item->submenu_->FindSubmenu(number)) return found;
  return nullptr;
}

CMenuItem* CMenu::Item(long id) const { return FindItem(id); }

// The submenu keeps its own title, which is the one the mirror shows, so both copies are updated.
bool CMenu::SetItemTitle(long id, const std::string& title) {
  CMenuItem* item = Item(id);
  if (!item) return false;
  item->title_ = title;
  if (item->submenu_) item->submenu_->title_ = title;
  Changed();
  return true;
}

bool CMenu::SetItemMnemonic(long id, char mnemonic) {
  CMenuItem* item = Item(id);
  if (!item) return false;
  item->mnemonic_ = mnemonic;
  if (item->submenu_) item->submenu_->mnemonic_ = mnemonic;
  Changed();
  return true;
}

bool CMenu::Enable(long id, bool enabled) {
  CMenuItem* item = Item(id);
  if (!item) return false;
  item->enabled_ = enabled;
  if (item->submenu_) item->submenu_->enabled_ = enabled;
  Changed();
  return true;
}

// Sets the check mark even on an item that is not checkable.
bool CMenu::Check(long id, bool checked) {
  CMenuItem* item = Item(id);
  if (!item) return false;
  item->checked_ = checked;
  Changed();
  return true;
}

bool CMenu::IsChecked(long id) const {
  CMenuItem* item = Item(id);
  return item && item->checked_;
}

bool CMenu::IsEnabled(long id) const {
  CMenuItem* item = Item(id);
  return item && item->enabled_;
}

// Clears each menu's back pointer so that a menu destroyed later does not reach into this freed
// bar.
CMenuBar::~CMenuBar() {
  for (CMenu* m : menus_) m->bar_ = nullptr;
}

// InsertMenu appends when no menu in the bar has the number passed as before, so the menu goes
// last unless one has that number.
void CMenuBar::AppendMenu(CMenu* menu) { InsertMenu(menu, -0x7FFFFFFF); }

void CMenuBar::InsertMenu(CMenu* menu, long before) {
  if (!menu) return;
  // A menu that is already in a bar, this one included, is taken out first, so it appears in only
  // one bar and only once.
  if (menu->bar_) menu->bar_->RemoveMenu(menu->number_);
  auto it = std::find_if(menus_.begin(), menus_.end(), [&](CMenu* m) { return m->number_ == before; });
  menus_.insert(it, menu);
  menu->bar_ = this;
  Changed();
}

CMenu* CMenuBar::RemoveMenu(long number) {
  auto it = std::find_if(menus_.begin(), menus_.end(), [&](CMenu* m) { return m->number_ == number; });
  if (it == menus_.end()) return nullptr;
  CMenu* m = *it;
  menus_.erase(it);
  m->bar_ = nullptr;
  Changed();
  return m;
}

CMenu* CMenuBar::FindMenu(long number) const {
  for (CMenu* m : menus_)
    if (m->number_ == number) return m;
  return nullptr;
}

CMenuItem* CMenuBar::FindItem(long id) const {
  for (CMenu* m : menus_)
    if (CMenuItem* item = m->FindItem(id)) return item;
  return nullptr;
}

// In CApplication, onRefresh mirrors the bar at once, while onChanged only schedules a mirror.
void CMenuBar::Refresh() {
  if (onRefresh) onRefresh();
}

void CMenuBar::Changed() {
  if (onChanged) onChanged();
}
