// The libraries the dialogs call at run time: the drafting-traits library
// (registry value "SYLDB") and the settings module ("WENCFG.DLL"). Each call
// loads the library, calls one export and releases it again; a library that
// was already loaded before the call stays loaded for whoever loaded it.
#pragma once

#include "framework/framework.h"
#include "geometry/block.h"
#include "traits/colorpicker.h"

// A library held for one call: the one already loaded, else a new load,
// which alone is released again.
class ModuleHold {
 public:
  ModuleHold() = default;
  ~ModuleHold() { Release(); }
  ModuleHold(const ModuleHold&) = delete;
  ModuleHold& operator=(const ModuleHold&) = delete;

  HMODULE Take(const CString& path);
  void Release();
  HMODULE Get() const { return m_module; }

 private:
  HMODULE m_module = nullptr;
  bool m_loadedHere = false;
};

class TraitsLibrary {
 public:
  // The drafting-traits library by the registry value "SYLDB", loaded when it
  // is not loaded yet; null, after telling the user why (no value, a file
  // that is missing or no library), when it cannot be had. An export the
  // library lacks is told too, and its call is passed over.
  HMODULE LoadModuleByRegistryValue();

  // Replaces the block's numbered parameters and traits by the defaults of
  // its type code. False, with the block unchanged, when there are none.
  bool LoadDefaults(GEOTYPE_DEFINITION::IGeoBlock* block);
  int GetColorFromDB(int colorId);
  bool UpdateAttributes(GEOTYPE_DEFINITION::IGeoBlock* block);
  bool DescribeAttributes(GEOTYPE_DEFINITION::IGeoBlock* block);
  void FillParamRecs(int objectId, CListCtrl* list);
  void FillComboBox(int kind, int selectedId, CColorPickerCB* combo);
  int AppendColorDb(short colorIndex, CString name, short red, short green, short blue);
  int AppendLineTypeDb(CString name);
  // The block's traits become the stored traits of its type code.
  void ReloadTraits(GEOTYPE_DEFINITION::IGeoBlock* block);
  // The stored default axes of a grid kind: their items and points replace
  // the block's. False, with the block unchanged, when there are none to read.
  bool LoadDefaultAxes(int objectId, GEOTYPE_DEFINITION::IGeoBlock* block);
  // The block's axes become the stored default axes of its type code.
  bool SaveDefaultAxes(GEOTYPE_DEFINITION::IGeoBlock* block);

 private:
  // Loads the library, runs body (which looks its exports up) and releases
  // the library; an exception is reported and gives `neutral`.
  template <class R, class F>
  R Call(R neutral, F body);
  template <class Fn>
  Fn Export(const char* name) const;

  ModuleHold m_module;
  CString m_path;
};

class SettingsLibrary {
 public:
  // The settings module by the registry value (empty: "WENCFG.DLL"); null,
  // after telling the user, when it cannot be had.
  HMODULE Load(CString valueName);
  // Shows the settings module's dialog over the parent.
  void ShowSettingsDialog(HWND parent, int ignored);

 private:
  ModuleHold m_module;
};
