/*
 * Runs the boundary-strip dialog, where five picture buttons each stand for one kind code from 601
 * to 605. Pressing a button makes its code the block's type and presses only that button. For a
 * new symbol it also resets the strip's two scope points and reloads the kind's defaults.
 * LoadControls picks the starting kind during initialisation. On confirmation, Run repeats the
 * reset for the type left on the block and then writes the chosen layer.
 */
#include "boundary.h"

#include "traits/TraitsLibrary.h"

namespace {

// The id of the first picture button; each button's slot in m_kinds is its id less this, so slots
// run from 0 to 4.
constexpr int kFirstButton = 12099;

// The picture buttons in id order, with their kinds and bitmaps.
struct BoundaryKind {
  int button;
  DWORD code;
  UINT normal, pressed, focused;
};
// Each entry holds the button id, the kind code, then the normal, pressed and focused bitmaps for
// LoadBitmaps; the codes don't follow button order (12100 gives 603, 12101 gives 602).
const BoundaryKind kKinds[] = {
    {12099, 601, 12064, 12063, 12065}, {12100, 603, 12067, 12066, 12068}, {12101, 602, 12070, 12069, 12071},
    {12102, 604, 12076, 12075, 12077}, {12103, 605, 12073, 12072, 12074},
};

}  // namespace

BEGIN_MESSAGE_MAP(CDlgBoundHacth, CSymbolDialog)
  ON_CONTROL_RANGE(BN_CLICKED, 12099, 12103, &CDlgBoundHacth::OnKindButton)
  ON_BN_CLICKED(12098, &CDlgBoundHacth::OnScale)
  ON_BN_CLICKED(12097, &CDlgBoundHacth::OnProperties)
END_MESSAGE_MAP()

CDlgBoundHacth::CDlgBoundHacth(CWnd* parent) : CSymbolDialog(12078, parent, {12013, 12098, 12097}) {}

int CDlgBoundHacth::Run(GEOSPACE::IDrawingSpace* space, GEOTYPE_DEFINITION::IGeoBlock* block) {
  if (space == nullptr || block == nullptr) return 3;
  INT_PTR result = RunModal(space, block);
  if (result == IDOK) {
    // A new symbol leaves with the input points and defaults of its last kind.
    ResetInputPoints(block, block->GetType());
    block->GetTraits()->SetLayerName(m_layerName);
  }
  m_space = nullptr;
  m_block = nullptr;
  return static_cast<int>(result);
}

void CDlgBoundHacth::DoDataExchange(CDataExchange* dx) {
  CSymbolDialog::DoDataExchange(dx);
  for (const BoundaryKind& kind : kKinds) DDX_Control(dx, kind.button, m_kinds[kind.button - kFirstButton]);
}

BOOL CDlgBoundHacth::OnInitDialog() {
  CSymbolDialog::OnInitDialog();
  for (const BoundaryKind& kind : kKinds)
    m_kinds[kind.button - kFirstButton].LoadBitmaps(kind.normal, kind.pressed, kind.focused);
  SetPropertiesIcon();
  CreateHints({{12099, "Граничная штриховка"},
               {12100, "Граница грунта"},
               {12101, "Линейная штриховка"},
               {12102, "Контур с гидроизоляцией"},
               {12103, "Контур с термоизоляцией"},
               {12097, "Параметры объекта"},
               {12098, "Коэффициент масштабирования объекта"}});
  LoadControls();
  return TRUE;
}

void CDlgBoundHacth::LoadControls() {
  FillLayers();
  // A placed symbol keeps its kind and layer. A new one loads the defaults of whatever type the
  // block carries, then the stored scale, and is then switched to 601, whose own defaults
  // ApplyKind loads in turn.
  if (m_block->IsFixed()) {
    ApplyKind(m_block->GetType());
    m_layers.EnableWindow(FALSE);
  } else {
    LoadTypeDefaults(m_block, m_block->GetType());
    TakeDefaultScale();
    ApplyKind(601);
  }
  ShowScaleCaption();
}

void CDlgBoundHacth::OnKindButton(UINT id) {
  for (const BoundaryKind& kind : kKinds)
    if (static_cast<UINT>(kind.button) == id) ApplyKind(kind.code);
}

void CDlgBoundHacth::ApplyKind(DWORD code) {
  m_block->SetType(code);
  for (const BoundaryKind& kind : kKinds) m_kinds[kind.button - kFirstButton].SetState(kind.code == code);
  ResetInputPoints(m_block, code);
  ShowLayerName();
}

bool CDlgBoundHacth::ResetInputPoints(GEOTYPE_DEFINITION::IGeoBlock* block, DWORD code) {
  if (block == nullptr) return false;
  if (block->IsFixed()) return true;
  ResetStripPoints(block);
  LoadKindDefaults(block, code);
  return true;
}

void CDlgBoundHacth::LoadKindDefaults(GEOTYPE_DEFINITION::IGeoBlock* block, DWORD code) {
  LoadTypeDefaults(block, code);
}
