/*
 * Turns a class id written in braces into a CLSID, and finds a ProgID's class id in the registry
 * under Software\Classes, first in the current user's hive and then in the local machine's.
 * CLSIDFromProgID reads the key's default value and hands it to ParseClassId, so a hive whose
 * value is missing, not REG_SZ, or not in the exact braced form counts as not having it.
 */
#include "win/com.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "framework/cstring.h"
#include "win/registry.h"

namespace kvx {

// Takes only the 38-character braced form, with hex digits in either case. Each pair of digits
// fills one byte, high nibble first, so the first eight digits become Data1 read big-endian:
// "{01234567-..." gives Data1 0x01234567.
bool ParseClassId(const char* text, CLSID* clsid) {
  if (text == nullptr || clsid == nullptr || std::strlen(text) != 38) return false;
  static const char kForm[] = "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}";
  uint8_t bytes[16] = {};
  int nibble = 0;
  for (int i = 0; i < 38; ++i) {
    char c = text[i];
    if (kForm[i] != 'x') {
      if (c != kForm[i]) return false;
      continue;
    }
    int value = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (value < 0) return false;
    bytes[nibble / 2] = static_cast<uint8_t>(bytes[nibble / 2] << 4 | value);
    ++nibble;
  }
  clsid->Data1 = static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
                 static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
  clsid->Data2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
  clsid->Data3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
  std::memcpy(clsid->Data4, bytes + 8, 8);
  return true;
}

}  // namespace kvx

HRESULT CLSIDFromProgID(const wchar_t* progId, CLSID* clsid) {
  if (progId == nullptr || clsid == nullptr || *progId == L'\0') return CO_E_CLASSSTRING;
  std::string key = "Software\\Classes\\" + kvx::WideToUtf8(progId) + "\\CLSID";
  for (HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    HKEY opened = nullptr;
    if (RegOpenKeyExA(hive, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) continue;
    char text[64] = {};
    // Size leaves the last byte of the zeroed buffer unwritten, so the text stays terminated even
    // when the stored value has no terminator.
    DWORD type = 0, size = sizeof(text) - 1;
    LONG status = RegQueryValueExA(opened, "", nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(opened);
    // Found is copied out only on success, so a failed lookup leaves the caller's CLSID as it was.
    CLSID found;
    if (status == ERROR_SUCCESS && type == REG_SZ && kvx::ParseClassId(text, &found)) {
      *clsid = found;
      return S_OK;
    }
  }
  return CO_E_CLASSSTRING;
}
