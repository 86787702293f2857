// Title blocks and text documents: a catalog object whose geometry is a form
// of lines and text fields. The form view draws it and edits its texts in
// place; the title-block dialog edits a working copy of a block, the text
// document dialog the block it is given.
#pragma once

#include <map>
#include <memory>

#include "framework/framework.h"
#include "geometry/block.h"

// The in-place editor's control id and the code of its closing notification.
constexpr UINT kEditCellId = 32779;
constexpr UINT kEditCellClosed = static_cast<UINT>(-101);
// Logical units of the form per drawing unit: texts 2.5 high keep their size.
constexpr int kFormUnits = 10;
// The most characters a text of a form takes.
constexpr int kMaxTextChars = 4096;

// A point of a form item (1-based index) in logical units: its drawing
// coordinates, placed from its scope point, times `factor`, truncated.
bool FormPoint(GEOTYPE_DEFINITION::IGeoBlock* block, GEOTYPE_DEFINITION::IGeoItem* item, DWORD index, double factor,
               CPoint& at);
// The box around a form's scope points and the points of its lines and texts,
// in logical units (top holds the smallest y, bottom the largest); false
// when there is nothing.
bool FormBox(GEOTYPE_DEFINITION::IGeoBlock* block, double factor, CRect& box);
// Whether a form item is drawn as a line: lines and polylines.
bool IsFormLine(DWORD type);
// Draws a line item of a form through its points at `factor`; nothing for
// fewer than two points.
void DrawFormLine(CDC* dc, GEOTYPE_DEFINITION::IGeoBlock* block, GEOTYPE_DEFINITION::IGeoItem* item, double factor);

// Calls `each` with every item of the block, in the collection's order.
template <typename F>
void ForEachFormItem(GEOTYPE_DEFINITION::IGeoBlock* block, F&& each) {
  GEOTYPE_DEFINITION::IGeoItemCollection* items = block->GetItemCollection();
  DWORD id = 0;
  GEOTYPE_DEFINITION::IGeoItem* item = nullptr;
  for (POSITION p = items->GetStartPosition(); p != items->GetEndPosition();) {
    items->GetNextAssoc(p, id, item);
    if (item == nullptr) break;
    each(item);
  }
}

// What the editor tells its parent when it closes.
struct NMEDITCELL {
  NMHDR hdr;
  DWORD itemId;
  CString text;
  int lastKey;
};

// The in-place editor of one text of the form. Losing the focus closes it;
// closing tells the parent the text, then destroys the window.
class CEditCell : public CEdit {
 public:
  bool Open(CWnd* parent, DWORD itemId, const CRect& rect, const CString& text);
  // Reads the text, tells the parent and destroys the window; nothing when closed.
  void Close();
  bool IsOpen() const { return m_hWnd != nullptr; }

  DWORD m_nItemId = 0;
  CString m_strText;
  int m_nLastKey = 0;

 protected:
  afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
  afx_msg void OnKillFocus(CWnd* next);
  afx_msg BOOL OnTextChanged();
  DECLARE_MESSAGE_MAP()

 private:
  bool m_bClosing = false;
};

// The form of a title block or a text document: its lines in grey, its texts,
// an empty text as a light-blue field. A click on a text opens the editor
// over it; the editor's text goes into the item when the editor closes.
class CFxStampView : public CStatic {
 public:
  CFxStampView();
  ~CFxStampView() override;

  // Shows `block` (not owned). An item the form cannot draw is told once here.
  void SetBlock(GEOTYPE_DEFINITION::IGeoBlock* block);
  GEOTYPE_DEFINITION::IGeoBlock* GetBlock() const { return m_pBlock; }
  bool IsEditing() const { return m_bEditing; }
  // Closes an open editor: its text goes into the item.
  void EndEdit();
  CEditCell* GetEditor() const { return m_pEditor.get(); }

  // Item id to the rectangle of its text in the control's pixels, y counted
  // upwards from the bottom edge; up to date with the control's size.
  const std::map<DWORD, CRect>& TextRects();
  // The middle of an item's text in client pixels (y downwards): where a
  // click opens its editor.
  bool TextPoint(DWORD itemId, CPoint& at);

