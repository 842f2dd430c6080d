// Placeholder bodies, replaced as this section is written.
#include "hvlib.h"

void hvvecini([[maybe_unused]] HVVector* v, [[maybe_unused]] int chunk) {}
void hvvecikp([[maybe_unused]] HVVector* v, [[maybe_unused]] int chunk) {}
void cdvecfkp() {}
int hvvecidx([[maybe_unused]] const HVVector* v, [[maybe_unused]] int index) { return 0; }
void hvvecfre([[maybe_unused]] HVVector* v) {}
void hvvecfrp([[maybe_unused]] HVVector* v) {}
HVVector* hvvecadd([[maybe_unused]] HVVector* v, [[maybe_unused]] const void* element, [[maybe_unused]] size_t size) { return nullptr; }
void hvvecins([[maybe_unused]] HVVector* v, [[maybe_unused]] const void* element, [[maybe_unused]] int index, [[maybe_unused]] size_t size) {}
void hvvecdel([[maybe_unused]] HVVector* v, [[maybe_unused]] int index, [[maybe_unused]] int n, [[maybe_unused]] size_t size) {}
void hvvecmov([[maybe_unused]] HVVector* v, [[maybe_unused]] int index, [[maybe_unused]] const void* element, [[maybe_unused]] size_t size) {}
void hvvectrc([[maybe_unused]] HVVector* v, [[maybe_unused]] int n) {}
void hvvecfit([[maybe_unused]] HVVector* v, [[maybe_unused]] size_t size) {}
void hvveccpy([[maybe_unused]] HVVector* destination, [[maybe_unused]] const HVVector* source, [[maybe_unused]] size_t size) {}
void hvvecasg([[maybe_unused]] HVVector* destination, [[maybe_unused]] const HVVector* source, [[maybe_unused]] size_t size) {}
void hvvecdps([[maybe_unused]] HVVector* destination, [[maybe_unused]] const HVVector* source) {}
void hvvecsri([[maybe_unused]] const HVVector* v, [[maybe_unused]] HVVector* index, [[maybe_unused]] HVCompare compare, [[maybe_unused]] size_t size) {}
void hvvecsrb([[maybe_unused]] HVVector* v, [[maybe_unused]] HVCompare compare, [[maybe_unused]] size_t size) {}
void hvvecsrt([[maybe_unused]] HVVector* v, [[maybe_unused]] HVCompare compare, [[maybe_unused]] size_t size) {}
int hvvecsch([[maybe_unused]] const HVVector* v, [[maybe_unused]] const HVVector* index, [[maybe_unused]] const void* key, [[maybe_unused]] HVCompare compare, [[maybe_unused]] size_t size) { return 0; }
void hvlstini([[maybe_unused]] HVList* l, [[maybe_unused]] int count, [[maybe_unused]] size_t size) {}
void hvlstfre([[maybe_unused]] HVList* l) {}
void hvlstfrp([[maybe_unused]] HVList* l) {}
int hvlstvli([[maybe_unused]] const HVList* l, [[maybe_unused]] int index) { return 0; }
void hvlstrsz([[maybe_unused]] HVList* l, [[maybe_unused]] int count, [[maybe_unused]] size_t size) {}
void hvlstadd([[maybe_unused]] HVList* l, [[maybe_unused]] int index, [[maybe_unused]] const void* element, [[maybe_unused]] size_t size) {}
void hvlstapp([[maybe_unused]] HVList* l, [[maybe_unused]] const void* element, [[maybe_unused]] size_t size) {}
void hvlstins([[maybe_unused]] HVList* l, [[maybe_unused]] const void* element, [[maybe_unused]] int index, [[maybe_unused]] size_t size) {}
void hvlstdel([[maybe_unused]] HVList* l, [[maybe_unused]] int* index, [[maybe_unused]] int n, [[maybe_unused]] size_t size) {}
void hvlstcpy([[maybe_unused]] HVList* destination, [[maybe_unused]] const HVList* source, [[maybe_unused]] size_t size) {}
void hvlstasg([[maybe_unused]] HVList* destination, [[maybe_unused]] const HVList* source, [[maybe_unused]] size_t size) {}
void hvlstsri([[maybe_unused]] const HVList* l, [[maybe_unused]] HVVector* index, [[maybe_unused]] HVCompare compare, [[maybe_unused]] size_t size) {}
void hvlstsrb([[maybe_unused]] HVList* l, [[maybe_unused]] HVCompare compare, [[maybe_unused]] size_t size) {}
void hvlstsrt([[maybe_unused]] HVList* l, [[maybe_unused]] HVCompare compare, [[maybe_unused]] size_t size) {}
int hvlstsch([[maybe_unused]] const HVList* l, [[maybe_unused]] const HVVector* index, [[maybe_unused]] const void* key, [[maybe_unused]] HVCompare compare, [[maybe_unused]] size_t size) { return 0; }
void hvlsttov([[maybe_unused]] HVList* l, [[maybe_unused]] HVVector* v) {}
void hvvectol([[maybe_unused]] HVVector* v, [[maybe_unused]] HVList* l, [[maybe_unused]] size_t size) {}
