// CColorPickerCB: the drawn combo box of the trait dialogs, showing colours
// with swatches, line weights with sample lines or plain names. The
// drafting-traits library fills its entries and writes its colour list,
// weight list and content kind directly, so the traits library and the dialog
// library compile this one declaration (and the drawing, kvx_colorpicker).
#pragma once

#include "framework/collections.h"
#include "framework/ctrls.h"
#include "framework/cstring.h"
#include "framework/types.h"

class CColorPickerCB : public CComboBox {
 public:
  // Content kinds: how the entries are drawn; any other value draws nothing.
  enum { kColors = 1, kWeights = 2, kPlainText = 3 };

  // The colour of entry `index` (red in the low byte); 0 outside the list.
  COLORREF GetEntryColor(int index) const {
    return index >= 0 && index < m_colors.GetSize() ? m_colors[index] : 0;
  }
  // The pen width of entry `index`; 0 outside the list.
  int GetEntryWeight(int index) const { return index >= 0 && index < m_weights.GetSize() ? m_weights[index] : 0; }
  int GetContentKind() const { return m_contentKind; }
  void SetContentKind(int kind) { m_contentKind = kind; }

  // Draws an entry by the content kind: a swatch and the name, a sample line
  // of the entry's weight and the name, or the name alone.
  void DrawItem(LPDRAWITEMSTRUCT dis) override;

  // The members in the order both libraries lay them out.
  BYTE m_initialised = 0;        // set by the first initialisation of the control
  CString m_selectionText;       // a buffer of the control
  CArray<COLORREF, COLORREF> m_colors;  // one RGB value per entry, in entry order
  CArray<int, int> m_weights;    // one drawing weight (pixels) per entry
  int m_contentKind = 0;         // kColors, kWeights or kPlainText; 0 until filled

 protected:
  void PreSubclassWindow() override;
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  DECLARE_MESSAGE_MAP()

 private:
  void Initialise();
};