  COLORREF m_crText = RGB(0, 0, 0);
  COLORREF m_crEmptyFill = RGB(215, 215, 255);
  COLORREF m_crEmptyFrame = RGB(55, 55, 255);
  COLORREF m_crBackground = RGB(255, 255, 255);
  CString m_strFontFace;

 protected:
  afx_msg void OnPaint();
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
  afx_msg void OnSysChar(UINT ch, UINT repeat, UINT flags);
  afx_msg void OnEditClosed(NMHDR* hdr, LRESULT* result);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  struct Extent {
    int left = 0, bottom = 0, width = 0, height = 0;  // logical units
  };
  struct TextPlace {
    CPoint anchor;  // where the text is drawn
    UINT align = TA_LEFT | TA_BOTTOM;
    // Logical units, y upwards: top holds the lower edge, bottom the upper one.
    CRect rect;
    int height = 0;
    int charWidth = 0;
    bool empty = false;
  };
  bool FormExtent(Extent& extent) const;
  bool PointOf(GEOTYPE_DEFINITION::IGeoItem* item, DWORD index, CPoint& at) const;
  bool PlaceText(GEOTYPE_DEFINITION::IGeoItem* item, TextPlace& place) const;
  void DrawText(CDC* dc, GEOTYPE_DEFINITION::IGeoItem* item, const TextPlace& place);
  double PixelFactor(const Extent& extent) const;

  GEOTYPE_DEFINITION::IGeoBlock* m_pBlock = nullptr;
  std::unique_ptr<CEditCell> m_pEditor;
  std::map<DWORD, CRect> m_mapTextRects;
  bool m_bEditing = false;
  DWORD m_nEditItem = 0;
};

// What the two form dialogs share: the form view on a block, and the scale
// shown on a button that runs the scale dialog.
class CFxFormDialog : public CDialog {
 public:
  CFxFormDialog(UINT templateId, UINT viewId, UINT scaleButton, CWnd* parent)
      : CDialog(templateId, parent), m_nViewId(viewId), m_nScaleButton(scaleButton) {}
  CFxStampView& View() { return m_view; }

  double m_dScale = 1.0;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  // Shows the scale on its button.
  BOOL OnInitDialog() override;
  // Refused for a null or empty block; otherwise the view shows it.
  bool SetBlock(GEOTYPE_DEFINITION::IGeoBlock* block);
  void ShowScale();
  afx_msg void OnScale();

  CFxStampView m_view;

 private:
  UINT m_nViewId;
  UINT m_nScaleButton;
};

// "Редактирование надписи": the texts of a title block and its scale.
class CDlgStamp : public CFxFormDialog {
 public:
  explicit CDlgStamp(CWnd* parent = nullptr) : CFxFormDialog(27164, 27132, 27140, parent) {}
  // Edits a working copy of `block`; OK copies it back (and the scale, unless
  // locked). 2 for a null or empty block.
  int Run(GEOTYPE_DEFINITION::IGeoBlock* block, bool lockScale);

  bool m_bLockScale = false;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  DECLARE_MESSAGE_MAP()
};

// "Текстовый документ": the texts of a text document and its scale, edited
// in the block itself.
class CDlgTextTable : public CFxFormDialog {
 public:
  explicit CDlgTextTable(CWnd* parent = nullptr) : CFxFormDialog(27170, 27133, 27139, parent) {}
  int Run(GEOTYPE_DEFINITION::IGeoBlock* block);

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  DECLARE_MESSAGE_MAP()

 private:
  CBitmapButton m_ok;
  CBitmapButton m_cancel;
};

// Runs the two form dialogs for the exports: the dialog's result, or 2 when
// an exception stopped it.
class FxObjectAdapter {
 public:
  virtual ~FxObjectAdapter() = default;
  int RunStamp(GEOTYPE_DEFINITION::IGeoBlock* block);
  int RunTextDocument(GEOTYPE_DEFINITION::IGeoBlock* block);
};
