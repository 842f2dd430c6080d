// Placeholder bodies, replaced as this section is written.
#include "hvlib.h"

void* hvmemmlc([[maybe_unused]] void* old, [[maybe_unused]] size_t size) { return nullptr; }
void* hvmemclc([[maybe_unused]] void* old, [[maybe_unused]] size_t size) { return nullptr; }
void* hvmemrlc([[maybe_unused]] void* block, [[maybe_unused]] size_t size) { return nullptr; }
void hvmemfre([[maybe_unused]] void* block) {}
void* hvmemdup([[maybe_unused]] const void* bytes, [[maybe_unused]] size_t size) { return nullptr; }
int hvmemnbm() { return 0; }
int hvmemdsp() { return 0; }
