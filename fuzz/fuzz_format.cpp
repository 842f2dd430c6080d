// The text formatter on formats from outside, as a translated message text
// reaches it: a format is printed only when the check (hvfmtargs) lists
// exactly the arguments the caller passes, and then with those arguments.
//
// Input: one byte for the size of the output, one byte that picks the
// caller, then the format (up to a NUL). The callers are those of the
// program's message texts, and one that passes whatever the format lists
// (up to three arguments of any kind the formatter reads).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_common.h"

namespace {

int g_object = 0;
const char* const kText = "plant.V01";

std::vector<std::string> Split(const std::string& list) {
  std::vector<std::string> items;
  size_t start = 0;
  while (start <= list.size() && !list.empty()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    items.push_back(list.substr(start, comma - start));
    start = comma + 1;
  }
  return items;
}

void Check(const char* buffer, size_t size, int length) {
  if (length < 0 || static_cast<size_t>(length) >= size) std::abort();
  if (std::strlen(buffer) != static_cast<size_t>(length)) std::abort();
}

// Formats with one argument of each listed kind, in order.
template <int Depth, class... Args>
bool FormatWith(const std::vector<std::string>& kinds, size_t at, char* buffer, size_t size,
                const char* format, Args... args) {
  if (at == kinds.size()) {
    Check(buffer, size, hvsnfmt(buffer, size, format, args...));
    return true;
  }
  if constexpr (Depth > 0) {
    const std::string& k = kinds[at];
    auto next = [&](auto value) {
      return FormatWith<Depth - 1>(kinds, at + 1, buffer, size, format, args..., value);
    };
    if (k == "d") return next(-42);
    if (k == "ld") return next(-1234567890123L);
    if (k == "lld") return next(9876543210LL);
    if (k == "zu") return next(size_t{77});
    if (k == "jd") return next(intmax_t{-5});
    if (k == "td") return next(ptrdiff_t{6});
    if (k == "f") return next(3.25);
    if (k == "Lf") return next(2.5L);
    if (k == "c") return next(static_cast<int>('x'));
    if (k == "s") return next(kText);
    if (k == "b") return next(1);
    if (k == "p") return next(static_cast<const void*>(&g_object));
  }
  return false;  // more arguments, or a kind no caller passes
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzutil::InstallHooks();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t outputSize = data[0] == 0 ? 1024 : data[0];
  const int caller = data[1] % 5;
  std::string format(reinterpret_cast<const char*>(data + 2), size - 2);
  format.resize(std::strlen(format.c_str()));

  const std::string list = hvfmtargs(format.c_str());
  std::vector<char> buffer(outputSize);
  switch (caller) {
    case 0:
      if (list == "s,d,s,ld")
        Check(buffer.data(), outputSize,
              hvsnfmt(buffer.data(), outputSize, format.c_str(), kText, 12, "99 1", 99L));
      break;
    case 1:
      if (list == "s,d,ld,ld")
        Check(buffer.data(), outputSize,
              hvsnfmt(buffer.data(), outputSize, format.c_str(), kText, 12, 4L, 5L));
      break;
    case 2:
      if (list == "s")
        Check(buffer.data(), outputSize, hvsnfmt(buffer.data(), outputSize, format.c_str(), kText));
      break;
    case 3:
      if (list == "d")
        Check(buffer.data(), outputSize, hvsnfmt(buffer.data(), outputSize, format.c_str(), 3));
      break;
    default:
      if (list.find('?') == std::string::npos)
        (void)FormatWith<3>(Split(list), 0, buffer.data(), outputSize, format.c_str());
      break;
  }
  return 0;
}
