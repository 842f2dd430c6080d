/*
 * Tests menus, the menu bar and COrderedCollection without any window. editMenu builds the tree
 * the menu tests share: two items, a separator and the Snap submenu with two more, so a lookup by
 * number has to reach into the submenu. The bar is given stack menus as well as one heap menu, and
 * it has to forget the heap one once that menu is destroyed.
 */
#include <gtest/gtest.h>

#include "framework/menu.h"
#include "framework/ordered.h"

namespace {

std::unique_ptr<CMenu> editMenu() {
  auto m = std::make_unique<CMenu>(10000, "Edit", 'E');
  m->AppendItem(10100, "On", 'O');
  // The false here leaves Undo disabled, which the state test expects at its start.
  m->AppendItem(10200, "Undo       \tCtrl+Z", 'U', false);
  m->AppendSeparator();
  CMenu* snap = m->AppendSubmenu(10800, "Snap", 'S');
  snap->AppendItem(10801, "Grid", 'G', true, true);
  snap->AppendItem(10802, "Calendar", 'C');
  return m;
}

TEST(Menu, FindsItemsAlsoInsideSubmenus) {
  auto m = editMenu();
  ASSERT_NE(nullptr, m->FindItem(10801));
  EXPECT_EQ("Grid", m->FindItem(10801)->GetTitle());
  EXPECT_EQ('G', m->FindItem(10801)->GetMnemonic());
  ASSERT_NE(nullptr, m->FindItem(10800));
  EXPECT_NE(nullptr, m->FindItem(10800)->GetSubmenu());
  EXPECT_EQ(nullptr, m->FindItem(99999));
  EXPECT_EQ(nullptr, m->FindItem(0));  // separators have no number
  // Only the top level counts: On, Undo, the separator and Snap; Snap's two items are not
  // included.
  EXPECT_EQ(4u, m->GetItems().size());
}

TEST(Menu, StateByNumberAnywhereInTheMenu) {
  auto m = editMenu();
  EXPECT_FALSE(m->IsEnabled(10200));
  EXPECT_TRUE(m->Enable(10200, true));
  EXPECT_TRUE(m->IsEnabled(10200));
  EXPECT_FALSE(m->IsChecked(10802));
  EXPECT_TRUE(m->Check(10802, true));
  EXPECT_TRUE(m->IsChecked(10802));
  EXPECT_TRUE(m->SetItemTitle(10802, "Kalender"));
  EXPECT_TRUE(m->SetItemMnemonic(10802, 'K'));
  EXPECT_EQ("Kalender", m->FindItem(10802)->GetTitle());
  EXPECT_EQ('K', m->FindItem(10802)->GetMnemonic());
  // An unknown number gives false from both Check and IsChecked, not an error.
  EXPECT_FALSE(m->Check(4242, true));
  EXPECT_FALSE(m->IsChecked(4242));
  m->RemoveItem(10801);
  EXPECT_EQ(nullptr, m->FindItem(10801));
}

TEST(MenuBar, InsertsInFrontRemovesAndForgetsDestroyedMenus) {
  CMenuBar bar;
  int changes = 0;
  bar.onChanged = [&] { ++changes; };
  CMenu file(9000, "File", 'F'), help(18000, "Help", 'H'), window(17000, "Window", 'W');
  auto edit = editMenu();
  bar.AppendMenu(&file);
  bar.AppendMenu(&help);
  // InsertMenu puts the menu in front of the one with the given number, so Window goes before Help
  // and Edit before Window: 9000, 10000, 17000, 18000.
  bar.InsertMenu(&window, 18000);
  bar.InsertMenu(edit.get(), 17000);
  std::vector<long> order;
  for (CMenu* m : bar.GetMenus()) order.push_back(m->GetNumber());
  EXPECT_EQ((std::vector<long>{9000, 10000, 17000, 18000}), order);
  EXPECT_EQ(edit.get(), bar.FindMenu(10000));
  EXPECT_NE(nullptr, bar.FindItem(10801));
  // RemoveMenu returns the menu it took out, and null when no menu has that number any more.
  EXPECT_EQ(&window, bar.RemoveMenu(17000));
  EXPECT_EQ(nullptr, bar.RemoveMenu(17000));
  EXPECT_EQ(nullptr, bar.FindMenu(17000));
  int before = changes;
  edit->FindSubmenu(10800)->Check(10801, true);  // a change deep inside reaches the bar
  EXPECT_GT(changes, before);
  // Destroying the Edit menu takes it out of the bar, which leaves File and Help.
  edit.reset();
  EXPECT_EQ(nullptr, bar.FindMenu(10000));
  EXPECT_EQ(2u, bar.GetMenus().size());
}

// Positions count from zero: inserting a and c, then b at 1, gives a, b, c, so c is at 2; At(3)
// past the end and InsertAt(9) both give null, and Index of an absent pointer gives npos.
TEST(OrderedCollection, KeepsOrderAndPositions) {
  int a = 1, b = 2, c = 3;
  COrderedCollection<int> list;
  EXPECT_TRUE(list.IsEmpty());
  list.Insert(&a);
  list.Insert(&c);
  list.InsertAt(1, &b);
  EXPECT_EQ(3u, list.Entries());
  EXPECT_EQ(&b, list.At(1));
  EXPECT_EQ(nullptr, list.At(3));
  EXPECT_EQ(2u, list.Index(&c));
  EXPECT_EQ(COrderedCollection<int>::npos, list.Index(nullptr));
  EXPECT_EQ(nullptr, list.InsertAt(9, &a));
  EXPECT_EQ(&b, list.Remove(&b));
  EXPECT_EQ(nullptr, list.Remove(&b));
  EXPECT_EQ(&c, list.At(1));
  list.Prepend(&b);
  EXPECT_EQ(&b, list.First());
  EXPECT_EQ(&c, list.Last());
  // Clear only forgets the pointers, which point at stack ints here; ClearAndDestroy below also
  // deletes what they point at.
  list.Clear();
  EXPECT_TRUE(list.IsEmpty());
  COrderedCollection<int> owned;
  owned.Insert(new int(5));
  owned.Insert(new int(6));
  owned.ClearAndDestroy();  // no leak under the sanitizer
  EXPECT_EQ(0u, owned.Entries());
}

}  // namespace
