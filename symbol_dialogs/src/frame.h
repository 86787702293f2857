// The common frame of the symbol dialogs: the kept drawing space and block,
// the layer list, the scale and object-properties buttons, the hints, the
// default scale and the defaults of a symbol kind.
#pragma once

#include <initializer_list>
#include <utility>

#include "controls.h"
#include "geospace/HostServices.h"
#include "framework/framework.h"
#include "geometry/block.h"

// The block's scope points become the two points of a strip (weld,
// boundary), both to be picked in the drawing.
void ResetStripPoints(GEOTYPE_DEFINITION::IGeoBlock* block);

class CSymbolDialog : public CDialog {
 public:
  // The ids of the dialog's layer list, scale button and properties button.
  struct FrameIds {
    int layers;
    int scale;
    int properties;
  };

  CSymbolDialog(UINT templateId, CWnd* parent, FrameIds ids);

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  // Ends the dialog as cancelled when its initialisation found no defaults.
  BOOL OnWndMsg(UINT message, WPARAM wp, LPARAM lp, LRESULT* result) override;

  // Keeps space and block while the dialog runs modally; the modal result,
  // IDCANCEL after a class-library exception (reported).
  INT_PTR RunModal(GEOSPACE::IDrawingSpace* space, GEOTYPE_DEFINITION::IGeoBlock* block);
  // The whole Run of most dialogs: 3 without a space or block, else the
  // modal result, the layer name written into the block's traits on IDOK.
  int RunWritingLayer(GEOSPACE::IDrawingSpace* space, GEOTYPE_DEFINITION::IGeoBlock* block);

  // Sets the block's type to the kind's code when it differs and loads the
  // kind's numbered parameters and traits from the drafting-traits library
  // (but the layer, for a placed symbol's block);
  // false when there is no block or kind, or when the library gave no
  // defaults (it has told the user why: the base is held by another program,
  // missing or damaged). A dialog whose initialisation meets the latter ends
  // as cancelled, so the command ends instead of placing a symbol of empty
  // sizes.
  bool LoadTypeDefaults(GEOTYPE_DEFINITION::IGeoBlock* block, DWORD type);
  // The default symbol scale ("SymScl") becomes the block's: 1.0 unless it
  // is a scale the scale dialog takes (StoredDefaultScale).
  void TakeDefaultScale();
  void ShowScaleCaption();
  // The layer list from the drawing, writing into the layer name.
  void FillLayers();
  // The layer name of the block's traits into the layer name and the list.
  void ShowLayerName();
  void SetPropertiesIcon();
  void CreateHints(std::initializer_list<std::pair<int, const char*>> hints);

  afx_msg void OnScale();
  afx_msg void OnProperties();

  GEOSPACE::IDrawingSpace* m_space = nullptr;
  GEOTYPE_DEFINITION::IGeoBlock* m_block = nullptr;
  CString m_layerName;
  CComboLayers m_layers;
  CButton m_scale;
  CButton m_properties;
  CToolComment m_hints;

 private:
  FrameIds m_ids;
  // The library gave no defaults since the initialisation began.
  bool m_missingDefaults = false;
};
