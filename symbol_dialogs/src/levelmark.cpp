/*
 * Edits a level mark block, either an elevation mark (301) or a plan mark (302) with or without
 * extension lines. OnInitDialog reads the block's caption, comment, subtype and parameter 9 into
 * the controls. After that, the handlers write most changes into the block at once: the level
 * becomes a caption formatted with "%f*3", the kind becomes the ext data's subtype, and the lines
 * choice sets one or three scope points. The note and the binding state stay in members until Run
 * on OK writes them, together with the layer and the type defaults. Any other result clears the
 * block.
 */
#include "levelmark.h"

#include "format.h"

using GEOTYPE_DEFINITION::IScopePointBlock;

namespace {

// Adds one scope point at (x, y), passing the key as both the int and the DWORD argument.
void AddPoint(IScopePointBlock* points, DWORD key, double x, double y) {
  points->AddScopePoint(static_cast<int>(key), key, 2, x, y, 0.0, 0, 0, 0, 0);
}

// The three points of a mark on an elevation (or of a plan mark with extension lines).
void SetThreePoints(IScopePointBlock* points) {
  // The old points are removed first, so the block ends with exactly keys 1, 2 and 3.
  points->RemoveAll();
  AddPoint(points, 1, 0.0, 0.0);
  AddPoint(points, 2, 10.0, 0.0);
  AddPoint(points, 3, 0.0, 10.0);
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgLevelMark, CSymbolDialog)
  ON_CBN_SELENDOK(12002, &CDlgLevelMark::OnKindChosen)
  ON_CBN_SELENDOK(12041, &CDlgLevelMark::OnLinesChosen)
  ON_EN_CHANGE(12034, &CDlgLevelMark::OnLevelChanged)
  ON_EN_CHANGE(12036, &CDlgLevelMark::OnNoteChanged)
  ON_BN_CLICKED(12038, &CDlgLevelMark::OnBinding)
  ON_BN_CLICKED(12039, &CDlgLevelMark::OnScale)
  ON_BN_CLICKED(12040, &CDlgLevelMark::OnProperties)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgLevelMark::CDlgLevelMark(CWnd* parent) : CSymbolDialog(12043, parent, {12013, 12039, 12040}) {}

int CDlgLevelMark::Run(GEOSPACE::IDrawingSpace* space, GEOTYPE_DEFINITION::IGeoBlock* block) {
  // A null space or block returns 3 without showing the dialog.
  if (space == nullptr || block == nullptr) return 3;
  INT_PTR result = RunModal(space, block);
  if (result == IDOK) {
    block->GetTraits()->SetLayerName(m_layerName);
    block->GetExtData()->SetComment(m_note);
    // A subtype of 0 is taken as 301, so the defaults loaded next are those of the elevation mark.
    if (block->GetSubtype() == 0) block->SetSubtype(301);
    // LoadLevelDefaults also writes m_bound into parameter 9, so the state toggled by OnBinding
    // reaches the block here.
    LoadLevelDefaults(block->GetSubtype());
  } else {
    block->Clear();
  }
  m_space = nullptr;
  m_block = nullptr;
  return static_cast<int>(result);
}

void CDlgLevelMark::DoDataExchange(CDataExchange* dx) {
  CSymbolDialog::DoDataExchange(dx);
  DDX_Control(dx, 12038, m_binding);
  DDX_Control(dx, 12034, m_levelEdit);
  DDX_Control(dx, 12036, m_noteEdit);
  DDX_Control(dx, 12002, m_kinds);
  DDX_Control(dx, 12041, m_lines);
  DDX_Control(dx, 12042, m_unused);
  DDV_NumEdit(dx, 12034, m_levelEdit);
}

BOOL CDlgLevelMark::OnInitDialog() {
  CSymbolDialog::OnInitDialog();
  SetPropertiesIcon();
  // A mark bound to the zero level stays bound.
  m_bound = m_block->GetParam(9) != 0.0;
  ShowBindingBitmaps();
  FillLayers();
  // The layer combo stays disabled for level marks, fixed or not, though Run still writes
  // m_layerName on OK.
  m_layers.EnableWindow(FALSE);
  BuildImageList(m_kindImages, {12047, 12048});
  BuildImageList(m_linesImages, {12053, 12052});
  m_kinds.SetImageList(&m_kindImages);
  m_lines.SetImageList(&m_linesImages);
  InsertComboItem(m_kinds, 0, "Отметка уровня", 301, 0);
  InsertComboItem(m_kinds, 1, "Отметка уровня на плане", 302, 1);
  InsertComboItem(m_lines, 0, "Без выносных линий", 1, 0);
  InsertComboItem(m_lines, 1, "С выносными линиями", 2, 1);
  CreateHints({{12038, "Привязать отметку уровня"},
               {12039, "Коэффициент масштабирования объекта"},
               {12040, "Свойства объекта"}});

  const CString caption = m_block->GetExtData()->GetCaption();
  // An empty caption shows 0; any other caption is parsed with kvx::Atof.
  SetLevelValue(caption.IsEmpty() ? 0.0 : kvx::Atof(caption));
  if (!m_block->GetExtData()->GetComment().IsEmpty()) {
    m_note = m_block->GetExtData()->GetComment();
    m_noteEdit.SetWindowText(m_note);
  }
  const DWORD subtype = m_block->GetSubtype();
  // A plan mark that has its extension lines keeps them.
  const bool withLines = subtype == 302 && m_block->GetScopePointBlock()->GetCount() == 3;
  if (subtype != 0) {
    // A subtype other than 301 and 302 leaves no kind selected (-1), while SetKind still receives
    // that code.
    m_kinds.SetCurSel(subtype == 301 ? 0 : subtype == 302 ? 1 : -1);
    // For a plan mark with three points, withLines selects lines entry 1, and ResetScopePoints
    // (case 1, count 3) then keeps those points unchanged.
    SetKind(subtype, withLines ? 1 : 0);
  } else {
    m_kinds.SetCurSel(0);
    // SetKind(301) runs ResetScopePoints with kind entry 0, which replaces the points with the
    // default three.
    SetKind(301);
  }
  IScopePointBlock* points = m_block->GetScopePointBlock();
  // ResetScopePoints has already filled the points for kinds 301 and 302; this covers a block
  // whose kind left them untouched.
  if (points->IsEmpty()) SetThreePoints(points);
  if (!m_block->IsFixed()) {
    TakeDefaultScale();
    // Defaults load for the block's own subtype, and parameter 9 is rewritten from m_bound.
    LoadLevelDefaults(m_block->GetSubtype());
  } else {
    m_kinds.EnableWindow(FALSE);
    m_lines.EnableWindow(FALSE);
    m_layers.EnableWindow(FALSE);
    m_binding.EnableWindow(FALSE);
  }
  ShowScaleCaption();
  ShowLayerName();
  return TRUE;
}

void CDlgLevelMark::SetLevelValue(double value) {
  m_level = value;
  m_showingLevel = true;
  // m_showingLevel is raised around SetWindowText so that OnLevelChanged, fired by this change,
  // does not replace m_level with the rounded text; with two decimals, 12.3456 shows as "12.35"
  // while m_level keeps 12.3456.
  m_levelEdit.SetWindowText(FormatWithDecimals(value, ReadDecimals("RoundzLevel")));
  m_showingLevel = false;
  // The caption keeps the value held, whatever decimals the field shows.
  WriteLevelCaption();
}

void CDlgLevelMark::WriteLevelCaption() {
  CString caption;
  // "%f" gives six decimals followed by "*3", so 1.5 becomes "1.500000*3".
  caption.Format("%f*3", m_level);
  m_block->GetExtData()->SetCaption(caption);
}

void CDlgLevelMark::SetKind(DWORD code, int linesItem) {
  m_block->GetExtData()->SetSubtype(code);
  // A plan mark hides the note and locks the binding, and an elevation mark shows the note and
  // hides the lines combo; any other code leaves the controls as they are.
  if (code == 302) {
    m_noteEdit.EnableWindow(FALSE);
    m_noteEdit.ShowWindow(SW_HIDE);
    m_lines.ShowWindow(SW_SHOW);
    m_lines.EnableWindow(TRUE);
    m_lines.SetCurSel(linesItem);
    m_binding.EnableWindow(FALSE);
  } else if (code == 301) {
    m_noteEdit.ShowWindow(SW_SHOW);
    m_noteEdit.EnableWindow(TRUE);
    m_lines.EnableWindow(FALSE);
    m_lines.ShowWindow(SW_HIDE);
    m_binding.EnableWindow(TRUE);
  }
  // The points follow whatever the kind and lines combos now hold.
  ResetScopePoints();
}

void CDlgLevelMark::ResetScopePoints() {
  IScopePointBlock* points = m_block->GetScopePointBlock();
  // The elevation entry always resets to three fresh points, discarding any moved ones.
  if (m_kinds.GetCurSel() == 0) {
    SetThreePoints(points);
    return;
  }
  switch (m_lines.GetCurSel()) {
    case 0:
      // Without extension lines a plan mark keeps one point: three points are removed and replaced
      // by point 1 at the origin, while an existing single point is kept where it is.
      if (points->GetCount() > 1) points->RemoveAll();
      if (points->IsEmpty()) AddPoint(points, 1, 0.0, 0.0);
      break;
    case 1:
      // With lines, three existing points are kept; any other count is replaced by the default
      // three.
      if (points->GetCount() != 3) SetThreePoints(points);
      break;
    default:
      break;
  }
}

void CDlgLevelMark::LoadLevelDefaults(DWORD code) {
  LoadTypeDefaults(m_block, code);
  // Parameter 9 is written after the defaults so that they cannot overwrite the binding: 1.0 when
  // bound, 0.0 when not.
  m_block->SetParam(9, m_bound ? 1.0 : 0.0);
}

void CDlgLevelMark::ShowBindingBitmaps() {
  // A bound mark shows bitmap 12121 for each of the first three button states.
  if (m_bound)
    m_binding.LoadBitmaps(12121, 12121, 12121, 12098);
  else
    m_binding.LoadBitmaps(12046, 12045, 12044, 12098);
}

void CDlgLevelMark::OnKindChosen() {
  int selected = m_kinds.GetCurSel();
  // No selection is ignored; linesItem defaults to 0, so switching to a plan mark starts without
  // extension lines.
  if (selected >= 0) SetKind(static_cast<DWORD>(m_kinds.GetItemData(selected)));
}

void CDlgLevelMark::OnLinesChosen() { ResetScopePoints(); }

void CDlgLevelMark::OnLevelChanged() {
  // This skips the change that SetLevelValue makes itself.
  if (m_showingLevel) return;
  CString text;
  m_levelEdit.GetWindowText(text);
  m_level = kvx::Atof(text);
  WriteLevelCaption();
}

// The note stays in m_note until Run writes it as the comment on OK.
void CDlgLevelMark::OnNoteChanged() { m_noteEdit.GetWindowText(m_note); }

void CDlgLevelMark::OnBinding() {
  // Only m_bound and the bitmaps change here; parameter 9 follows when LoadLevelDefaults runs.
  m_bound = !m_bound;
  ShowBindingBitmaps();
  // The button is redrawn at once so the new bitmap shows without waiting for a repaint.
  m_binding.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CDlgLevelMark::OnDestroy() {
  // The image lists used by both combos are freed before the base dialog is destroyed.
  m_kindImages.DeleteImageList();
  m_linesImages.DeleteImageList();
  CSymbolDialog::OnDestroy();
}
