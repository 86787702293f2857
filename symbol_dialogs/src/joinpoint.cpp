/*
 * Edits a join-point mark block whose caption is its number. Run shows the dialog modally over the
 * space and block. On OK it writes the chosen layer name into a non-fixed block. On any other
 * result it clears the block. OnInitDialog gives an empty block a starting point, loads type 501
 * defaults into a non-fixed block and makes sure the caption holds a number. The number field then
 * writes each change into that caption.
 */
#include "joinpoint.h"

BEGIN_MESSAGE_MAP(CDlgJoinPoint, CSymbolDialog)
  ON_EN_CHANGE(12052, &CDlgJoinPoint::OnNumberChanged)
  ON_BN_CLICKED(12054, &CDlgJoinPoint::OnScale)
  ON_BN_CLICKED(12053, &CDlgJoinPoint::OnProperties)
END_MESSAGE_MAP()

CDlgJoinPoint::CDlgJoinPoint(CWnd* parent) : CSymbolDialog(12055, parent, {12013, 12054, 12053}) {}

int CDlgJoinPoint::Run(GEOSPACE::IDrawingSpace* space, GEOTYPE_DEFINITION::IGeoBlock* block) {
  // A null space or block returns 3 without showing the dialog.
  if (space == nullptr || block == nullptr) return 3;
  INT_PTR result = RunModal(space, block);
  // Clearing on every result but IDOK also drops what OnInitDialog and the number field wrote into
  // the block.
  if (result != IDOK)
    block->Clear();
  else if (!block->IsFixed())
    block->GetTraits()->SetLayerName(m_layerName);
  // The pointers are dropped after the run, so the dialog holds no block between runs.
  m_space = nullptr;
  m_block = nullptr;
  return static_cast<int>(result);
}

void CDlgJoinPoint::LoadKindDefaults(int typeCode, GEOTYPE_DEFINITION::IGeoBlock* block) {
  if (typeCode > 0) LoadTypeDefaults(block, static_cast<DWORD>(typeCode));
}

void CDlgJoinPoint::DoDataExchange(CDataExchange* dx) {
  CSymbolDialog::DoDataExchange(dx);
  DDX_Control(dx, 12050, m_autoNumber);
  DDX_Control(dx, 12052, m_number);
}

BOOL CDlgJoinPoint::OnInitDialog() {
  CSymbolDialog::OnInitDialog();
  SetPropertiesIcon();
  FillLayers();
  CreateHints({{12053, "Свойства объекта"}, {12054, "Коэффициент масштабирования объекта"}});

  // An empty block gets a single scope point with key 1 at the origin.
  if (m_block->IsEmpty()) m_block->GetScopePointBlock()->AddScopePoint(1, 1, 2, 0.0, 0.0, 0.0, 0, 0, 0, 0);
  // A fixed block keeps its layer and properties: both controls are disabled and no defaults are
  // loaded.
  if (m_block->IsFixed()) {
    m_layers.EnableWindow(FALSE);
    m_properties.EnableWindow(FALSE);
  } else {
    TakeDefaultScale();
    m_layers.EnableWindow(TRUE);
    LoadKindDefaults(501, m_block);
  }
  CString number = m_block->GetExtData()->GetCaption();
  // A block without a caption starts numbered "1", written into the block so the caption is set
  // even if the field is never edited.
  if (number.IsEmpty()) {
    number = "1";
    m_block->GetExtData()->SetCaption(number);
  }
  m_number.SetWindowText(number);
  ShowScaleCaption();
  ShowLayerName();
  return TRUE;
}

void CDlgJoinPoint::OnNumberChanged() {
  CString text;
  m_number.GetWindowText(text);
  // Each change writes the field's text into the caption, empty text included.
  m_block->GetExtData()->SetCaption(text);
}
