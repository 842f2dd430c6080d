#include "hcoreini.h"

#include <fcntl.h>
#include <unistd.h>

#include "files/fileopen.h"
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
// Lines are read whole and used up to this many characters.
constexpr size_t kLineLimit = 254;

bool namesMatch(const char* a, size_t alen, const char* b, size_t blen) {
  size_t n = alen < blen ? alen : blen;
  if (n == 0) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool readLine(std::ifstream& in, std::string& line) {
  const bool first = in.tellg() == std::streampos(0);
  if (!std::getline(in, line)) return false;
  // A file saved with a byte-order mark starts with one; it is no part of
  // the first line.
  if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > kLineLimit) line.resize(kLineLimit);
  return true;
}

// Splits off the next token delimited by any of delims, after skipping
// leading delimiters (as strtok does); pos moves past the delimiter that
// ended the token. False when no token is left.
bool nextToken(const std::string& line, size_t& pos, const char* delims, std::string& token) {
  size_t begin = line.find_first_not_of(delims, pos);
  if (begin == std::string::npos) {
    pos = line.size();
    return false;
  }
  size_t end = line.find_first_of(delims, begin);
  if (end == std::string::npos) end = line.size();
  token.assign(line, begin, end - begin);
  pos = end < line.size() ? end + 1 : end;
  return true;
}
}  // namespace

HCOREIniFile::HCOREIniFile(const HCOREString& path) : path_(path) {
  // A new file is never created here; the stream is opened for reading only,
  // and only on a regular file: a pipe, a device or a folder in its place
  // is never waited on nor read, and every lookup then finds nothing.
  const int fd = fileopen::OpenRegular(path.Data(), O_RDONLY, 0, nullptr);
  if (fd < 0) return;
  in_.open(fileopen::DescriptorPath(fd), std::ios::in);
  if (!in_.is_open()) {
    in_.clear();
    in_.open(path.Data(), std::ios::in);
  }
  ::close(fd);
}

HCOREIniFile::~HCOREIniFile() = default;

bool HCOREIniFile::Lookup(const HCOREString& section, const HCOREString& key, HCOREString& value) {
  if (!in_.is_open()) return false;
  in_.clear();
  in_.seekg(0);
  std::string line;
  bool inSection = false;
  while (!inSection) {
    if (!readLine(in_, line)) return false;
    if (line.empty() || line[0] != '[') continue;
    size_t close = line.find(']', 1);
    std::string name = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    inSection = namesMatch(name.data(), name.size(), section.Data(), section.Length());
  }
  while (readLine(in_, line)) {
    if (!line.empty() && line[0] == ';') continue;
    size_t pos = 0;
    std::string token;
    if (!nextToken(line, pos, " \t=", token)) continue;
    if (token[0] == '[') return false;
    if (!namesMatch(token.data(), token.size(), key.Data(), key.Length())) continue;
    if (!nextToken(line, pos, " =\t", token)) return false;
    std::string joined = token;
    while (nextToken(line, pos, " \t", token)) joined += " " + token;
    value = HCOREString(joined);
    return true;
  }
  return false;
}

HCOREString HCOREIniFile::GetString(const HCOREString& section, const HCOREString& key,
                                    const HCOREString& defaultValue) {
  HCOREString value;
  return Lookup(section, key, value) ? value : defaultValue;
}

int HCOREIniFile::GetInt(const HCOREString& section, const HCOREString& key, int defaultValue) {
  HCOREString value;
  return Lookup(section, key, value) ? std::atoi(value.Data()) : defaultValue;
}
