// Placeholder bodies, replaced as this section is written.
#include "hvlib.h"

char* hvstrdup([[maybe_unused]] const char* text) { return nullptr; }
char* hvstrcat([[maybe_unused]] char* text, [[maybe_unused]] const char* added) { return nullptr; }
void hvstrchk([[maybe_unused]] HVGrowText* record, [[maybe_unused]] const char* text) {}
char* hvstrlft([[maybe_unused]] const char* text, [[maybe_unused]] int n) { return nullptr; }
char* hvstrrgh([[maybe_unused]] const char* text, [[maybe_unused]] int n) { return nullptr; }
void hvstrset([[maybe_unused]] char* buffer, [[maybe_unused]] int character, [[maybe_unused]] int n) {}
void hvstrstb([[maybe_unused]] char* buffer, [[maybe_unused]] int size) {}
int hvstrbln([[maybe_unused]] const char* text) { return 0; }
int hvstrful([[maybe_unused]] const char* text, [[maybe_unused]] int character) { return 0; }
void hvstrcac([[maybe_unused]] char* text, [[maybe_unused]] int character, [[maybe_unused]] int mode) {}
void hvstrcpb([[maybe_unused]] char* text) {}
void hvstrctb([[maybe_unused]] char* text) {}
void hvstrcab([[maybe_unused]] char* text) {}
void hvstrcl0([[maybe_unused]] char* text, [[maybe_unused]] int mode) {}
void hvrmvbl([[maybe_unused]] char* text) {}
char* hvrmvtab([[maybe_unused]] const char* text, [[maybe_unused]] int tabLength) { return nullptr; }
void hvstrctz([[maybe_unused]] char* text) {}
void hvstrfmz([[maybe_unused]] char* buffer, [[maybe_unused]] size_t size, [[maybe_unused]] const char* format, [[maybe_unused]] double value) {}
char* hvdblstr([[maybe_unused]] char* buffer, [[maybe_unused]] double value, [[maybe_unused]] int width, [[maybe_unused]] int precision) { return nullptr; }
void hvstrupr([[maybe_unused]] char* text) {}
void hvstrlwr([[maybe_unused]] char* text) {}
int hvstricm([[maybe_unused]] const char* a, [[maybe_unused]] const char* b) { return 0; }
int hvstrnic([[maybe_unused]] const char* a, [[maybe_unused]] const char* b, [[maybe_unused]] int n) { return 0; }
char* hvmbsstr([[maybe_unused]] const char* text, [[maybe_unused]] const char* searched) { return nullptr; }
char* hvmbsrst([[maybe_unused]] const char* text, [[maybe_unused]] const char* searched) { return nullptr; }
char* hvmbschr([[maybe_unused]] const char* text, [[maybe_unused]] int character) { return nullptr; }
char* hvmbsrch([[maybe_unused]] const char* text, [[maybe_unused]] int character) { return nullptr; }
char* hvmbsinc([[maybe_unused]] const char* position) { return nullptr; }
char* hvmbstok([[maybe_unused]] char* text, [[maybe_unused]] const char* delimiters) { return nullptr; }
void hvmbsnct([[maybe_unused]] char* destination, [[maybe_unused]] const char* source, [[maybe_unused]] size_t n) {}
void hvmbsncp([[maybe_unused]] char* destination, [[maybe_unused]] const char* source, [[maybe_unused]] size_t n) {}
int hvstrptn([[maybe_unused]] const char* text, [[maybe_unused]] const char* pattern, [[maybe_unused]] int ignoreCase) { return 0; }
void hvsplpth([[maybe_unused]] const char* path, [[maybe_unused]] char* directory, [[maybe_unused]] size_t directorySize, [[maybe_unused]] char* name, [[maybe_unused]] size_t nameSize, [[maybe_unused]] char* extension, [[maybe_unused]] size_t extensionSize) {}
void hvsetlcl([[maybe_unused]] const char* localeName) {}
double hvround([[maybe_unused]] double x) { return 0.0; }
double hvtrunc([[maybe_unused]] double x) { return 0.0; }
double hvtrndec([[maybe_unused]] double x, [[maybe_unused]] int decimals) { return 0.0; }
double hvrnddec([[maybe_unused]] double x, [[maybe_unused]] int decimals) { return 0.0; }
double hvceltol([[maybe_unused]] double x, [[maybe_unused]] int decimals) { return 0.0; }
int hvrand() { return 0; }
void hvsrand([[maybe_unused]] unsigned seed) {}
double hvatof([[maybe_unused]] const char* text) { return 0.0; }
void hveuclid([[maybe_unused]] int* a, [[maybe_unused]] int* b) {}
int hventsig([[maybe_unused]] double x) { return 0; }
int hvdecsig([[maybe_unused]] double x, [[maybe_unused]] int precision) { return 0; }
void hvnbcsgn([[maybe_unused]] int* integerDigits, [[maybe_unused]] int* decimals, ...) {}
