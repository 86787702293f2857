// The base of the dialogs that show a catalog object chosen in the explorer's
// pages: the explorer itself and the object properties dialog. A page writes
// the chosen group and object into its owner, then asks it to show them.
#pragma once

#include "framework/framework.h"
#include "geometry/collection.h"

class FxObjectDialog : public CDialog {
 public:
  FxObjectDialog(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}

  // Shows the current group and object.
  virtual void ReloadObject() {}
  virtual void ReloadFromBlock() {}
  virtual void AddCollectionBlock() {}
  virtual void RemoveCollectionBlock() {}
  // A page became active: true for the objects base ("ARM"), false for the user base ("USDB").
  virtual void SelectCatalogBase(bool objectsBase) { (void)objectsBase; }

  DWORD m_nGroupId = 0;   // the group chosen in a page, 0 for none
  DWORD m_nObjectId = 0;  // the object chosen, as stored in its own base, 0 for none
  // The base the chosen object (or group) was chosen in; OK returns the
  // object only together with it, whatever page is shown by then.
  bool m_bObjectInObjectsBase = true;
  GEOTYPE_DEFINITION::TGeoBlockCollection* m_pCollection = nullptr;
};
