// Vectors and lists of fixed-size records.
//
// Both hold their elements in one block of the library's allocator and copy
// them bytewise, element size given by the caller (sizeof of the record;
// hvlib.h has typed helpers that pass it). An HVVector grows by its chunk and
// keeps a cursor for walks; an HVList holds exactly its count of elements.
//
// Errors go through the error hook, which ends the process; when a hook
// returns (tests, Ignore in the box) the operation is left undone.
//
// An element passed to an add or insert must not lie inside the same
// container's storage: growing the storage may move it.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "hvlib.h"

namespace {

constexpr int kDefaultChunk = 10;
constexpr int kMaxChunk = 1000000;
constexpr int kKeepChunk = 20;

// Vectors initialised through hvvecikp, freed together by cdvecfkp.
HVVector keepRegistry{};

char* elementAt(void* data, int index, size_t size) {
  return static_cast<char*>(data) + static_cast<size_t>(index) * size;
}
const char* elementAt(const void* data, int index, size_t size) {
  return static_cast<const char*>(data) + static_cast<size_t>(index) * size;
}

// Resizes a storage block to bytes (0 frees it). Returns false when the
// allocator gave nothing for a non-zero size (it has reported already).
bool resize(void*& data, size_t bytes) {
  if (bytes == 0) {
    if (data != nullptr) hvmemfre(data);
    data = nullptr;
    return true;
  }
  void* block = data != nullptr ? hvmemrlc(data, bytes) : hvmemmlc(nullptr, bytes);
  if (block == nullptr) return false;
  data = block;
  return true;
}

// A new block holding a copy of bytes; nullptr for 0 bytes.
void* copyOf(const void* data, size_t bytes, size_t capacityBytes) {
  if (capacityBytes == 0) return nullptr;
  void* block = hvmemmlc(nullptr, capacityBytes);
  if (block != nullptr && bytes > 0 && data != nullptr) memcpy(block, data, bytes);
  return block;
}

void initVector(HVVector* v, int chunk) {
  v->cursor = 0;
  v->count = 0;
  v->capacity = 0;
  v->chunk = chunk == 0 ? kDefaultChunk : chunk;
  v->data = nullptr;
}

// One more element of room; false when the storage could not grow.
bool makeRoom(HVVector* v, size_t size) {
  if (v->count < v->capacity) return true;
  int capacity = v->capacity + v->chunk;
  if (!resize(v->data, static_cast<size_t>(capacity) * size)) return false;
  v->capacity = capacity;
  return true;
}

bool append(HVVector* v, const void* element, size_t size) {
  if (!makeRoom(v, size)) return false;
  memcpy(elementAt(v->data, v->count, size), element, size);
  v->count++;
  return true;
}

// Stable bubble sort of the indexes 0 to count - 1 of the elements.
void indexSort(const void* data, int count, HVVector* index, int chunk, HVCompare compare,
               size_t size) {
  hvvecini(index, chunk);
  for (int i = 0; i < count; ++i) {
    if (!append(index, &i, sizeof i)) return;
  }
  int* order = static_cast<int*>(index->data);
  for (int length = count; length > 0; --length) {
    bool swapped = false;
    for (int i = 0; i + 1 < length; ++i) {
      if (compare(elementAt(data, order[i], size), elementAt(data, order[i + 1], size)) > 0) {
        int t = order[i];
        order[i] = order[i + 1];
        order[i + 1] = t;
        swapped = true;
      }
    }
    if (!swapped) break;
  }
}

// A new block of capacity elements holding the elements in index order.
void* sortedCopy(const void* data, const HVVector* index, int capacity, size_t size) {
  void* block = hvmemmlc(nullptr, static_cast<size_t>(capacity) * size);
  if (block == nullptr) return nullptr;
  const int* order = static_cast<const int*>(index->data);
  for (int i = 0; i < index->count; ++i) {
    memcpy(elementAt(block, i, size), elementAt(data, order[i], size), size);
  }
  return block;
}

// Binary search; the result is the last probed position, -1 when empty.
int binarySearch(const void* data, int count, const HVVector* index, const void* key,
                 HVCompare compare, size_t size) {
  if (count <= 0) return -1;
  const int* order = index != nullptr ? static_cast<const int*>(index->data) : nullptr;
  int lo = 0;
  int hi = count - 1;
  for (;;) {
    int mid = lo + (hi - lo) / 2;
    int element = order != nullptr ? order[mid] : mid;
    int r = compare(key, elementAt(data, element, size));
    if (r == 0 || lo >= hi) return mid;
    if (r < 0) {
      hi = mid - 1;
    } else {
      lo = mid + 1;
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Vectors
// ---------------------------------------------------------------------------

void hvvecini(HVVector* v, int chunk) {
  HV_TRACE(12, HV_KIND_UTIL, "hvvecini", HV_RET_NONE);
  if (chunk < 0 || chunk > kMaxChunk) hvfatalhook("CHUNK:%d", chunk);
  // A negative chunk would shrink the storage on growth: it counts as the
  // default. A large one is kept.
  initVector(v, chunk < 0 ? 0 : chunk);
}

void hvvecikp(HVVector* v, int chunk) {
  HV_TRACE(12, HV_KIND_UTIL, "hvvecikp", HV_RET_NONE);
  if (v->chunk != 0) {
    v->count = 0;
    return;
  }
  hvvecini(v, chunk);
  if (keepRegistry.chunk == 0) initVector(&keepRegistry, kKeepChunk);
  append(&keepRegistry, &v, sizeof v);
}

void cdvecfkp() {
  HV_TRACE(10, HV_KIND_UTIL, "cdvecfkp", HV_RET_NONE);
  if (keepRegistry.chunk == 0) return;
  HVVector** kept = static_cast<HVVector**>(keepRegistry.data);
  for (int i = keepRegistry.count - 1; i >= 0; --i) {
    hvvecfre(kept[i]);
    kept[i]->chunk = 0;
  }
  hvvecfre(&keepRegistry);
  keepRegistry.chunk = 0;
}

int hvvecidx(const HVVector* v, int index) {
  HV_TRACE(12, HV_KIND_UTIL, "hvvecidx", HV_RET_INT);
  if (index < 0 || index >= v->count) hverrorhook("IDXINV:%d", index);
  HV_RETURN(index);
}

void hvvecfre(HVVector* v) {
  HV_TRACE(12, HV_KIND_UTIL, "hvvecfre", HV_RET_NONE);
  if (v->chunk == 0) return;
  if (v->data != nullptr) hvmemfre(v->data);
  initVector(v, v->chunk);
}

void hvvecfrp(HVVector* v) {
  HV_TRACE(12, HV_KIND_UTIL, "hvvecfrp", HV_RET_NONE);
  if (v->chunk == 0) return;
  void** pointers = static_cast<void**>(v->data);
  for (int i = 0; i < v->count; ++i) hvmemfre(pointers[i]);
  hvvecfre(v);
}

HVVector* hvvecadd(HVVector* v, const void* element, size_t size) {
  HV_TRACE(12, HV_KIND_UTIL, "hvvecadd", HV_RET_PTR);
  if (v->chunk == 0) {
    hverrorhook("CHKNUL");
    HV_RETURN(v);
  }
  append(v, element, size);
  HV_RETURN(v);
}

void hvvecins(HVVector* v, const void* element, int index, size_t size) {
  HV_TRACE(12, HV_KIND_UTIL, "hvvecins", HV_RET_NONE);
  if (index < 0 || index > v->count) {
    hverrorhook("HVVECINS : IDX:%d LVC:%d", index, v->count);
    return;
  }
  if (index == v->count) {
    hvvecadd(v, element, size);
    return;
  }
  if (!makeRoom(v, size)) return;
  memmove(elementAt(v->data, index + 1, size), elementAt(v->data, index, size),
          static_cast<size_t>(v->count - index) * size);
  memcpy(elementAt(v->data, index, size), element, size);
  v->count++;
}

void hvvecdel(HVVector* v, int index, int n, size_t size) {
  HV_TRACE(12, HV_KIND_UTIL, "hvvecdel", HV_RET_NONE);
  if (n < 0 || index < 0 || index > v->count - n) {
    hverrorhook("VECDEL I:%d N:%d LEN:%d", index, n, v->count);
    return;
  }
  if (n == 0) return;
  int following = v->count - index - n;
  if (following > 0) {
    memmove(elementAt(v->data, index, size), elementAt(v->data, index + n, size),
            static_cast<size_t>(following) * size);
  }
  v->count -= n;
  if (v->cursor >= index + n) {
    v->cursor -= n;
  } else if (v->cursor >= index) {
    v->cursor = index - 1;
  }
}

void hvvecmov(HVVector* v, int index, const void* element, size_t size) {
  HV_TRACE(12, HV_KIND_UTIL, "hvvecmov", HV_RET_NONE);
  if (index < 0 || index >= v->count) {
    hverrorhook("VECMOV <%d> L=<%d>", index, v->count);
    return;
  }
  memmove(elementAt(v->data, index, size), element, size);
}

void hvvectrc(HVVector* v, int n) {
  HV_TRACE(12, HV_KIND_UTIL, "hvvectrc", HV_RET_NONE);
  if (n < 0 || n > v->count) {
    hverrorhook("VECTRC L:%d LEN:%d", n, v->count);
    return;
  }
  v->count = n;
}

void hvvecfit(HVVector* v, size_t size) {
  HV_TRACE(12, HV_KIND_UTIL, "hvvecfit", HV_RET_NONE);
  if (v->data == nullptr) return;
  if (resize(v->data, static_cast<size_t>(v->count) * size)) v->capacity = v->count;
}

// The destination's old storage is not freed: it is taken as uninitialised
// (hvvecasg is the form for a live destination).
void hvveccpy(HVVector* destination, const HVVector* source, size_t size) {
  HV_TRACE(12, HV_KIND_UTIL, "hvveccpy", HV_RET_NONE);
  if (destination == source) return;
  *destination = *source;
  destination->data = copyOf(source->data, static_cast<size_t>(source->count) * size,
                             static_cast<size_t>(source->capacity) * size);
  if (destination->data == nullptr) destination->capacity = 0;
}

void hvvecasg(HVVector* destination, const HVVector* source, size_t size) {
  HV_TRACE(12, HV_KIND_UTIL, "hvvecasg", HV_RET_NONE);
  if (destination->chunk == 0) {
    hvveccpy(destination, source, size);
    return;
  }
  destination->cursor = 0;
  if (destination == source) return;  // freeing first would lose the elements
  if (destination->data != nullptr) hvmemfre(destination->data);
  destination->count = source->count;
  destination->capacity = source->capacity;
  destination->data = copyOf(source->data, static_cast<size_t>(source->count) * size,
                             static_cast<size_t>(source->capacity) * size);
  if (destination->data == nullptr) destination->capacity = 0;
}

// The destination's old storage is not freed (as hvveccpy).
void hvvecdps(HVVector* destination, const HVVector* source) {
  HV_TRACE(12, HV_KIND_UTIL, "hvvecdps", HV_RET_NONE);
  if (destination == source) return;
  initVector(destination, source->chunk);
  const char* const* texts = static_cast<const char* const*>(source->data);
  for (int i = 0; i < source->count; ++i) {
    char* copy = hvstrdup(texts[i]);
    if (!append(destination, &copy, sizeof copy)) {
      hvmemfre(copy);
      return;
    }
  }
}

// The index vector is initialised here; its old storage is not freed.
void hvvecsri(const HVVector* v, HVVector* index, HVCompare compare, size_t size) {
  HV_TRACE(8, HV_KIND_UTIL, "hvvecsri", HV_RET_NONE);
  indexSort(v->data, v->count, index, v->count < kMaxChunk ? v->count : kMaxChunk, compare,
            size);
}

void hvvecsrb(HVVector* v, HVCompare compare, size_t size) {
  HV_TRACE(8, HV_KIND_UTIL, "hvvecsrb", HV_RET_NONE);
  if (v->count < 2) return;
  HVVector index{};
  hvvecsri(v, &index, compare, size);
  if (index.count == v->count) {
    void* block = sortedCopy(v->data, &index, v->capacity, size);
    if (block != nullptr) {
      hvmemfre(v->data);
      v->data = block;
    }
  }
  hvvecfre(&index);
}

void hvvecsrt(HVVector* v, HVCompare compare, size_t size) {
  HV_TRACE(8, HV_KIND_UTIL, "hvvecsrt", HV_RET_NONE);
  if (v->count < 2) return;
  qsort(v->data, static_cast<size_t>(v->count), size, compare);
}

int hvvecsch(const HVVector* v, const HVVector* index, const void* key, HVCompare compare,
             size_t size) {
  HV_TRACE(12, HV_KIND_UTIL, "hvvecsch", HV_RET_INT);
  HV_RETURN(binarySearch(v->data, v->count, index, key, compare, size));
}

// ---------------------------------------------------------------------------
// Lists
// ---------------------------------------------------------------------------

// The list's old storage is not freed: it is taken as uninitialised.
void hvlstini(HVList* l, int count, size_t size) {
  HV_TRACE(12, HV_KIND_UTIL, "hvlstini", HV_RET_NONE);
  if (count < 0) {
    hverrorhook("HVLSTINI : LVC:%d", count);
    return;
  }
  l->count = 0;
  l->data = nullptr;
  if (resize(l->data, static_cast<size_t>(count) * size)) l->count = count;
}

void hvlstfre(HVList* l) {
  HV_TRACE(12, HV_KIND_UTIL, "hvlstfre", HV_RET_NONE);
  if (l->data != nullptr) hvmemfre(l->data);
  l->data = nullptr;
  l->count = 0;
}

void hvlstfrp(HVList* l) {
  HV_TRACE(12, HV_KIND_UTIL, "hvlstfrp", HV_RET_NONE);
  void** pointers = static_cast<void**>(l->data);
  for (int i = 0; i < l->count; ++i) hvmemfre(pointers[i]);
  hvlstfre(l);
}

int hvlstvli(const HVList* l, int index) {
  HV_TRACE(12, HV_KIND_UTIL, "hvlstvli", HV_RET_INT);
  if (index < 0 || index >= l->count) hverrorhook("HVLSTVLI : IDXINV:%d", index);
  HV_RETURN(index);
}

void hvlstrsz(HVList* l, int count, size_t size) {
  HV_TRACE(12, HV_KIND_UTIL, "hvlstrsz", HV_RET_NONE);
  if (count < 0) {
    hverrorhook("HVLSTRSZ : LEN:%d", count);
    return;
  }
  if (resize(l->data, static_cast<size_t>(count) * size)) l->count = count;
}

void hvlstadd(HVList* l, int index, const void* element, size_t size) {
  HV_TRACE(12, HV_KIND_UTIL, "hvlstadd", HV_RET_NONE);
  if (index < 0 || index >= l->count) {
    hverrorhook("HVLSTADD : ADD->IDX:%d LVC:%d", index, l->count);
    return;
  }
  memmove(elementAt(l->data, index, size), element, size);
}

void hvlstapp(HVList* l, const void* element, size_t size) {
  HV_TRACE(12, HV_KIND_UTIL, "hvlstapp", HV_RET_NONE);
  if (!resize(l->data, static_cast<size_t>(l->count + 1) * size)) return;
  memcpy(elementAt(l->data, l->count, size), element, size);
  l->count++;
}

void hvlstins(HVList* l, const void* element, int index, size_t size) {
  HV_TRACE(12, HV_KIND_UTIL, "hvlstins", HV_RET_NONE);
  if (index < 0 || index > l->count) {
    hverrorhook("HVLSTINS : IDX:%d LLS:%d", index, l->count);
    return;
  }
  if (index == l->count) {
    hvlstapp(l, element, size);
    return;
  }
  if (!resize(l->data, static_cast<size_t>(l->count + 1) * size)) return;
  memmove(elementAt(l->data, index + 1, size), elementAt(l->data, index, size),
          static_cast<size_t>(l->count - index) * size);
  memcpy(elementAt(l->data, index, size), element, size);
  l->count++;
}

void hvlstdel(HVList* l, int* index, int n, size_t size) {
  HV_TRACE(12, HV_KIND_UTIL, "hvlstdel", HV_RET_NONE);
  if (n < 0 || *index < 0 || *index > l->count - n) {
    hverrorhook("HVLSTDEL : I:%d N:%d LEN:%d", *index, n, l->count);
    return;
  }
  int following = l->count - *index - n;
  if (n > 0 && following > 0) {
    memmove(elementAt(l->data, *index, size), elementAt(l->data, *index + n, size),
            static_cast<size_t>(following) * size);
  }
  if (resize(l->data, static_cast<size_t>(l->count - n) * size)) l->count -= n;
  --*index;
}

// The destination's old storage is not freed (hvlstasg is the form for a
// live destination).
void hvlstcpy(HVList* destination, const HVList* source, size_t size) {
  HV_TRACE(12, HV_KIND_UTIL, "hvlstcpy", HV_RET_NONE);
  if (destination == source) return;
  size_t bytes = static_cast<size_t>(source->count) * size;
  destination->data = copyOf(source->data, bytes, bytes);
  destination->count = destination->data != nullptr ? source->count : 0;
}

void hvlstasg(HVList* destination, const HVList* source, size_t size) {
  HV_TRACE(12, HV_KIND_UTIL, "hvlstasg", HV_RET_NONE);
  if (destination == source) return;  // freeing first would lose the elements
  hvlstfre(destination);
  hvlstcpy(destination, source, size);
}

// The index vector is initialised here; its old storage is not freed.
void hvlstsri(const HVList* l, HVVector* index, HVCompare compare, size_t size) {
  HV_TRACE(8, HV_KIND_UTIL, "hvlstsri", HV_RET_NONE);
  indexSort(l->data, l->count, index, l->count, compare, size);
}

void hvlstsrb(HVList* l, HVCompare compare, size_t size) {
  HV_TRACE(8, HV_KIND_UTIL, "hvlstsrb", HV_RET_NONE);
  HVVector index{};
  hvlstsri(l, &index, compare, size);
  if (l->count > 0 && index.count == l->count) {
    void* block = sortedCopy(l->data, &index, l->count, size);
    if (block != nullptr) {
      hvmemfre(l->data);
      l->data = block;
    }
  }
  hvvecfre(&index);
}

void hvlstsrt(HVList* l, HVCompare compare, size_t size) {
  HV_TRACE(8, HV_KIND_UTIL, "hvlstsrt", HV_RET_NONE);
  if (l->count < 2) return;
  qsort(l->data, static_cast<size_t>(l->count), size, compare);
}

int hvlstsch(const HVList* l, const HVVector* index, const void* key, HVCompare compare,
             size_t size) {
  HV_TRACE(12, HV_KIND_UTIL, "hvlstsch", HV_RET_INT);
  HV_RETURN(binarySearch(l->data, l->count, index, key, compare, size));
}

// Transfers the list's storage to the vector. The list keeps referring to
// the same block: afterwards exactly one of the two may be freed or grown
// (freeing both frees the block twice). Clear the list (count 0, no data)
// when the vector is to own the elements.
void hvlsttov(HVList* l, HVVector* v) {
  HV_TRACE(12, HV_KIND_UTIL, "hvlsttov", HV_RET_NONE);
  if (v->data != nullptr && v->data != l->data) hvmemfre(v->data);
  v->data = l->data;
  v->count = l->count;
  v->capacity = l->count;
}

// Transfers the vector's storage, fitted to its count, to the list. The
// vector keeps referring to the same block: afterwards exactly one of the
// two may be freed or grown. Re-initialise the vector (hvvecini) when the
// list is to own the elements.
void hvvectol(HVVector* v, HVList* l, size_t size) {
  HV_TRACE(12, HV_KIND_UTIL, "hvvectol", HV_RET_NONE);
  if (l->data != nullptr && l->data != v->data) hvmemfre(l->data);
  l->data = nullptr;
  hvvecfit(v, size);
  l->count = v->count;
  l->data = v->data;
}
