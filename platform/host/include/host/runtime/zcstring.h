// The host's string: the class-library string (UTF-8), with the few members
// that host code spells its own way. It converts freely to and from CString.
#pragma once

#include "framework/cstring.h"

class ZcString : public CString {
 public:
  ZcString() = default;
  ZcString(const char* s) : CString(s) {}
  ZcString(const std::string& s) : CString(s) {}
  ZcString(const CString& s) : CString(s) {}

  bool isEmpty() const { return IsEmpty(); }
  const char* kszPtr() const { return GetString(); }
  const char* constPtr() const { return GetString(); }
  // Length in characters (UTF-8 code points), not bytes.
  int length() const;
  int compareNoCase(const char* s) const { return CompareNoCase(s); }
};

namespace kvx {
namespace host {
// Number of UTF-8 code points in `text` (a continuation byte starts none).
KVX_PLATFORM_API int Utf8CodePointCount(const char* text);
}  // namespace host
}  // namespace kvx

inline int ZcString::length() const { return kvx::host::Utf8CodePointCount(GetString()); }
