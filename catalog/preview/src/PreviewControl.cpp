/*
 * Draws a geometry block into the control and turns clicks into changes of its scope points' input
 * kinds. SetGeoBlock and the setters recompute the two scales from the client size and the scope
 * points' extent. A paint then builds a mapping of one pixel per unit with y growing upward
 * (ComputeMapping), draws the marks and centre lines, and draws the items through ItemPoint. A
 * pick inverts the same mapping to find the scope point under the click and checks the requested
 * kind against the point's current one. It then moves the kind and its paired special kind as one
 * step, putting every kind back when any step fails.
 */
#include "preview/PreviewControl.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "preview/PlaneGeometry.h"

using GEOTYPE_DEFINITION::IGeoBlock;
using GEOTYPE_DEFINITION::IGeoItem;
using GEOTYPE_DEFINITION::IGeoItemCollection;
using GEOTYPE_DEFINITION::IGeoPoint;
using GEOTYPE_DEFINITION::IScopePointBlock;

namespace {

// Half the side of a scope-point mark, and how near a click must come to a
// scope point to hit it.
constexpr int kMark = 5;
// Compared separately on each axis in drawing units, inclusive: with one unit per pixel, a click
// 29 pixels off in both x and y still hits, and one 30 pixels off misses.
constexpr int kHitReach = 29;

// The message texts of a pick; each variant has its own set, chosen in Pick by m_variant.
struct PickWords {
  const char* emptyBlock;
  const char* noHit;
  const char* refused;
  const char* notMoved;
};

constexpr PickWords kFullWords = {
    "Попытка обращения к неинициализированному объекту геометрии", "Не определена позиция для базовой точки",
    "Переопределение типа ввода для точки не поддерживается", "Не удалось переместить точку ввода."};
constexpr PickWords kExplorerWords = {
    "Попытка обращения к пустому объекту геометрии", "Не определена позиция базовой точки",
    "Не допускается переопределение типов ввода для точки", "Точку ввода не удалось переместить"};

// Captions: the application error goes with an empty block or a miss, the warning with refused or
// unmoved picks, and the error with failures inside SetRelatedPoint and with an unknown item type.
constexpr const char* kAppError = "Ошибка в приложении";
constexpr const char* kWarning = "Предупреждение";
constexpr const char* kError = "Ошибка";

// Kinds 3 and 4 both turn the object; where the control looks for the point
// that holds one of them, either counts.
bool SameKind(int a, int b) { return a == b || ((a == 3 || a == 4) && (b == 3 || b == 4)); }

// The key on the other side of the object that takes the other special kind:
// 0 when there is none, -1 (no key) for a hit key outside the pairs.
long RelatedKey(int kind, DWORD hitKey) {
  // Kind 2 pairs keys 1 and 8 with 7, keys 2 and 9 with 6, and keys 3 and 4 with 5. Giving key 1
  // kind 2 therefore sends the other special kind to key 7.
  if (kind == 2) {
    switch (hitKey) {
      case 1: case 8: return 7;
      case 2: case 9: return 6;
      case 3: case 4: return 5;
      default: return -1;
    }
  }
  // Kinds 3 and 4 pair keys 4 and 5 with 3, keys 6 and 9 with 2, and keys 7 and 8 with 1. Key 8
  // taking kind 4 sends kind 2 to key 1.
  if (kind == 3 || kind == 4) {
    switch (hitKey) {
      case 4: case 5: return 3;
      case 6: case 9: return 2;
      case 7: case 8: return 1;
      default: return -1;
    }
  }
  // Any other kind has no pair, which SetRelatedPoint reports as a failure.
  return 0;
}

// Types 0 to 8 count as known, including 0, which DrawItem draws nothing for; anything higher is
// reported once by SetGeoBlock.
bool KnownItemType(DWORD type) { return type <= 8; }

// A drawing position from a double: truncated, and held within the range a
// device context can take, so that wild coordinates of a block draw far away
// instead of overflowing.
int ToInt(double value) {
  // A NaN fails the self-comparison and gives 0. The cast truncates toward zero: 2.7 gives 2 and
  // -2.7 gives -2.
  if (!(value == value)) return 0;
  return static_cast<int>(std::max(-1.0e9, std::min(1.0e9, value)));
}

// The scope points' input kinds, to be put back when a pick fails half way.
std::map<DWORD, int> SaveKinds(IScopePointBlock* points) {
  // Held in a std::map, so later walks over the saved kinds go in ascending key order; null points
  // are left out.
  std::map<DWORD, int> kinds;
  DWORD key = 0;
  IGeoPoint* point = nullptr;
  for (POSITION p = points->GetStartPosition(); p != points->GetEndPosition();) {
    points->GetNextAssoc(p, key, point);
    if (point != nullptr) kinds[key] = point->GetInputType();
  }
  return kinds;
}

void RestoreKinds(IScopePointBlock* points, const std::map<DWORD, int>& kinds) {
  // Every saved kind is set back, including those that never changed.
  for (const auto& [key, kind] : kinds) points->SetInputType(key, kind);
}

}  // namespace

