/*
 * Runs the section and cut mark dialog over a symbol block. OnInitDialog prepares the block: the
 * default scale and the type defaults are applied only when the block is not fixed, and three
 * default scope points are added when it has fewer than three. The two bitmap buttons pick kind
 * 101 or 102 through SetKind, which writes the code as both type and subtype. The designation edit
 * copies its text into the block's caption on every change.
 */
#include "section.h"

BEGIN_MESSAGE_MAP(CDlgSymbSection, CSymbolDialog)
  ON_BN_CLICKED(12014, &CDlgSymbSection::OnKind101)
  ON_BN_CLICKED(12015, &CDlgSymbSection::OnKind102)
  ON_EN_CHANGE(12017, &CDlgSymbSection::OnDesignationChanged)
  ON_BN_CLICKED(12019, &CDlgSymbSection::OnScale)
  ON_BN_CLICKED(12020, &CDlgSymbSection::OnProperties)
END_MESSAGE_MAP()

CDlgSymbSection::CDlgSymbSection(CWnd* parent) : CSymbolDialog(12003, parent, {12013, 12019, 12020}) {}

// A null pointer runs the dialog with no block. Otherwise the pointed-to block is used, and the
// caller's pointer itself is left unchanged.
int CDlgSymbSection::Run(GEOSPACE::IDrawingSpace* space, GEOTYPE_DEFINITION::IGeoBlock** block) {
  return RunWritingLayer(space, block != nullptr ? *block : nullptr);
}

void CDlgSymbSection::DoDataExchange(CDataExchange* dx) {
  CSymbolDialog::DoDataExchange(dx);
  DDX_Control(dx, 12014, m_kind101);
  DDX_Control(dx, 12015, m_kind102);
  DDX_Control(dx, 12017, m_designation);
}

BOOL CDlgSymbSection::OnInitDialog() {
  CSymbolDialog::OnInitDialog();
  m_kind101.LoadBitmaps(12037, 12036, 12038, 12110);
  m_kind102.LoadBitmaps(12034, 12033, 12035, 12109);
  SetPropertiesIcon();
  FillLayers();
  CreateHints({{12019, "Коэффициент масштабирования объекта"}, {12020, "Параметры объекта"}});

  // Read once because a fixed block keeps its own scale and parameters. The tests show an existing
  // mark coming back with scale 2 and an empty parameter map.
  const bool fixed = m_block->IsFixed();
  if (!fixed) TakeDefaultScale();
  ShowScaleCaption();
  m_designation.SetWindowText(m_block->GetExtData()->GetCaption());
  const DWORD subtype = m_block->GetSubtype();
  // Only subtypes 101 and 102 pass the test; anything else, such as the 0 of a new block, becomes
  // 101. SetKind runs before LoadTypeDefaults, so GetType below already returns this kind.
  SetKind(subtype > 100 && subtype <= 102 ? subtype : 101);
  if (!fixed) LoadTypeDefaults(m_block, m_block->GetType());

  GEOTYPE_DEFINITION::IScopePointBlock* points = m_block->GetScopePointBlock();
  // A block with three or more points keeps them all; with fewer, any it has are discarded and
  // replaced by (0,0), (10,0) and (10,10).
  if (points->GetCount() < 3) {
    if (!points->IsEmpty()) points->RemoveAll();
    points->AddScopePoint(1, 1, 2, 0.0, 0.0, 0.0, 0, 0, 0, 0);
    points->AddScopePoint(1, 2, 2, 10.0, 0.0, 0.0, 0, 0, 0, 0);
    points->AddScopePoint(1, 3, 2, 10.0, 10.0, 0.0, 0, 0, 0, 0);
  }
  // Each kind button stays enabled only when it matches the block's subtype.
  if (fixed) {
    m_kind101.EnableWindow(subtype == 101);
    m_kind102.EnableWindow(subtype == 102);
    m_layers.EnableWindow(FALSE);
  }
  ShowLayerName();
  return TRUE;
}

void CDlgSymbSection::SetKind(DWORD code) {
  m_kind101.SetState(code == 101);
  m_kind102.SetState(code == 102);
  m_block->SetType(code);
  m_block->SetSubtype(code);
}

void CDlgSymbSection::OnKind101() { SetKind(101); }
void CDlgSymbSection::OnKind102() { SetKind(102); }

// The block always holds what the edit shows.
void CDlgSymbSection::OnDesignationChanged() {
  CString text;
  m_designation.GetWindowText(text);
  m_block->GetExtData()->SetCaption(text);
}
