// The ordered collection: a list of pointers kept in insertion order, with
// positional access. It does not own its items unless ClearAndDestroy is used.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

template <class T>
class COrderedCollection {
 public:
  static constexpr size_t npos = static_cast<size_t>(-1);

  size_t Entries() const { return items_.size(); }
  bool IsEmpty() const { return items_.empty(); }
  T* Insert(T* item) { items_.push_back(item); return item; }  // appends
  T* Append(T* item) { return Insert(item); }
  T* Prepend(T* item) { return InsertAt(0, item); }
  // Inserts before position i (i == Entries() appends); nullptr when i is beyond.
  T* InsertAt(size_t i, T* item) {
    if (i > items_.size()) return nullptr;
    items_.push_back(item);  // then rotated into place
    std::rotate(items_.begin() + static_cast<std::ptrdiff_t>(i), items_.end() - 1, items_.end());
    return item;
  }
  // nullptr when i is out of range.
  T* At(size_t i) const { return i < items_.size() ? items_[i] : nullptr; }
  T* First() const { return At(0); }
  T* Last() const { return items_.empty() ? nullptr : items_.back(); }
  size_t Index(const T* item) const {
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? npos : static_cast<size_t>(it - items_.begin());
  }
  bool Contains(const T* item) const { return Index(item) != npos; }
  // Removes the first occurrence; returns it, or nullptr when absent.
  T* Remove(const T* item) { return RemoveAt(Index(item)); }
  T* RemoveAt(size_t i) {
    if (i >= items_.size()) return nullptr;
    T* item = items_[i];
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
    return item;
  }
  void Clear() { items_.clear(); }
  void ClearAndDestroy() {
    std::vector<T*> items;
    items.swap(items_);
    for (T* p : items) delete p;
  }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<T*> items_;
};