BEGIN_MESSAGE_MAP(CFxPreviewControl, CStatic)
  ON_WM_PAINT()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_MOUSEMOVE()
  ON_CONTROL_REFLECT(STN_CLICKED, &CFxPreviewControl::OnClicked)
END_MESSAGE_MAP()

CFxPreviewControl::CFxPreviewControl(PreviewVariant variant) : m_variant(variant) {}

CFxPreviewControl::~CFxPreviewControl() = default;

// An empty block counts as no picture: SetGeoBlock disables the window, the paint fills in the
// pattern and a pick reports an empty block.
bool CFxPreviewControl::HasPicture() const { return m_pGeoBlock != nullptr && !m_pGeoBlock->IsEmpty(); }

void CFxPreviewControl::ComputeScales() {
  CRect client;
  GetClientRect(&client);
  const int m = Margin();
  const double width = m_pGeoBlock->GetScopePointBlock()->GetWidth();
  const double height = m_pGeoBlock->GetScopePointBlock()->GetHeight();
  // An axis along which the scope points have no extent (a section's scope
  // points all on its axis line, say) sets no limit: it takes the other
  // axis's scale. Without extent on either axis there is nothing to fit: no
  // scale, no picture.
  const bool wide = width > 0.0;
  const bool high = height > 0.0;
  if (!wide && !high) {
    // OnPaint checks for these zeros and fills in the pattern instead of drawing.
    m_dScaleX = m_dScaleY = 0.0;
    return;
  }
  // The client size less twice the margin and a 20 pixel border, divided by the extent: a 220 x
  // 120 control with a 200 x 100 extent gives 200 / 200 = 1 and 100 / 100 = 1, and a 220 x 220
  // control gives 1 and 2. Fixed proportions are applied by the callers afterwards.
  const double fitX = wide ? (client.Width() - (2.0 * m + 20.0)) / width : 0.0;
  const double fitY = high ? (client.Height() - (2.0 * m + 20.0)) / height : 0.0;
  // With extent only along x, such as points 100 apart on a line in a 220 x 120 control, both
  // scales become 200 / 100 = 2.
  m_dScaleX = wide ? fitX : fitY;
  m_dScaleY = high ? fitY : fitX;
}

