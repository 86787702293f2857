// The geometry preview of a catalog object: a static control that shows one
// geometry block as a flat picture, fitted into the control: the block's
// items in the x-y plane, a square mark on every scope point coloured by the
// point's input kind, optionally numbered marks inside a margin, and
// optional centre lines. A click can give a scope point one of the special
// input kinds (point picking).
//
// Two variants share the code: the import dialogs' control (kFull) tells its
// owner of mouse moves and of the kind 4 entering or leaving a point; the
// explorer's (kExplorer) tells nobody and words its picking messages its own
// way. The control never owns the block: its dialog keeps it alive while it
// is shown and calls ResetGeoBlock before freeing it; the control changes the
// block only through the input kinds of its scope points.
//
// Everything is drawn through the device context, so what a paint drew can
// be read back from the window's draw log.
#pragma once

#include <vector>

#include "framework/framework.h"
#include "geometry/block.h"

// Notification codes of the full variant (WM_NOTIFY to the owner, else the parent).
constexpr UINT kPreviewMouseMove = 0x200;
constexpr UINT kPreviewKindChanged = 0x207;

// The record of a preview notification: the header, then three values
// (mouse move: x, y, key-state flags; kind change: the scope point's key,
// 10, and 1 when kind 4 was given to it or 0 when taken from it).
struct FXPREVIEWNOTIFY {
  NMHDR hdr;
  int value1;
  int value2;
  int value3;
};

enum class PreviewVariant { kFull, kExplorer };

class CFxPreviewControl : public CStatic {
 public:
  explicit CFxPreviewControl(PreviewVariant variant = PreviewVariant::kExplorer);
  ~CFxPreviewControl() override;

  // Shows `block` (null: nothing); disarms picking; the window is enabled
  // exactly when there is something to show. An item of an unknown type is
  // told once here, never while painting.
  void SetGeoBlock(GEOTYPE_DEFINITION::IGeoBlock* block);
  void ResetGeoBlock() { m_pGeoBlock = nullptr; }
  GEOTYPE_DEFINITION::IGeoBlock* GetGeoBlock() const { return m_pGeoBlock; }

  // Without a block to show this does nothing at all, not even store the flag.
  void SetFixedProportions(bool fixed);
  bool IsFixedProportions() const { return m_bFixedProportions; }
  // Showing dimensions turns fixed proportions on, hiding them turns them off.
  void SetShowDimensions(bool show);
  bool IsShowDimensions() const { return m_bShowDimensions; }
  void SetCenterLines(bool on);
  bool HasCenterLines() const { return m_bCenterLines; }
  void SetHorzCenterLine(bool on);
  bool HasHorzCenterLine() const { return m_bHorzCenterLine; }
  void SetVertCenterLine(bool on);
  bool HasVertCenterLine() const { return m_bVertCenterLine; }
  // The kind (2, 3 or 4) that the next pick gives a scope point.
  void SetInputKind(int kind) { m_nInputKind = kind; }
  int GetInputKind() const { return m_nInputKind; }
  void SetPickPoint(bool on) { m_bPickPoint = on; }
  bool IsPickPoint() const { return m_bPickPoint; }
  void SetKindRedefinition(bool on) { m_bRedefineKinds = on; }
  // The bitmap whose pattern fills the control when it has nothing to show.
  void SetPatternBitmap(UINT id) { m_nPatternBitmap = id; }

  double GetScaleX() const { return m_dScaleX; }
  double GetScaleY() const { return m_dScaleY; }

  // Draws `block` into `dc` as the control shows it (a paint passes the
  // control's own block).
  virtual void DrawGeometry(GEOTYPE_DEFINITION::IGeoBlock* block, CDC* dc);

 protected:
  afx_msg void OnPaint();
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnClicked();
  DECLARE_MESSAGE_MAP()

 private:
  struct Mapping {
    int windowX = 0;  // the extents and origin the drawing sets
    int windowY = 0;
    int originX = 0;
    int originY = 0;
  };

  bool HasPicture() const;
  int Margin() const { return m_bShowDimensions ? 50 : 0; }
  void ComputeScales();
  void Redraw();
  Mapping ComputeMapping() const;
  // The drawing position of a scope point; `margin` is added to both axes
  // except for key 1, which sits at (margin, margin).
  CPoint ScopePosition(DWORD key, int margin) const;
  // The drawing position of the point behind reference `index` of an item.
  bool ItemPoint(GEOTYPE_DEFINITION::IGeoItem* item, DWORD index, bool pointItem, CPoint& out) const;
  void DrawMarks(CDC* dc, CPoint mids[4]);
  void DrawItem(CDC* dc, GEOTYPE_DEFINITION::IGeoItem* item);
  void Pick(CPoint client);
  // Steps 4 and 5 of a pick: false after telling the user, the kinds as they were.
  bool MoveKind(DWORD hitKey, int kind, DWORD& formerHolder, int& formerKind);
  bool SetRelatedPoint(int kind, DWORD hitKey);
  void Notify(UINT code, int value1, int value2, int value3);
  void Tell(const char* text, const char* caption, UINT icon);

  GEOTYPE_DEFINITION::IGeoBlock* m_pGeoBlock = nullptr;
  double m_dScaleX = 1.0;
  double m_dScaleY = 1.0;
  bool m_bFixedProportions = true;
  bool m_bShowDimensions = false;
  bool m_bCenterLines = false;
  bool m_bHorzCenterLine = false;
  bool m_bVertCenterLine = false;
  bool m_bPickPoint = false;
  int m_nInputKind = 0;
  bool m_bRedefineKinds = false;
  CPoint m_ptMid2, m_ptMid4, m_ptMid6, m_ptMid8;
  PreviewVariant m_variant;
  UINT m_nPatternBitmap = 0;
};
