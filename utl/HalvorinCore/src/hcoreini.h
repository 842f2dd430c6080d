// HCOREIniFile: a minimal reader of ini files. Section and key names are
// compared without regard to case over the length of the shorter name (a
// name matches any name of which it is a prefix); an empty name matches
// nothing.
#pragma once

#include "hcorestr.h"

#include <fstream>

class HCOREIniFile {
 public:
  explicit HCOREIniFile(const HCOREString& path);
  ~HCOREIniFile();
  HCOREIniFile(const HCOREIniFile&) = delete;
  HCOREIniFile& operator=(const HCOREIniFile&) = delete;

  // The value of key in section, its tokens joined by one blank; else the default.
  HCOREString GetString(const HCOREString& section, const HCOREString& key,
                        const HCOREString& defaultValue);
  // The value converted by atoi; else the default.
  int GetInt(const HCOREString& section, const HCOREString& key, int defaultValue);

  const HCOREString& Path() const { return path_; }

 private:
  bool Lookup(const HCOREString& section, const HCOREString& key, HCOREString& value);

  HCOREString path_;
  std::ifstream in_;
};
