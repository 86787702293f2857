// FxLoadedValues: the values of HKEY_CURRENT_USER that one dialog loaded,
// kept as they were stored then, and the writes of its saves. A dialog writes
// only the values its user changed, so what another run stored meanwhile in
// any other value stands; a value both changed takes this run's, the later,
// and the other run's is handed back so that the dialog can say so. Each
// write is one change under the registry's lock, as every write.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "framework/framework.h"

class FxLoadedValues {
 public:
  // A value this run wrote over what another run stored since it was loaded.
  struct Overwritten {
    CString name;     // the value's name
    CString stored;   // what the other run left, as text; empty when it deleted it
    CString written;  // what this run wrote, as text
  };

  // Forgets what was kept: the dialog loads anew.
  void Clear();
  // Read now and kept as stored (a missing value as missing); the default
  // (or 0) for a missing or unreadable one, as FxSettings reads them.
  CString GetString(const CString& key, const CString& name, const CString& defaultValue);
  DWORD GetDword(const CString& key, const CString& name);
  // Whether the value was stored when it was loaded (or last written).
  bool IsStored(const CString& key, const CString& name) const;
  // Writes the value, compared first with what is stored now: stored other
  // than as loaded (and other than what is written), it is noted as
  // overwritten. A write that succeeds is kept as the value loaded, so the
  // next save compares with it. The registry's code.
  DWORD SetString(const CString& key, const CString& name, const CString& text);
  DWORD SetDword(const CString& key, const CString& name, DWORD value);
  // The values overwritten since the last call; they are forgotten.
  std::vector<Overwritten> TakeOverwritten();

 private:
  struct Stored {
    bool present = false;
    DWORD type = 0;
    std::string data;
    bool operator==(const Stored& other) const {
      return present == other.present && (!present || (type == other.type && data == other.data));
    }
  };
  static Stored Read(const CString& key, const CString& name);
  static CString Text(const Stored& stored);
  static std::string Slot(const CString& key, const CString& name);
  DWORD Write(const CString& key, const CString& name, const Stored& value);

  std::map<std::string, Stored> m_loaded;
  std::vector<Overwritten> m_overwritten;
};
