// FxRegistry: the lowest layer of configuration access. Each operation opens
// one key, does one thing with it, closes it again and reports a Win32 code.
// Failed reads leave the caller's variables as they were, so a missing setting
// reads as the caller's initial value. No state: one object serves any number
// of calls, and nothing is kept between them.
#pragma once

#include <string>

#include "framework/framework.h"
#include "win/registry.h"

class FxRegistry {
 public:
  FxRegistry() {}
  ~FxRegistry() {}

  // Writes under HKEY_LOCAL_MACHINE when localMachine is set, else under
  // HKEY_CURRENT_USER; a missing key is created with its missing parents.
  DWORD SetValue(CString key, CString valueName, const BYTE* data, DWORD size, DWORD type, bool localMachine);
  // REG_SZ of the text's bytes, without a terminator.
  DWORD SetString(CString key, CString valueName, CString text, bool localMachine);
  // REG_DWORD, four bytes, least significant first.
  DWORD SetDword(CString key, CString valueName, DWORD value, bool localMachine);
  // REG_BINARY of the text's UTF-16 code units, without a terminator.
  DWORD SetWideString(CString key, CString valueName, const wchar_t* text, bool localMachine);

  // The value's size in bytes; 0 when it is missing or has no data.
  DWORD GetValueSize(CString key, CString valueName, bool localMachine);
  // The data size of the index-th value; ERROR_NO_MORE_ITEMS past the last one.
  DWORD GetValueSizeAt(CString key, const DWORD& index, DWORD& size, bool localMachine);
  DWORD KeyExists(CString key, bool localMachine);
  DWORD ValueExists(CString key, CString valueName, bool localMachine);
  // Any type reads as text: the bytes up to the first zero byte.
  DWORD GetString(CString key, CString valueName, CString& text, bool localMachine);
  // The value's type and its data byte for byte.
  DWORD GetValue(CString key, CString valueName, DWORD& type, std::string& data, bool localMachine);
  // Up to four bytes into value; longer data gives ERROR_MORE_DATA.
  DWORD GetDword(CString key, CString valueName, DWORD& value, bool localMachine);
  // The data into a buffer of bufferSize bytes; ERROR_MORE_DATA, with the
  // buffer untouched, when the data does not fit.
  DWORD GetBinary(CString key, CString valueName, void* buffer, DWORD bufferSize, bool localMachine);
  // Name (the caller gives 255 bytes), type, size and data of the index-th
  // value; data is a block of the C heap (or null) that is resized with
  // realloc; the caller frees it.
  DWORD EnumValueAt(const char* key, DWORD index, BYTE*& data, char* name, DWORD& type, DWORD& size,
                    bool localMachine);

  // The rest works under HKEY_CURRENT_USER only.
  // Number of subkeys; 0 on any failure.
  DWORD GetSubkeyCount(CString key);
  // Number of values, or the failing call's code.
  DWORD GetValueCount(CString key);
  // Appends the subkeys' names; false when there are none or a step fails.
  bool GetSubkeyNames(CString key, CStringArray* names);
  // The index-th subkey's name into buffer (255 bytes); null on failure.
  char* GetSubkeyNameAt(const char* key, DWORD index, char* buffer);
  // The index-th subkey's name, or name when it cannot be read; the key must open for writing too.
  CString GetSubkeyName(CString key, DWORD index, CString name);
  // Copies the source key's values and subkeys, recursively, into target
  // (created when missing; its other contents stay). Refused before anything
  // is written when target lies inside source, when a composed path would be
  // longer than 254 bytes or when a subkey name cannot be read; any failure
  // below makes the whole copy fail.
  DWORD CopyKey(const char* source, const char* target);
  DWORD DeleteValue(const char* key, const char* valueName);
  // Deletes child (a name or a path below parent) with everything below it.
  DWORD DeleteKeyTree(CString parent, CString child);
};
