/*
 * Runs the break-line dialog, where four picture buttons choose kinds 201 to 204 and an optional
 * fixed size gives the break a width and height. Initialisation measures the width and height from
 * an existing block's three scope points and shows them. The edits' change notifications take
 * typed values back, with a flag telling them apart from values the code shows. On OK a new block
 * gets three scope points built from the size. An existing one has points 2 and 3 moved only when
 * the user edited the size with the fixed-size box checked.
 */
#include "division.h"

#include <cmath>

#include "format.h"
#include "symbols/MirtolClient.h"

using GEOTYPE_DEFINITION::IGeoPoint;
using GEOTYPE_DEFINITION::IScopePointBlock;

namespace {

constexpr int kFirstKindButton = 12023;
// The normal, pressed and focused bitmaps of the four kind buttons, in button order from 12023.
constexpr UINT kKindBitmaps[4][3] = {{12017, 12018, 12016}, {12014, 12015, 12013}, {12011, 12012, 12010},
                                     {12008, 12009, 12007}};

}  // namespace

BEGIN_MESSAGE_MAP(CDialogDivision, CSymbolDialog)
  ON_CONTROL_RANGE(BN_CLICKED, 12023, 12026, &CDialogDivision::OnKind)
  ON_EN_CHANGE(12029, &CDialogDivision::OnWidthChanged)
  ON_EN_CHANGE(12030, &CDialogDivision::OnHeightChanged)
  ON_BN_CLICKED(12109, &CDialogDivision::OnFixedSize)
  ON_BN_CLICKED(12032, &CDialogDivision::OnScale)
  ON_BN_CLICKED(12033, &CDialogDivision::OnProperties)
END_MESSAGE_MAP()

CDialogDivision::CDialogDivision(CWnd* parent) : CSymbolDialog(12042, parent, {12013, 12032, 12033}) {}

int CDialogDivision::Run(GEOSPACE::IDrawingSpace* space, GEOTYPE_DEFINITION::IGeoBlock* block) {
  if (space == nullptr || block == nullptr) return 3;
  if (block->IsFixed()) m_kind = block->GetSubtype();
  INT_PTR result = RunModal(space, block);
  if (result == IDOK) {
    // The scope points' input kind is 1 when the size is fixed and 2 otherwise; in the latter case
    // width and height are zeroed, so all three new points get zero values.
    const int inputKind = m_fixedSize ? 1 : 2;
    if (!m_fixedSize) m_height = m_width = 0.0;
    IScopePointBlock* points = block->GetScopePointBlock();
    if (!block->IsFixed()) {
      block->GetTraits()->SetLayerName(m_layerName);
      if (!points->IsEmpty()) points->RemoveAll();
      // Point 1 takes no values, point 2 takes the height as its second value and point 3 takes
      // the width as its first.
      points->AddScopePoint(1, 1, inputKind, 0.0, 0.0, 0.0, 0, 0, 0, 0);
      points->AddScopePoint(2, 2, inputKind, 0.0, m_height, 0.0, 0, 0, 0, 0);
      points->AddScopePoint(3, 3, inputKind, m_width, 0.0, 0.0, 0, 0, 0, 0);
    } else if (!points->IsEmpty() && m_fixedSize && m_dimensionsEdited) {
      // An existing break changes only when the user gave it a new size.
      MoveSizePoints();
    }
  }
  m_space = nullptr;
  m_block = nullptr;
  return static_cast<int>(result);
}

void CDialogDivision::MoveSizePoints() {
  IScopePointBlock* points = m_block->GetScopePointBlock();
  IGeoPoint* p1 = points->GetScopePoint(1);
  IGeoPoint* p2 = points->GetScopePoint(2);
  IGeoPoint* p3 = points->GetScopePoint(3);
  if (p1 == nullptr || p2 == nullptr) return;
  const double x1 = p1->GetX(), y1 = p1->GetY();
  // The turn angle is the old direction from point 1 to point 2 less 90°. Point 2 is placed from
  // point 1 by the offset (0, height) under that angle. Point 3 is then placed from the new point
  // 2 by (width, 0) under the angle plus 180°.
  const double a = MirtolClient::DirectionAngle(x1, y1, p2->GetX(), p2->GetY()) - MirtolClient::DegToRad(90);
  const double x2 = MirtolClient::RotatedX(x1, 0.0, m_height, a);
  const double y2 = MirtolClient::RotatedY(y1, 0.0, m_height, a);
  p2->SetX(x2);
  p2->SetY(y2);
  if (p3 == nullptr) return;
  const double b = a + MirtolClient::DegToRad(180);
  p3->SetX(MirtolClient::RotatedX(x2, m_width, 0.0, b));
  p3->SetY(MirtolClient::RotatedY(y2, m_width, 0.0, b));
}

