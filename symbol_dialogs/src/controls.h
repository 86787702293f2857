// The shared controls of the symbol dialogs: the hint control, the traits
// list of the object properties and the filler of line-type lists. The layer
// list of every symbol dialog is the parameter dialogs' own (dialogs/layers.h).
#pragma once

#include <initializer_list>

#include "dialogs/layers.h"
#include "dialogs/editorhost.h"
#include "geospace/HostServices.h"
#include "framework/framework.h"

class CToolComment : public CToolTipCtrl {};

// The two-column list of an object's parameters or traits. In swatch mode 1
// its first row shows the colour whose database id the row carries.
class CClrListBox : public CEditorHost<CListCtrl> {
 public:
  void SetSwatchMode(int mode) { m_swatchMode = mode; }
  int GetSwatchMode() const { return m_swatchMode; }
  void DrawItem(LPDRAWITEMSTRUCT dis) override;
  void MeasureItem(LPMEASUREITEMSTRUCT mis);

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  int m_swatchMode = 0;
};

class FxUISysService {
 public:
  virtual ~FxUISysService() = default;
  // The drawing's line types, the one named selectName (any letter case)
  // selected, else the first.
  void FillLinetypeCombo(GEOSPACE::IDrawingSpace* space, CComboBox* combo, CString selectName);
};

// Selects the first entry whose item data is `data`; false, the selection
// left alone, when there is none.
bool SelectByItemData(CComboBoxEx& combo, DWORD data);
// A list of 16 × 16 images, one per bitmap, as the symbol dialogs' lists use.
void BuildImageList(CImageList& images, std::initializer_list<UINT> bitmaps);

// Runs the dialog modally; a class-library exception on the way is reported
// and the dialog counts as cancelled.
INT_PTR DoModalReported(CDialog& dialog);

// The first `count` characters of a UTF-8 text.
CString LeftChars(const CString& text, int count);
