#include "frame.h"

#include <memory>

#include "format.h"
#include "traits/TraitsLibrary.h"
#include "objprops.h"
#include "scale.h"

CSymbolDialog::CSymbolDialog(UINT templateId, CWnd* parent, FrameIds ids) : CDialog(templateId, parent), m_ids(ids) {}

void CSymbolDialog::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, m_ids.layers, m_layers);
  DDX_Control(dx, m_ids.scale, m_scale);
  DDX_Control(dx, m_ids.properties, m_properties);
  DDV_LayerName(dx, m_ids.layers, m_layerName, m_space);
}

BOOL CSymbolDialog::PreTranslateMessage(MSG* msg) {
  if (m_hints.m_hWnd != nullptr) m_hints.RelayEvent(msg);
  return CDialog::PreTranslateMessage(msg);
}

BOOL CSymbolDialog::OnWndMsg(UINT message, WPARAM wp, LPARAM lp, LRESULT* result) {
  if (message != WM_INITDIALOG) return CDialog::OnWndMsg(message, wp, lp, result);
  m_missingDefaults = false;
  BOOL handled = CDialog::OnWndMsg(message, wp, lp, result);
  if (m_missingDefaults) EndDialog(IDCANCEL);
  return handled;
}

INT_PTR CSymbolDialog::RunModal(GEOSPACE::IDrawingSpace* space, GEOTYPE_DEFINITION::IGeoBlock* block) {
  m_space = space;
  m_block = block;
  return DoModalReported(*this);
}

int CSymbolDialog::RunWritingLayer(GEOSPACE::IDrawingSpace* space, GEOTYPE_DEFINITION::IGeoBlock* block) {
  if (space == nullptr || block == nullptr) return 3;
  INT_PTR result = RunModal(space, block);
  if (result == IDOK) block->GetTraits()->SetLayerName(m_layerName);
  m_space = nullptr;
  m_block = nullptr;
  return static_cast<int>(result);
}

void CSymbolDialog::TakeDefaultScale() {
  // The value is outside input (a hand edit, another program): one the scale
  // dialog could not have stored ("inf", "1e308", "1e-320") would make every
  // new symbol unsaveable or invisible.
  const double scale = StoredDefaultScale("SymScl");
  m_block->SetScale(scale > 0.0 ? scale : 1.0);
}

void CSymbolDialog::ShowScaleCaption() { m_scale.SetWindowText(FormatScaleCaption(m_block->GetScale())); }

void CSymbolDialog::FillLayers() { m_layers.Fill(m_space, &m_layerName); }

void CSymbolDialog::ShowLayerName() {
  m_layerName = m_block->GetTraits()->GetLayerName();
  m_layers.SetWindowText(m_layerName);
}

void CSymbolDialog::SetPropertiesIcon() { m_properties.SetIcon(AfxGetApp()->LoadIcon(12039)); }

void CSymbolDialog::CreateHints(std::initializer_list<std::pair<int, const char*>> hints) {
  m_hints.Create(this);
  for (const auto& [id, text] : hints) m_hints.AddTool(GetDlgItem(id), text);
  m_hints.Activate(TRUE);
}

bool CSymbolDialog::LoadTypeDefaults(GEOTYPE_DEFINITION::IGeoBlock* block, DWORD type) {
  if (block == nullptr || type == 0) return false;
  if (block->GetType() != type) block->SetType(type);
  // A placed symbol keeps its layer: its confirmed dialog puts it on the
  // layer the block names, and only its properties choose another (its
  // layer list is shut).
  const CString layer = block->GetTraits()->GetLayerName();
  if (TraitsLibrary().LoadDefaults(block)) {
    if (block->IsFixed()) block->GetTraits()->SetLayerName(layer);
    return true;
  }
  m_missingDefaults = true;
  return false;
}

void ResetStripPoints(GEOTYPE_DEFINITION::IGeoBlock* block) {
  auto* points = block->GetScopePointBlock();
  points->RemoveAll();
  points->AddScopePoint(1, 1, 2, 0.0, 0.0, 0.0, 0, 0, 0, 0);
  points->AddScopePoint(2, 2, 2, 0.0, 0.0, 0.0, 0, 0, 0, 0);
}

void CSymbolDialog::OnScale() {
  CDialogScale scale(this);
  m_block->SetScale(scale.RunScale(m_block->GetScale()));
  ShowScaleCaption();
}

void CSymbolDialog::OnProperties() {
  const CString layer = m_block->GetTraits()->GetLayerName();
  auto properties = std::make_unique<CDlgObjProperties>(this);
  properties->Run(m_space, m_block);
  // A layer the properties gave the block is the symbol's: the list shows
  // it, and OK places the symbol on it. Otherwise the list keeps what the
  // user chose in it.
  if (m_block->GetTraits()->GetLayerName() != layer) ShowLayerName();
}
