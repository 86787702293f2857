/*
 * Runs the weld seam dialog. A combo lists the kinds of kKinds, with each code stored as item
 * data. Picking a kind, or opening a fixed block, goes through ApplyKind, which resets the block
 * via ResetKind and swaps the preview bitmap. A new block starts at kind 701 with the default
 * scale; a fixed block keeps its type, shown selected, and its layer list is disabled. OnDestroy
 * drops the space, block and bitmap pointers.
 */
#include "weld.h"

#include "traits/TraitsLibrary.h"

namespace {

constexpr DWORD kFirstKind = 701;

struct WeldKind {
  DWORD code;
  const char* text;
  UINT bitmap;
};
const WeldKind kKinds[] = {
    {701, "Угловые заводские - сплошные видимые", 12080},
    {702, "Угловые заводские - сплошные невидимые", 12081},
    {703, "Угловые заводские - прерывистые видимые", 12082},
    {704, "Угловые заводские - прерывистые невидимые", 12083},
    {711, "Стыковые заводские - сплошные видимые", 12084},
    {712, "Стыковые заводские - сплошные невидимые", 12085},
    {713, "Стыковые заводские - прерывистые видимые", 12086},
    {714, "Стыковые заводские - прерывистые невидимые", 12087},
    {721, "Угловые монтажные - сплошные видимые", 12088},
    {722, "Угловые монтажные - сплошные невидимые", 12089},
    {723, "Угловые монтажные - прерывистые видимые", 12090},
    {724, "Угловые монтажные - прерывистые невидимые", 12091},
    {731, "Стыковые монтажные - сплошные видимые", 12092},
    {732, "Стыковые монтажные - сплошные невидимые", 12093},
    {733, "Стыковые монтажные - прерывистые видимые", 12094},
    {734, "Стыковые монтажные - прерывистые невидимые", 12095},
};
constexpr UINT kOtherKindBitmap = 12096;

// Linear search of the table; a code it lacks, such as 705, gets kOtherKindBitmap.
UINT KindBitmap(DWORD code) {
  for (const WeldKind& kind : kKinds)
    if (kind.code == code) return kind.bitmap;
  return kOtherKindBitmap;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgWeld, CSymbolDialog)
  ON_CBN_SELENDOK(12013, &CDlgWeld::OnKindChosen)
  ON_BN_CLICKED(12104, &CDlgWeld::OnScale)
  ON_BN_CLICKED(12103, &CDlgWeld::OnProperties)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgWeld::CDlgWeld(CWnd* parent) : CSymbolDialog(12079, parent, {12002, 12104, 12103}) {}

int CDlgWeld::Run(GEOSPACE::IDrawingSpace* space, GEOTYPE_DEFINITION::IGeoBlock* block) {
  return RunWritingLayer(space, block);
}

void CDlgWeld::DoDataExchange(CDataExchange* dx) {
  CSymbolDialog::DoDataExchange(dx);
  DDX_Control(dx, 12013, m_kinds);
  DDX_Control(dx, 12102, m_preview);
}

BOOL CDlgWeld::OnInitDialog() {
  CSymbolDialog::OnInitDialog();
  SetPropertiesIcon();
  m_previewBitmap = std::make_unique<CBitmap>();
  m_hints.Create(this);
  m_hints.AddTool(GetDlgItem(12103), 12101u);
  m_hints.AddTool(GetDlgItem(12104), 12108u);
  m_hints.Activate(TRUE);
  LoadControls();
  return TRUE;
}

void CDlgWeld::LoadControls() {
  FillLayers();
  int index = 0;
  // Entries follow the order of kKinds, so index 0 is 701, matching SetCurSel(0) below.
  for (const WeldKind& kind : kKinds) InsertComboItem(m_kinds, index++, kind.text, kind.code);
  if (m_block->IsFixed()) {
    ShowScaleCaption();
    SelectKind(m_block->GetType());
    m_layers.EnableWindow(FALSE);
  } else {
    // Calls ResetKind rather than ApplyKind, so no preview bitmap is loaded here.
    ResetKind(m_block, kFirstKind);
    m_kinds.SetCurSel(0);
    TakeDefaultScale();
    ShowScaleCaption();
  }
  ShowLayerName();
}

void CDlgWeld::SelectKind(DWORD code) {
  // A code with no list entry leaves both the block and the preview untouched.
  if (SelectByItemData(m_kinds, code)) ApplyKind(code);
}

void CDlgWeld::OnKindChosen() {
  const int selected = m_kinds.GetCurSel();
  // GetCurSel gives -1 when nothing is selected; that case changes nothing.
  if (selected >= 0) ApplyKind(static_cast<DWORD>(m_kinds.GetItemData(selected)));
}

void CDlgWeld::ApplyKind(DWORD code) {
  ResetKind(m_block, code);
  auto bitmap = std::make_unique<CBitmap>();
  // If the load fails, the block has already been reset to the new kind, but the preview keeps its
  // previous bitmap.
  if (!bitmap->LoadBitmap(KindBitmap(code))) return;
  m_preview.SetBitmap(*bitmap);
  // The static control shows the bitmap's handle, so the CBitmap must outlive the display. The
  // previous one is released only after the new one is set.
  m_previewBitmap = std::move(bitmap);
  m_preview.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CDlgWeld::ResetKind(GEOTYPE_DEFINITION::IGeoBlock* block, DWORD code) {
  block->SetType(code);
  block->SetSubtype(code);
  ResetStripPoints(block);
  LoadTypeDefaults(block, code);
}

// After the window closes, the dialog no longer points at the caller's space or block, and the
// preview bitmap is freed.
void CDlgWeld::OnDestroy() {
  CSymbolDialog::OnDestroy();
  m_space = nullptr;
  m_block = nullptr;
  m_previewBitmap.reset();
}
