// The drafting-traits library as the dialog libraries call it at run time
// (registry value "SYLDB"): compiled into the symbol dialogs and the settings
// module, which link no other deliverable. Each call loads the library,
// calls one export and releases it again; a library that was already loaded
// before the call stays loaded for whoever loaded it. An export the library
// lacks is told to the user and the call answers its neutral value.
#pragma once

#include <vector>

#include "framework/framework.h"
#include "geometry/block.h"
#include "loader/RegisteredModule.h"
#include "traits/colorpicker.h"
#include "traits/shown.h"

class TraitsLibrary {
 public:
  // The drafting-traits library by the registry value "SYLDB", loaded when it
  // is not loaded yet; null, after telling the user why (no value, a file
  // that is missing or no library), when it cannot be had. An export the
  // library lacks is told too, and its call is passed over.
  HMODULE LoadModuleByRegistryValue() { return m_module.Load(); }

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
  // The layer names of the base of settings and symbols: the list's rows
  // (name, layer code as item data); a name added under a code never given
  // before.
  void FillLayersList(CListCtrl* list);
  void InsertLayerName(CString name);

  // The stores of a dialog as its user was shown what they change
  // (sylvor.h): each answers a ShownStore, kShownNotStored when the library
  // cannot be had. The layer of the code a list showed under that name,
  // deleted (false when not).
  bool DeleteShownLayerName(int code, CString name);
  // The rows the user changed, each replacing the value the dialog read.
  int UpdateShownParameters(int objectId, const std::vector<ShownParameter>& rows);
  // The traits of `block` with an id, replacing those `shown` read, and the
  // parameter rows the user changed, in one write.
  int UpdateShownTraits(GEOTYPE_DEFINITION::IGeoBlock* block, GEOTYPE_DEFINITION::IGeoBlock* shown,
                        const std::vector<ShownParameter>& rows = {});
  // The block's axes, where they differ from `shown`, the defaults as read.
  int SaveShownDefaultAxes(GEOTYPE_DEFINITION::IGeoBlock* block, GEOTYPE_DEFINITION::IGeoBlock* shown);

 private:
  // Loads the library, runs body (which looks its exports up) and releases
  // the library; an exception is reported and gives `neutral`.
  template <class R, class F>
  R Call(R neutral, F body);
  template <class Fn>
  Fn Export(const char* name) const {
    auto found = m_module.Export<Fn>(name);
    if (found == nullptr && m_module.Get() != nullptr) kvx::loader::TellMissingExport("SYLDB", name);
    return found;
  }
  // The words of a traits library that does not load.
  static const kvx::loader::LoadReports& Reports();

  kvx::loader::RegisteredModule m_module{"SYLDB", &Reports()};
};
