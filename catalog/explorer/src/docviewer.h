// The document viewer: a scrolling, read-only picture of a text document's
// form at the fixed document scale.
#pragma once

#include "framework/framework.h"
#include "framework/view.h"
#include "geometry/block.h"

// The fixed scale of the viewer: pixels per drawing unit.
class FxAppSettings {
 public:
  virtual ~FxAppSettings() = default;
  double GetDocumentScale() const { return 0.045; }
};

// Draws a document block's lines and texts at the document scale.
class CFxDocHeaderView : public CStatic {
 public:
  void DrawBlock(CDC* dc, GEOTYPE_DEFINITION::IGeoBlock* block);

  double m_dScaleX = 0.0;
  double m_dScaleY = 0.0;
  GEOTYPE_DEFINITION::IGeoBlock* m_pBlock = nullptr;
};

// The page of the document inside the scrolling view.
class CFxDocView : public CStatic {
 public:
  ~CFxDocView() override;
  void SetBlock(GEOTYPE_DEFINITION::IGeoBlock* block);
  bool Draw(CDC* dc);

  GEOTYPE_DEFINITION::IGeoBlock* m_pBlock = nullptr;
  CFxDocHeaderView* m_pHeader = nullptr;
};

class CFxScrollDocView : public CScrollView {
 public:
  ~CFxScrollDocView() override;
  void SetBlock(GEOTYPE_DEFINITION::IGeoBlock* block);
  void OnInitialUpdate() override;
  void OnDraw(CDC* dc) override;
  // The page's size in pixels: the form's extent at the document scale.
  static CSize PageSize(GEOTYPE_DEFINITION::IGeoBlock* block);

  GEOTYPE_DEFINITION::IGeoBlock* m_pBlock = nullptr;
  CFxDocView* m_pPage = nullptr;
};

// "Редактирование документа": the viewer in a dialog.
class CDlgDocument : public CDialog {
 public:
  explicit CDlgDocument(CWnd* parent = nullptr) : CDialog(27172, parent) {}
  int Run(GEOTYPE_DEFINITION::IGeoBlock* block);
  CFxScrollDocView* GetView() const { return m_pView; }

  GEOTYPE_DEFINITION::IGeoBlock* m_pBlock = nullptr;

 protected:
  BOOL OnInitDialog() override;
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  // Frees itself with its window.
  CFxScrollDocView* m_pView = nullptr;
};