void CDialogDivision::DoDataExchange(CDataExchange* dx) {
  CSymbolDialog::DoDataExchange(dx);
  for (int i = 0; i < 4; ++i) DDX_Control(dx, kFirstKindButton + i, m_kinds[i]);
  DDX_Control(dx, 12029, m_widthEdit);
  DDX_Control(dx, 12030, m_heightEdit);
  DDX_Control(dx, 12109, m_fixedCheck);
  DDV_NumEdit(dx, 12030, m_heightEdit);
  DDV_NumEdit(dx, 12029, m_widthEdit);
}

BOOL CDialogDivision::OnInitDialog() {
  CSymbolDialog::OnInitDialog();
  // A fixed size is a length: a break of no or negative width is no break.
  for (CNumEdit* edit : {&m_widthEdit, &m_heightEdit}) edit->m_lower = static_cast<float>(kMinLength);
  for (int i = 0; i < 4; ++i) m_kinds[i].LoadBitmaps(kKindBitmaps[i][0], kKindBitmaps[i][1], kKindBitmaps[i][2]);
  // A new dialog starts on kind 201; for a placed block, Run has already taken its subtype into
  // m_kind.
  if (m_kind == 0) SetKind(201);
  FillLayers();
  SetPropertiesIcon();
  CreateHints({{12023, "Обрыв прямолинейный"},
               {12024, "Разрыв прямолинейный"},
               {12025, "Обрыв криволинейный"},
               {12026, "Разрыв криволинейный"},
               {12032, "Коэффициент масштабирования объекта"},
               {12033, "Параметры объекта"}});
  EnableSize(false);

  IScopePointBlock* points = m_block->GetScopePointBlock();
  // The size fields show distances between the existing points: the width from point 2 to point 3,
  // the height from point 1 to point 2.
  if (!m_block->IsEmpty() && points->GetCount() >= 3) {
    IGeoPoint* p[3] = {points->GetScopePoint(1), points->GetScopePoint(2), points->GetScopePoint(3)};
    if (p[0] != nullptr && p[1] != nullptr && p[2] != nullptr) {
      SetWidth(std::fabs(MirtolClient::Distance2d(p[1]->GetX(), p[1]->GetY(), p[2]->GetX(), p[2]->GetY())));
      SetHeight(std::fabs(MirtolClient::Distance2d(p[0]->GetX(), p[0]->GetY(), p[1]->GetX(), p[1]->GetY())));
    }
  }
  if (m_block->IsFixed()) {
    m_layers.EnableWindow(FALSE);
    m_fixedCheck.SetCheck(BST_CHECKED);
    EnableSize(true);
    SetKind(m_block->GetType());
    ShowScaleCaption();
  } else {
    m_layers.EnableWindow(TRUE);
    m_fixedCheck.SetCheck(BST_UNCHECKED);
    EnableSize(false);
    SetKind(201);
    LoadTypeDefaults(m_block, 201);
    TakeDefaultScale();
    ShowScaleCaption();
  }
  ShowLayerName();
  return TRUE;
}

void CDialogDivision::SetKind(DWORD code) {
  m_kind = code;
  m_block->SetType(code);
  m_block->SetSubtype(code);
  for (int i = 0; i < 4; ++i) m_kinds[i].SetState(code == static_cast<DWORD>(201 + i));
}

void CDialogDivision::OnKind(UINT id) {
  // Buttons map to kinds by offset, so 12025 gives 201 + 2 = 203; the kind's defaults then replace
  // the block's parameters.
  const DWORD code = 201 + (id - kFirstKindButton);
  SetKind(code);
  LoadTypeDefaults(m_block, code);
}

void CDialogDivision::SetHeight(double value) { ShowSize(m_heightEdit, m_height, value); }

void CDialogDivision::SetWidth(double value) { ShowSize(m_widthEdit, m_width, value); }

void CDialogDivision::ShowSize(CNumEdit& edit, double& member, double value) {
  // The value shown may be rounded; the member keeps the measured one.
  m_showingSize = true;
  edit.SetWindowText(FormatRoundedValue(value));
  m_showingSize = false;
  member = value;
}

void CDialogDivision::TakeSize(CNumEdit& edit, double& member) {
  if (m_showingSize) return;
  CString text;
  edit.GetWindowText(text);
  member = kvx::Atof(text);
  m_dimensionsEdited = true;
}

void CDialogDivision::OnWidthChanged() { TakeSize(m_widthEdit, m_width); }

void CDialogDivision::OnHeightChanged() { TakeSize(m_heightEdit, m_height); }

void CDialogDivision::EnableSize(bool fixed) {
  m_fixedSize = fixed;
  m_widthEdit.EnableWindow(fixed);
  m_heightEdit.EnableWindow(fixed);
}

void CDialogDivision::OnFixedSize() {
  const int check = m_fixedCheck.GetCheck();
  // An indeterminate check leaves the fields as they are.
  if (check != BST_INDETERMINATE) EnableSize(check == BST_CHECKED);
}
