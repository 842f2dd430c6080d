// The library's allocator: the standard allocator with a count of the
// blocks alive, and free-print lines of kind 13 for every block taken or
// given back.
#include "hvlib.h"

#include <cstdlib>
#include <cstring>

namespace {

int g_liveBlocks = 0;

// Writes an allocator line when the allocator's kind is printing.
// The address is taken before the block is given back.
void printBlock(long address, const char* what) {
  hvdbgsel(HV_KIND_MEMORY);
  if (hvdbgtst()) hvdbgprt("%10ld - %s", address, what);
}

long addressOf(const void* block) { return static_cast<long>(reinterpret_cast<intptr_t>(block)); }

}  // namespace

void* hvmemmlc(void* old, size_t size) {
  HV_TRACE_ARGS(24, HV_KIND_UTIL, "hvmemmlc", HV_RET_PTR, "%d", static_cast<int>(size));
  if (old != nullptr) hvfatalhook("!= NULL");
  if (size == 0) HV_RETURN(static_cast<void*>(nullptr));
  void* block = std::malloc(size);
  if (block == nullptr) {
    hverrorhook("MEM size=<%d>", static_cast<int>(size));
    HV_RETURN(static_cast<void*>(nullptr));
  }
  ++g_liveBlocks;
  printBlock(addressOf(block), "HVMLC");
  HV_RETURN(block);
}

void* hvmemclc(void* old, size_t size) {
  HV_TRACE_ARGS(24, HV_KIND_UTIL, "hvmemclc", HV_RET_PTR, "%d", static_cast<int>(size));
  void* block = hvmemmlc(old, size);
  if (block != nullptr) std::memset(block, 0, size);
  HV_RETURN(block);
}

void* hvmemrlc(void* block, size_t size) {
  HV_TRACE_ARGS(24, HV_KIND_UTIL, "hvmemrlc", HV_RET_PTR, "%d", static_cast<int>(size));
  if (size == 0) {
    hvmemfre(block);
    HV_RETURN(static_cast<void*>(nullptr));
  }
  if (block == nullptr) {
    hvfatalhook("== NULL");
    HV_RETURN(hvmemmlc(nullptr, size));
  }
  // The old block's line is written while the block is still ours.
  printBlock(addressOf(block), "HVFRE");
  void* resized = std::realloc(block, size);
  if (resized == nullptr) {
    hverrorhook("MEM realloc size = %d", static_cast<int>(size));
    HV_RETURN(static_cast<void*>(nullptr));
  }
  printBlock(addressOf(resized), "HVMLC");
  HV_RETURN(resized);
}

void hvmemfre(void* block) {
  HV_TRACE(24, HV_KIND_UTIL, "hvmemfre", HV_RET_NONE);
  if (block == nullptr) return;
  if (g_liveBlocks < 1) hvfatalhook("NBALL");
  printBlock(addressOf(block), "HVFRE");
  std::free(block);
  --g_liveBlocks;
}

void* hvmemdup(const void* bytes, size_t size) {
  HV_TRACE_ARGS(18, HV_KIND_UTIL, "hvmemdup", HV_RET_PTR, "%d", static_cast<int>(size));
  void* block = hvmemmlc(nullptr, size);
  if (block != nullptr && bytes != nullptr) std::memcpy(block, bytes, size);
  HV_RETURN(block);
}

int hvmemnbm() {
  HV_TRACE(18, HV_KIND_UTIL, "hvmemnbm", HV_RET_INT);
  HV_RETURN(g_liveBlocks);
}

int hvmemdsp() {
  HV_TRACE(18, HV_KIND_UTIL, "hvmemdsp", HV_RET_INT);
  HV_RETURN(0);
}
