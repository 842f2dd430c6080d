// The check of a format that comes from outside the program (a translated
// message text) beyond the arguments it reads (hvfmtargs, hvlib.h).
#pragma once

// The widest field the formatter hvvsnfmt prints: a wider width or
// precision counts as this one.
constexpr long long HV_FMT_MAX_FIELD = 1024;

// 1 when a directive of the format writes its width or precision wider than
// the formatter prints (HV_FMT_MAX_FIELD): hvvsnfmt bounds such a field,
// but the run time's formatters pad it whole, and a format from outside
// must not make a text take longer than a plain one. A "*" width or
// precision comes from the caller and is not looked at.
int hvfmtwide(const char* format);