void CFxPreviewControl::Redraw() {
  // Before the window exists there is nothing to repaint. RDW_UPDATENOW paints at once, so the
  // picture is current when a setter returns.
  if (m_hWnd != nullptr) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CFxPreviewControl::SetGeoBlock(IGeoBlock* block) {
  kvx::GuardedCall([&] {
    // Picking is disarmed first, so a pick armed before the call does not carry over to the new
    // block.
    m_bPickPoint = false;
    m_pGeoBlock = block;
    bool unknownType = false;
    if (HasPicture()) {
      ComputeScales();
      // Proportions fixed by an earlier call carry over to the new block: both scales take the
      // smaller fit.
      if (m_bFixedProportions) m_dScaleX = m_dScaleY = std::min(m_dScaleX, m_dScaleY);
      EnableWindow(TRUE);
      IGeoItemCollection* items = m_pGeoBlock->GetItemCollection();
      DWORD id = 0;
      IGeoItem* item = nullptr;
      // The whole collection is walked only to detect unknown types; the message comes after the
      // redraw.
      for (POSITION p = items->GetStartPosition(); p != items->GetEndPosition();) {
        items->GetNextAssoc(p, id, item);
        if (item != nullptr && !KnownItemType(item->GetType())) unknownType = true;
      }
    } else {
      EnableWindow(FALSE);
    }
    Redraw();
    // Told once for the block, outside any paint: a paint only draws.
    if (unknownType) Tell("Не определен тип геометрического объекта", kError, MB_ICONERROR);
  });
}

void CFxPreviewControl::SetFixedProportions(bool fixed) {
  // The scales are recomputed from scratch on every call, so turning proportions off restores each
  // axis's own fit: a 220 x 220 control gives 1 and 2 again.
  if (!HasPicture()) return;
  ComputeScales();
  if (fixed) m_dScaleX = m_dScaleY = std::min(m_dScaleX, m_dScaleY);
  m_bFixedProportions = fixed;
  Redraw();
}

void CFxPreviewControl::SetShowDimensions(bool show) {
  // The flag is stored before SetFixedProportions so that ComputeScales already sees the margin of
  // 50.
  m_bShowDimensions = show;
  SetFixedProportions(show);
}

void CFxPreviewControl::SetCenterLines(bool on) {
  // Only the flag is stored and the control repainted; the lines are drawn between the middles
  // that DrawMarks records.
  m_bCenterLines = on;
  Redraw();
}

void CFxPreviewControl::SetHorzCenterLine(bool on) {
  m_bHorzCenterLine = on;
  Redraw();
}

void CFxPreviewControl::SetVertCenterLine(bool on) {
  m_bVertCenterLine = on;
  Redraw();
}

CFxPreviewControl::Mapping CFxPreviewControl::ComputeMapping() const {
  CRect area;
  GetWindowRect(&area);
  ScreenToClient(&area);
  const int m = Margin();
  const double width = m_pGeoBlock->GetScopePointBlock()->GetWidth();
  const double height = m_pGeoBlock->GetScopePointBlock()->GetHeight();
  // For a 220 x 120 control showing a 200 x 100 extent at scale 1, x = 100 + 110 + 5 = 215 and y =
  // 50 + 60 + 5 = 115. The origin is then (220 - 215, 0 + 115) = (5, 115).
  const double x = width * 0.5 * m_dScaleX + ((area.right - area.left) / 2 + area.left) + 5 + m;
  const double y = height * 0.5 * m_dScaleY + (area.bottom - (area.bottom - area.top) / 2) + 5 + m;
  Mapping mapping;
  mapping.windowX = ToInt(x);
  mapping.windowY = ToInt(y);
  mapping.originX = area.right - mapping.windowX;
  mapping.originY = area.top + mapping.windowY;
  // The fit counts the scope points' extent from the origin both ways; what
  // lies left of or below the base point (a title block hanging from its
  // lower-right corner, a document from its upper-left one) moves the picture
  // in by as much, so the whole extent lands where one starting at the origin
  // would.
  double left = 0.0;
  double below = 0.0;
  IScopePointBlock* points = m_pGeoBlock->GetScopePointBlock();
  DWORD key = 0;
  IGeoPoint* point = nullptr;
  for (POSITION p = points->GetStartPosition(); p != points->GetEndPosition();) {
    points->GetNextAssoc(p, key, point);
    if (point == nullptr) continue;
    left = std::min(left, point->GetX());
    below = std::min(below, point->GetY());
  }
  // An outline reaching from -200 to 0 on x moves the origin from 5 to 205, so its left end still
  // lands on pixel 5. The y shift is subtracted because y grows upward.
  mapping.originX += ToInt(-left * m_dScaleX);
  mapping.originY -= ToInt(-below * m_dScaleY);
  return mapping;
}

CPoint CFxPreviewControl::ScopePosition(DWORD key, int margin) const {
  // Key 1 is placed at the margin whatever its coordinates, and so is a key that names no scope
  // point.
  if (key == 1) return CPoint(margin, margin);
  IScopePointBlock* points = m_pGeoBlock->GetScopePointBlock();
  IGeoPoint* point = points->GetScopePoint(key);
  if (point == nullptr) return CPoint(margin, margin);
  // Scope points are placed relative to the point they link to, and that one
  // to its own.
  double dx = 0.0;
  double dy = 0.0;
  // dx and dy start at zero and collect the linked offsets. In the tests, key 4 at (10, 10) linked
  // to key 5 at (20, 20) is drawn at 30 plus the margin.
  GEOTYPE_DEFINITION::AddScopeLinks(points, point->GetLink(), dx, dy, key);
  return CPoint(ToInt((point->GetX() + dx) * m_dScaleX) + margin, ToInt((point->GetY() + dy) * m_dScaleY) + margin);
}

bool CFxPreviewControl::ItemPoint(IGeoItem* item, DWORD index, bool pointItem, CPoint& out) const {
  // The reference index is mapped to a key in the points block. A missing point makes the caller
  // skip the shape or, for lines, the vertex.
  const DWORD key = GEOTYPE_DEFINITION::LookupPointRef(item->GetPointRefs(), index);
  IGeoPoint* point = m_pGeoBlock->GetPointsBlock()->GetPoint(key);
  if (point == nullptr) return false;
  double ox = 0.0;
  double oy = 0.0;
  const WORD link = point->GetLink();
  // For lines, arcs, circles and text, links 0 and 1 add no offset, but a point item looks up
  // whatever link it has. A point at (-10, 0) linked to scope point 6 at (200, 50) lands at (190,
  // 50).
  if (link >= 2 || pointItem) {
    // A link that names no scope point adds nothing.
    if (IGeoPoint* scope = m_pGeoBlock->GetScopePointBlock()->GetScopePoint(link)) {
      ox = scope->GetX();
      oy = scope->GetY();
    }
  }
  const int m = Margin();
  // Both terms are scaled before the margin is added, giving the same units as the marks.
  out.x = ToInt(point->GetX() * m_dScaleX + ox * m_dScaleX + m);
  out.y = ToInt(point->GetY() * m_dScaleY + oy * m_dScaleY + m);
  return true;
}

void CFxPreviewControl::OnPaint() {
  CPaintDC dc(this);
  kvx::GuardedCall([&] {
    // Both scales must be positive; a block without extent leaves them at zero and falls through
    // to the pattern.
    if (HasPicture() && m_dScaleX > 0.0 && m_dScaleY > 0.0) {
      DrawGeometry(m_pGeoBlock, &dc);
      return;
    }
    CRect area;
    GetWindowRect(&area);
    ScreenToClient(&area);
    CBitmap pattern;
    pattern.LoadBitmap(m_nPatternBitmap);
    CBrush brush;
    brush.CreatePatternBrush(&pattern);
    CBrush* old = dc.SelectObject(&brush);
    // The pattern covers the whole window rectangle in client coordinates.
    dc.Rectangle(&area);
    dc.SelectObject(old);
  });
}

void CFxPreviewControl::DrawGeometry(IGeoBlock* block, CDC* dc) {
  // Only the control's own block is drawn, since the scales and the mapping are computed from it.
  // Any other block, a null one or a zero scale draws nothing.
  if (block == nullptr || dc == nullptr || block != m_pGeoBlock || !(m_dScaleX > 0.0 && m_dScaleY > 0.0)) return;
  CRect area;
  GetWindowRect(&area);
  ScreenToClient(&area);
  CBrush black(RGB(0, 0, 0));
  CBrush* oldBrush = dc->SelectObject(&black);
  // The black background is drawn in plain client pixels before the mapping is set. Afterwards the
  // hollow brush leaves marks and circles unfilled.
  dc->Rectangle(&area);
  dc->SelectStockObject(HOLLOW_BRUSH);

  const Mapping mapping = ComputeMapping();
  // MM_ISOTROPIC with equal window and viewport extents keeps one logical unit per pixel. The
  // negative y viewport extent turns y upward, so drawing coordinates come straight from the
  // block's.
  dc->SetMapMode(MM_ISOTROPIC);
  dc->SetWindowExt(mapping.windowX, mapping.windowY);
  dc->SetViewportExt(mapping.windowX, -mapping.windowY);
  dc->SetViewportOrg(mapping.originX, mapping.originY);

  CPoint mids[4];
  // The middles of keys 2, 4, 6 and 8 stay at (0, 0) unless a centre line is on, since DrawMarks
  // records them only then.
  DrawMarks(dc, mids);
  m_ptMid2 = mids[0];
  m_ptMid4 = mids[1];
  m_ptMid6 = mids[2];
  m_ptMid8 = mids[3];

  CPen grey(PS_SOLID, 1, RGB(125, 125, 125));
  CPen* oldPen = dc->SelectObject(&grey);
  // The vertical line runs from key 4 to key 8 and the horizontal one from key 2 to key 6. Each is
  // stretched by kMark to the far edge of its end marks.
  if (m_bCenterLines || m_bVertCenterLine) {
    dc->MoveTo(m_ptMid4.x, m_ptMid4.y + kMark);
    dc->LineTo(m_ptMid8.x, m_ptMid8.y - kMark);
  }
  if (m_bCenterLines || m_bHorzCenterLine) {
    dc->MoveTo(m_ptMid2.x - kMark, m_ptMid2.y);
    dc->LineTo(m_ptMid6.x + kMark, m_ptMid6.y);
  }

  CPen white(PS_SOLID, 1, RGB(255, 255, 255));
  dc->SelectObject(&white);
  IGeoItemCollection* items = block->GetItemCollection();
  DWORD id = 0;
  IGeoItem* item = nullptr;
  for (POSITION p = items->GetStartPosition(); p != items->GetEndPosition();) {
    items->GetNextAssoc(p, id, item);
    // A null item ends the walk; the items after it are not drawn.
    if (item == nullptr) break;
    DrawItem(dc, item);
  }
  dc->SelectObject(oldPen);
  dc->SelectObject(oldBrush);
}

void CFxPreviewControl::DrawMarks(CDC* dc, CPoint mids[4]) {
  IScopePointBlock* points = m_pGeoBlock->GetScopePointBlock();
  const int m = Margin();
  // marks is false only when proportions are fixed and dimensions hidden; the items are then drawn
  // alone, as the first test expects.
  const bool anyCentreLine = m_bCenterLines || m_bHorzCenterLine || m_bVertCenterLine;
  const bool marks = !(m_bFixedProportions && !m_bShowDimensions);
  CPen red(PS_SOLID, 2, RGB(255, 0, 0));
  CPen blue(PS_SOLID, 2, RGB(0, 0, 255));
  CPen green(PS_SOLID, 2, RGB(0, 255, 0));
  CPen yellow(PS_SOLID, 1, RGB(255, 255, 0));
  CPen* old = nullptr;
  DWORD key = 0;
  IGeoPoint* point = nullptr;
  for (POSITION p = points->GetStartPosition(); p != points->GetEndPosition();) {
    points->GetNextAssoc(p, key, point);
    if (point == nullptr) continue;
    const CPoint at = ScopePosition(key, m);
    if (anyCentreLine) {
      if (key == 2) mids[0] = at;
      if (key == 4) mids[1] = at;
      if (key == 6) mids[2] = at;
      if (key == 8) mids[3] = at;
    }
    if (!marks) continue;
    CPen* pen = &yellow;
    // Kind 2 is red, 3 blue and 4 green, all two pixels wide; every other kind, including 1, gets
    // a thin yellow pen.
    switch (point->GetInputType()) {
      case 2: pen = &red; break;
      case 3: pen = &blue; break;
      case 4: pen = &green; break;
      default: break;
    }
    CPen* previous = dc->SelectObject(pen);
    // Only the pen selected before the first mark is kept, so the device context gets back the pen
    // it had before any mark.
    if (old == nullptr) old = previous;
    dc->Rectangle(at.x - kMark, at.y - kMark, at.x + kMark, at.y + kMark);
    if (m_bShowDimensions) {
      dc->SetTextColor(RGB(255, 255, 0));
      dc->SetBkMode(TRANSPARENT);
      // The number sits 15 left of the mark's centre and 5 above it, y growing upward: key 1 at
      // (50, 50) is labelled at (35, 55).
      dc->TextOut(at.x - 15, at.y + 5, kvx::Format("%lu", static_cast<unsigned long>(key)));
    }
  }
  if (old != nullptr) dc->SelectObject(old);
}

void CFxPreviewControl::DrawItem(CDC* dc, IGeoItem* item) {
  auto* refs = item->GetPointRefs();
  const DWORD type = item->GetType();
  // The highest reference number an item has.
  DWORD last = 0;
  DWORD number = 0;
  DWORD key = 0;
  // Reference numbers need not be consecutive. Point and text items draw from the largest one
  // only.
  for (POSITION p = refs->GetStartPosition(); p != nullptr;) {
    refs->GetNextAssoc(p, number, key);
    last = std::max(last, number);
  }
  CPoint at;
  switch (type) {
    case 1:
    case 2:
      // A 2 by 2 ellipse around the point.
      if (ItemPoint(item, last, true, at)) dc->Ellipse(at.x - 1, at.y - 1, at.x + 1, at.y + 1);
      break;
    case 3:
    case 4:
    case 8: {
      // Vertices follow the references' iteration order. A reference whose point is missing drops
      // only its vertex.
      std::vector<POINT> line;
      for (POSITION p = refs->GetStartPosition(); p != nullptr;) {
        refs->GetNextAssoc(p, number, key);
        if (ItemPoint(item, number, false, at)) line.push_back(at);
      }
      CPen pen(PS_SOLID, 1, RGB(250, 250, 250));
      CPen* old = dc->SelectObject(&pen);
      dc->Polyline(line.data(), static_cast<int>(line.size()));
      dc->SelectObject(old);
      break;
    }
    case 5: {
      CPoint centre, start, end;
      // Reference 1 is the centre, 2 the start and 3 the end; the radius comes from the start
      // alone.
      if (!ItemPoint(item, 1, false, centre) || !ItemPoint(item, 2, false, start) || !ItemPoint(item, 3, false, end))
        break;
      using namespace DRAW_GEOMETRY;
      const double radius = Distance(centre.x, centre.y, start.x, start.y);
      const double s = RadiansToDegrees(PolarAngle(centre.x, centre.y, start.x, start.y));
      const double e = RadiansToDegrees(PolarAngle(centre.x, centre.y, end.x, end.y));
      dc->MoveTo(start.x, start.y);
      if (m_bFixedProportions) {
        // The sweep goes from start to end with increasing angle and wraps through 0: s = 90 and e
        // = 0 give 0 + 360 - 90 = 270. Both angles are passed negated, so the log shows AngleArc
        // ... -90 -270.
        const double sweep = s <= e ? e - s : e + 360.0 - s;
        dc->AngleArc(centre.x, centre.y, ToInt(radius), static_cast<float>(-s), static_cast<float>(-sweep));
      } else {
        // Without fixed proportions the arc is drawn as its chord, from the start point just moved
        // to.
        dc->LineTo(end.x, end.y);
      }
      break;
    }
    case 6: {
      CPoint centre, rim;
      if (!ItemPoint(item, 1, false, centre) || !ItemPoint(item, 2, false, rim)) break;
      // The radius is measured in drawing units: (100, 50) to (130, 90) gives 50. The rectangle's
      // top is y + r because y grows upward.
      const int r = ToInt(DRAW_GEOMETRY::Distance(centre.x, centre.y, rim.x, rim.y));
      dc->Ellipse(centre.x - r, centre.y + r, centre.x + r, centre.y - r);
      break;
    }
    case 7: {
      if (!ItemPoint(item, last, false, at)) break;
      TEXTMETRIC metrics{};
      dc->GetTextMetrics(&metrics);
      const CString text = item->GetText();
      // The box spans one text height below the point, since y grows upward. Its width is the
      // character count of the UTF-8 text times a value from the text metrics.
      CRect box(at.x, at.y - metrics.tmHeight,
                at.x + static_cast<int>(kvx::Utf8CharCount(text.str())) * metrics.tmWeight, at.y);
      dc->DrawText(text, &box, DT_SINGLELINE | DT_INTERNAL);
      break;
    }
    default:
      break;
  }
}

// A pick happens only while picking is armed, and picking is disarmed afterwards; the click then
// goes on to the default handling.
void CFxPreviewControl::OnLButtonDown(UINT, CPoint point) {
  if (m_bPickPoint) {
    Pick(point);
    m_bPickPoint = false;
  }
  Default();
}

void CFxPreviewControl::OnLButtonDblClk(UINT, CPoint point) {
  // Whichever of the down or the double-click arrives while armed does the pick, and the flag is
  // then off, so a down followed by a double-click picks once.
  if (m_bPickPoint) {
    m_bPickPoint = false;
    Pick(point);
  }
  Default();
}

void CFxPreviewControl::OnMouseMove(UINT flags, CPoint point) {
  // Only the full variant reports moves: x and y in client pixels and the key-state flags as
  // received.
  if (m_variant == PreviewVariant::kFull) Notify(kPreviewMouseMove, point.x, point.y, static_cast<int>(flags));
  Default();
}

// The control's own click is consumed, so its parent hears only double-clicks.
void CFxPreviewControl::OnClicked() {}

void CFxPreviewControl::Tell(const char* text, const char* caption, UINT icon) {
  MessageBox(text, caption, MB_OK | icon);
}

void CFxPreviewControl::Notify(UINT code, int value1, int value2, int value3) {
  // The owner is preferred; the parent is used only when there is no owner. The header carries the
  // parent's window and control id, and the same id goes as WPARAM. SendMessage returns only after
  // the target has handled the message, so the record on the stack outlives its use.
  CWnd* target = GetOwner();
  if (target == nullptr) target = GetParent();
  if (target == nullptr) return;
  CWnd* parent = GetParent();
  FXPREVIEWNOTIFY record{};
  record.hdr.hwndFrom = parent != nullptr ? parent->m_hWnd : nullptr;
  record.hdr.idFrom = parent != nullptr ? static_cast<UINT_PTR>(parent->GetDlgCtrlID()) : 0;
  record.hdr.code = code;
  record.value1 = value1;
  record.value2 = value2;
  record.value3 = value3;
  target->SendMessage(WM_NOTIFY, record.hdr.idFrom, reinterpret_cast<LPARAM>(&record));
}

void CFxPreviewControl::Pick(CPoint client) {
  kvx::GuardedCall([&] {
    // The message texts come from the variant's own set; the captions are shared.
    const PickWords& words = m_variant == PreviewVariant::kFull ? kFullWords : kExplorerWords;
    if (!HasPicture()) {
      Tell(words.emptyBlock, kAppError, MB_ICONERROR);
      return;
    }
    // The click in the drawing's own units: the inverse of the mapping the
    // picture was drawn with, less the margin.
    const Mapping mapping = ComputeMapping();
    const int m = Margin();
    // The inverse of ComputeMapping: with origin (5, 115) and no margin, the client point (105,
    // 115) becomes (100, 0), which is scope point 8 of a 200 x 100 outline.
    const CPoint at(client.x - mapping.originX - m, mapping.originY - client.y - m);
    IScopePointBlock* points = m_pGeoBlock->GetScopePointBlock();
    DWORD hitKey = 0;
    IGeoPoint* hit = nullptr;
    DWORD key = 0;
    IGeoPoint* point = nullptr;
    for (POSITION p = points->GetStartPosition(); p != points->GetEndPosition();) {
      points->GetNextAssoc(p, key, point);
      if (point == nullptr) continue;
      // Positions are taken without the margin, to match the click with the margin removed. The
      // first scope point within reach in the block's iteration order wins.
      const CPoint position = ScopePosition(key, 0);
      if (std::llabs(static_cast<long long>(position.x) - at.x) <= kHitReach &&
          std::llabs(static_cast<long long>(position.y) - at.y) <= kHitReach) {
        hitKey = key;
        hit = point;
        break;
      }
    }
    if (hit == nullptr) {
      Tell(words.noHit, kAppError, MB_ICONERROR);
      return;
    }
    const int kind = m_nInputKind;
    const int current = hit->GetInputType();
    // A point holding kind 1, or already holding the requested kind, may take it, and redefinition
    // lets any other kind be overwritten. Two bans hold regardless: kind 2 never goes to keys 5, 6
    // or 7, and kinds 3 and 4 never replace kind 2.
    bool allowed = m_bRedefineKinds || current == 1 || current == kind;
    if (kind == 2 && (hitKey == 5 || hitKey == 6 || hitKey == 7)) allowed = false;
    if ((kind == 3 || kind == 4) && current == 2) allowed = false;
    if (!allowed) {
      Tell(words.refused, kWarning, MB_ICONWARNING);
      return;
    }
    DWORD formerHolder = 0;
    int formerKind = 0;
    if (!MoveKind(hitKey, kind, formerHolder, formerKind)) {
      Tell(words.notMoved, kWarning, MB_ICONWARNING);
      return;
    }
    // Only entering and leaving of kind 4 are told. Kind 4 moving from one point to another
    // (formerKind 4, kind 4) tells nothing. Leaving names the former holder and entering names the
    // picked key.
    if (m_variant == PreviewVariant::kFull) {
      if (formerKind == 4 && kind != 4)
        Notify(kPreviewKindChanged, static_cast<int>(formerHolder), 10, 0);
      else if (kind == 4 && formerKind != 4)
        Notify(kPreviewKindChanged, static_cast<int>(hitKey), 10, 1);
    }
    // The repaint recolours the marks to show the new kinds.
    Redraw();
  });
}

bool CFxPreviewControl::MoveKind(DWORD hitKey, int kind, DWORD& formerHolder, int& formerKind) {
  IScopePointBlock* points = m_pGeoBlock->GetScopePointBlock();
  // The kinds before any change, used both for restoring and for finding the former holder in
  // ascending key order.
  const std::map<DWORD, int> before = SaveKinds(points);
  formerHolder = 0;
  formerKind = 0;
  for (const auto& [key, held] : before) {
    // The lowest key holding the requested kind, or the other of 3 and 4, becomes the former
    // holder. Asking for 4 while key 5 holds 3 makes key 5 the former holder, with formerKind 3.
    if (SameKind(held, kind)) {
      formerHolder = key;
      formerKind = held;
      break;
    }
  }
  // Every step or none: a pick that fails half way leaves the kinds as they were.
  const bool moved = formerHolder != 0 && points->SetInputType(formerHolder, 1) &&
                     points->SetInputType(hitKey, kind) && SetRelatedPoint(kind, hitKey);
  // The former holder is set to 1 before the hit point gets the kind, so a point that already held
  // the kind ends with it again. With no former holder, nothing changes.
  if (!moved) RestoreKinds(points, before);
  return moved;
}

bool CFxPreviewControl::SetRelatedPoint(int kind, DWORD hitKey) {
  IScopePointBlock* points = m_pGeoBlock->GetScopePointBlock();
  // A key beyond the block's highest key is refused before any pairing.
  if (hitKey > points->GetMaxKey()) {
    Tell("Индекс новой базовой точки выходит за пределы индексов объекта", kError, MB_ICONERROR);
    return false;
  }
  // 0 means the kind has no pair at all; -1 means the hit key has no partner, which is caught only
  // at the final step.
  const long related = RelatedKey(kind, hitKey);
  if (related == 0) {
    Tell("Не удалось определить связанный индекс для новой точки ввода", kError, MB_ICONERROR);
    return false;
  }
  DWORD other = 0;
  int otherKind = 0;
  DWORD key = 0;
  IGeoPoint* point = nullptr;
  // After MoveKind's steps, the first point holding a kind other than the requested one, 1 or 0 is
  // the other special point. For kind 4 at key 8, with key 1 holding 2, that is key 1.
  for (POSITION p = points->GetStartPosition(); p != points->GetEndPosition();) {
    points->GetNextAssoc(p, key, point);
    if (point == nullptr) continue;
    const int held = point->GetInputType();
    if (held != kind && held != 1 && held != 0) {
      other = key;
      otherKind = held;
      break;
    }
  }
  // Without such a point the pick fails, and MoveKind puts every kind back.
  if (other == 0 || other > points->GetMaxKey() || otherKind == 0) {
    Tell("Не удалось определить тип и индекс связанной точки", kError, MB_ICONERROR);
    return false;
  }
  // A related key outside the pairs names no point: the other special kind
  // would be lost, so the pick fails.
  return related > 0 && points->SetInputType(other, 1) &&
         points->SetInputType(static_cast<DWORD>(related), otherKind);
}
