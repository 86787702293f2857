// Libraries found at run time by a registry value: the path is a string
// value under "Software\DORVEK Software\KVX\modz11\" of the current user
// (the dialog library "SYMEXP.DLL", the table editor "SYMTBL.DLL", the
// drafting-traits library "SYLDB", the catalog database library "ORVDB", the
// settings module "WENCFG.DLL", ...). Every deliverable that loads a library
// this way compiles this one loader; each caller chooses only the words the
// user is told when the library cannot be had.
//
// A library of that path that is already loaded in the process is used
// without taking a reference, and is never released by the caller: it stays
// loaded for whoever loaded it. Only a library the loader loaded itself is
// released after the call, once. A library called again and again (the
// catalog database library) is kept instead (KeptModule): loaded once and
// held until the deliverable that keeps it is unloaded.
#pragma once

#include "framework/framework.h"
#include "win/module.h"

namespace kvx {
namespace loader {

// What the user is told when the library cannot be had. The base class says
// it in the words most callers share; a caller with words of its own
// overrides the steps that differ.
class LoadReports {
 public:
  virtual ~LoadReports() = default;

  // Whether a value that is missing or empty (its size 0: "#1") is told
  // apart from a value that reads as no path ("#2"). By default both are "#2".
  virtual bool TellsEmptyValueApart() const { return false; }
  // The settings accessor could not be made.
  virtual void SettingsUnavailable() const;
  // No path: reason 1 the value is missing or empty, 2 it reads as no path,
  // 3 reading it raised an exception (after ReadFailed).
  virtual void NotConfigured(int reason) const;
  // Reading the value raised an exception; e is null for one that is no
  // class-library exception. The default reports e and says "#3".
  virtual void ReadFailed(CException* e) const;
  // The system could not load the library of that path (error: the system's
  // code, which a message shows with LoadFailureReason beside it). The
  // default says nothing.
  virtual void LoadFailed(const CString& path, DWORD error) const;
  // The library, or a hive that names it, could have been written or named
  // by another user (win/runas/trusted.h): it is not loaded. The default says why.
  virtual void Refused(const std::string& why) const;
  // Loading raised an exception (null e: no class-library exception); the
  // library is already released when this call had loaded it.
  virtual void LoadRaised(CException* e) const;

 protected:
  // The exception's own report; the exception is deleted.
  static void Report(CException* e);
};

// The library the value names: the one of that path already loaded (then
// loadedHere is false), else a new load (loadedHere true: release it with
// ReleaseModule). Null, after telling the user through `reports`, when it
// cannot be had.
HMODULE LoadModuleByRegistryValue(const char* valueName, bool& loadedHere, const LoadReports& reports);
HMODULE LoadModuleByRegistryValue(const char* valueName, bool& loadedHere);
// As above, but a library already loaded gets a reference of its own too
// (loadedHere is then true as well), and `path` is the path it was loaded by.
HMODULE LoadOwnReference(const char* valueName, const LoadReports& reports, CString& path);
// Releases a library that LoadModuleByRegistryValue loaded itself and clears
// both; a library that was loaded before stays loaded.
void ReleaseModule(HMODULE& module, bool& loadedHere);
// Tells the user that the library the value names lacks an export: "В
// библиотеке <path> нет функции "name". См. <Проблемы установки> -
// конфигурация библиотек." (no owner, exclamation, "Ошибка приложения").
void TellMissingExport(const char* valueName, const char* exportName);

// Why the system could not load the library of `path`, in its own words,
// while LoadFailed is told: "No such file or directory", or what the
// dynamic loader said (a library it needs that is missing, a file that is
// no library). The code of the failed load is another system's number; a
// message that shows it shows this beside it.
CString LoadFailureReason(const CString& path);

// What the two holders below share: the held library, its exports, and a
// call into it through the holder's Load.
template <class Holder>
class HeldModule {
 public:
  HMODULE Get() const { return m_module; }
  // An export of the held library cast to its type; null without a library
  // or without that export.
  template <class Fn>
  Fn Export(const char* name) const {
    return m_module != nullptr ? reinterpret_cast<Fn>(GetProcAddress(m_module, name)) : nullptr;
  }

 protected:
  HeldModule(const char* valueName, const LoadReports* reports);
  // Loads the library and runs body (which looks its exports up with
  // Export). No library gives `neutral`; an exception is reported and gives
  // `neutral` too.
  template <class R, class F>
  R LoadAndRun(R neutral, F& body) {
    R result = neutral;
    kvx::GuardedCall([&] {
      if (static_cast<Holder*>(this)->Load() != nullptr) result = body();
    });
    return result;
  }

  CString m_valueName;
  const LoadReports* m_reports;
  HMODULE m_module = nullptr;
};

// A library held for one call: loaded by Load, released by Release or at the
// end of the holder's life.
class RegisteredModule : public HeldModule<RegisteredModule> {
 public:
  // `reports` (the shared words when null) must outlive the holder.
  explicit RegisteredModule(const char* valueName, const LoadReports* reports = nullptr)
      : HeldModule(valueName, reports) {}
  ~RegisteredModule() { Release(); }
  RegisteredModule(const RegisteredModule&) = delete;
  RegisteredModule& operator=(const RegisteredModule&) = delete;

  // Releases what the holder held, then loads afresh; null when the library
  // cannot be had.
  HMODULE Load();
  void Release() { ReleaseModule(m_module, m_loadedHere); }
  bool LoadedHere() const { return m_loadedHere; }
  // One call into the library: loads it, runs body and releases it again,
  // also when body throws (see LoadAndRun).
  template <class R, class F>
  R Call(R neutral, F body) {
    R result = LoadAndRun(neutral, body);
    Release();
    return result;
  }

 private:
  bool m_loadedHere = false;
};

// A library kept loaded from its first use until Release or the end of the
// holder, which is a static of the deliverable that keeps it: the library is
// then held while that deliverable is loaded, and a call costs no load and
// unload. Every Load reads the registry value again: while it names the
// same path the kept library answers; a changed path gives the kept library
// back and loads the new one; a value that no longer names a library that
// can be had gives it back too (the user is told as for any load). The
// holder takes a reference of its own even on a library someone else loaded,
// so that nobody else's release unloads it under the holder.
class KeptModule : public HeldModule<KeptModule> {
 public:
  // `reports` (the shared words when null) must outlive the holder.
  explicit KeptModule(const char* valueName, const LoadReports* reports = nullptr) : HeldModule(valueName, reports) {}
  ~KeptModule() { Release(); }
  KeptModule(const KeptModule&) = delete;
  KeptModule& operator=(const KeptModule&) = delete;

  // The library the value names now; null when it cannot be had.
  HMODULE Load();
  void Release();
  // One call into the library, which stays loaded after it (see LoadAndRun).
  template <class R, class F>
  R Call(R neutral, F body) {
    return LoadAndRun(neutral, body);
  }

 private:
  CString m_path;
};

}  // namespace loader
}  // namespace kvx
