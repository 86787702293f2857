// The jigs of the section, level mark, break and note.
#include <cmath>

#include "commands/SymbolJigs.h"
#include "symbols/KvxSymBreak.h"
#include "symbols/KvxSymGradeLevel.h"
#include "symbols/KvxSymNote.h"
#include "symbols/KvxSymSection.h"
#include "symbols/MirtolClient.h"

namespace {

const char kNextPointPrompt[] = "\nУкажите следующую точку(ESC - завершить):";
// Once a note's multi-point mode has ended, the next ESC ends the command and
// drops the note with its picked points: its prompt says so, where the one
// above would tell the user to press ESC to finish.
const char kNoteShelfPrompt[] = "\nУкажите следующую точку(ESC - отменить выноску):";
// What the ESC that ends a stage did, in the words of the hint that offered it.
const char kNoteStageEnded[] =
    "\nМноготочечный ввод завершён, указанные точки сохранены: завершающая стадия - установка выноски";
const char kSectionStageEnded[] =
    "\nВвод точек разреза завершён, указанные точки сохранены: завершающая стадия создания объекта";
// Offset of the auxiliary points, in drawing units.
constexpr double kAux = 10.0;
// The right and straight angles: true radians, so the jigs behave the same in
// every angle unit of the drawing.
constexpr double kRight = MirtolClient::kPi / 2.0;
constexpr double kStraight = MirtolClient::kPi;

using kvx::sym::Direction;
using kvx::sym::PlaneDistance;
using kvx::sym::WrapAngle;

ZcGePoint3d Offset(const ZcGePoint3d& p, double dx, double dy) { return ZcGePoint3d(p.x + dx, p.y + dy, p.z); }

}  // namespace

// Section mark.

ZcDbObjectId FxSymbolJig::DragEntity(DWORD startIndex, ZcString prompt, KvxSymSection* entity) {
  return Run(startIndex, prompt, entity);
}

bool FxSymbolJig::update() {
  const ZcGePoint3d& p = m_last;
  if (ZcGePoint3d* current = Point(m_index)) *current = p;
  if (m_index != LastKey()) {
    FollowAfterCurrent(p);
    ZcGePoint3d& last = Points().rbegin()->second;
    last = ZcGePoint3d(p.x, p.y + kAux, last.z);
  }
  return true;
}

// ESC on a complex section drops two points; the input goes on while the
// point dragged is still there (Input).
const char* FxSymbolJig::EscGoesOn() {
  const bool complex = m_entity->GetSubty() == 102;
  return complex && !m_stage && m_index + 2 <= Count() ? kSectionStageEnded : nullptr;
}

bool FxSymbolJig::Input() {
  bool complex = m_entity->GetSubty() == 102;
  DragStatus status = kNormal;
  while (m_index <= Count()) {
    status = DragPoint();
    if (Accepted(status)) {
      ++m_index;
      if (!complex) continue;
      setDispPrompt(kNextPointPrompt);
      if (m_stage) continue;
      // Each pick of the first stage adds a point: the point after the one
      // just placed moves beside it and a new last point goes above it.
      DWORD n = Count();
      const ZcGePoint3d* q = Point(m_index);
      if (q == nullptr) continue;
      ZcGePoint3d base = *q;
      Points()[n] = Offset(base, kAux, 0.0);
      Points()[n + 1] = Offset(base, 0.0, kAux);
    } else if (status == kCancel && complex) {
      // ESC drops the two auxiliary points and starts the final stage; a
      // later ESC drops two more, but never from an empty map.
      for (int i = 0; i < 2 && !Points().empty(); ++i) Points().erase(std::prev(Points().end()));
      m_stage = true;
      if (Points().empty()) break;
    } else {
      break;
    }
  }
  if (Points().empty()) return false;
  return Accepted(status) || (status == kCancel && complex);
}

// Level mark.

ZcDbObjectId FxSymbolGradeLvlJig::DragEntity(DWORD startIndex, ZcString prompt, KvxSymGradeLevel* entity) {
  return Run(startIndex, prompt, entity);
}

void FxSymbolGradeLvlJig::Accept(const ZcGePoint3d& point) {
  bool plain = m_entity->GetSubty() == 301;
  if (plain && m_index == 2)
    m_last.x = point.x;
  else if (plain && m_index == 3)
    m_last.y = point.y;
  else
    m_last = point;
}

bool FxSymbolGradeLvlJig::update() {
  auto* mark = static_cast<KvxSymGradeLevel*>(m_entity);
  const ZcGePoint3d& p = m_last;
  if (ZcGePoint3d* current = Point(m_index)) *current = p;
  if (m_index != LastKey()) {
    FollowAfterCurrent(p);
    if (mark->GetSubty() == 301) {
      ZcGePoint3d& last = Points().rbegin()->second;
      last = ZcGePoint3d(p.x, p.y + mark->GetSize()[0], last.z);
    }
  }
  if (m_index == 1 && mark->IsLinkedMark())
    if (const ZcGePoint3d* first = Point(1)) mark->SetLevelValue(first->y - mark->GetZlevel());
  return true;
}

bool FxSymbolGradeLvlJig::Input() {
  auto* mark = static_cast<KvxSymGradeLevel*>(m_entity);
  DWORD subty = mark->GetSubty();
  DragStatus status = kNormal;
  while (m_index <= Count()) {
    status = DragPoint();
    if (subty == 302) {
      if (!Accepted(status)) {
        if (mark->HasOutLine()) RemoveFrom(m_index);
        break;
      }
      if (mark->HasOutLine())
        if (const ZcGePoint3d* first = Point(1)) Points()[Count() + 1] = *first;
      ++m_index;
    } else if (subty == 301 && Accepted(status)) {
      ++m_index;
    } else {
      break;
    }
  }
  return Accepted(status) || (status == kCancel && subty == 302 && mark->HasOutLine() && !Points().empty());
}

// Break line.

ZcDbObjectId FxSymbolBreakJig::DragEntity(DWORD startIndex, ZcString prompt, KvxSymBreak* entity) {
  return Run(startIndex, prompt, entity);
}

bool FxSymbolBreakJig::update() {
  auto* brk = static_cast<KvxSymBreak*>(m_entity);
  const ZcGePoint3d& p = m_last;
  KvxBasePointMap& points = Points();
  if (points.empty()) return true;
  DWORD firstKey = points.begin()->first, lastKey = LastKey();
  ZcGePoint3d& f = points.begin()->second;
  ZcGePoint3d& l = points.rbegin()->second;
  const ZcGePoint3d* n = points.size() > 1 ? &std::next(points.begin())->second : nullptr;
  if (!brk->IsFixed()) {
    if (m_index != lastKey) {
      if (ZcGePoint3d* current = Point(m_index)) *current = p;
      FollowAfterCurrent(Offset(p, 0.0, -kAux));
      l = Offset(p, kAux, -kAux);
    } else if (n != nullptr) {
      double a = WrapAngle(Direction(f, *n) + kRight);
      double d = PlaneDistance(*n, p);
      l = ZcGePoint3d(MirtolClient::RotatedX(n->x, d, 0.0, a), MirtolClient::RotatedY(n->y, d, 0.0, a), p.z);
    }
    return true;
  }
  double w = brk->Width(), h = brk->Height();
  if (m_index == firstKey) {
    f = p;
    FollowAfterCurrent(Offset(p, 0.0, -h));
    l = Offset(p, w, -h);
  } else if (m_index != lastKey) {
    double b = WrapAngle(Direction(f, p) - kRight);
    ZcGePoint3d m(MirtolClient::RotatedX(f.x, 0.0, h, b), MirtolClient::RotatedY(f.y, 0.0, h, b), p.z);
    if (ZcGePoint3d* current = Point(m_index)) *current = m;
    double c = WrapAngle(b + kStraight);
    l = ZcGePoint3d(MirtolClient::RotatedX(m.x, w, 0.0, c), MirtolClient::RotatedY(m.y, w, 0.0, c), p.z);
  }
  return true;
}

bool FxSymbolBreakJig::Input() {
  bool fixed = static_cast<KvxSymBreak*>(m_entity)->IsFixed();
  DragStatus status = kNormal;
  while (m_index <= Count()) {
    status = DragPoint();
    if (!Accepted(status)) break;
    if (fixed && m_index > 1) break;
    ++m_index;
    if (!fixed && m_index == 2) setDispPrompt("\n Точка, указывающая угол поворота и высоту объекта: ");
    if (!fixed && m_index == 3) setDispPrompt("\n Точка, указывающая ширину объекта: ");
    if (fixed && m_index == 2) setDispPrompt("\n Точка, указывающая угол поворота: ");
  }
  return Accepted(status);
}

// Leader note.

ZcDbObjectId FxSymbolNoteJig::DragEntity(DWORD startIndex, ZcString prompt, KvxSymNote* entity) {
  return Run(startIndex, prompt, entity);
}

void FxSymbolNoteJig::Accept(const ZcGePoint3d& a) {
  auto* note = static_cast<KvxSymNote*>(m_entity);
  DWORD type = note->GetType();
  double step = note->GetAngle();
  KvxBasePointMap& points = Points();
  if ((type == 401 || type == 404) && m_index == 2 && step != 0.0 && points.size() > 1) {
    // The leader's direction snaps to multiples of the step, moving at most
    // one step from the second point's present direction per sample.
    const ZcGePoint3d& f = points.begin()->second;
    const ZcGePoint3d& n = std::next(points.begin())->second;
    double h = WrapAngle(Direction(f, a));
    double v = WrapAngle(Direction(f, n));
    double w = MirtolClient::DegToRad(step);
    double steps = w <= v ? std::floor(std::fabs(v / w)) : 0.0;
    if (v < h) {
      if (w / 2.0 < h - steps * w) steps += 1.0;
    } else if (w / 2.0 < v - h && steps > 0.0) {
      steps -= 1.0;
    }
    double r = PlaneDistance(f, a);
    m_last = ZcGePoint3d(MirtolClient::RotatedX(f.x, r, 0.0, steps * w),
                         MirtolClient::RotatedY(f.y, r, 0.0, steps * w), a.z);
  } else if (type == 403 && m_index == 2) {
    m_last.y = a.y;
  } else if (type == 403 && m_index == 3) {
    m_last.x = a.x;
  } else {
    m_last = a;
  }
}

bool FxSymbolNoteJig::update() {
  auto* note = static_cast<KvxSymNote*>(m_entity);
  KvxBasePointMap& points = Points();
  if (points.empty()) return true;
  const ZcGePoint3d& p = m_last;
  double d = note->GetSize()[0] * note->GetScale();
  DWORD i = m_index, firstKey = points.begin()->first, lastKey = LastKey();
  DWORD beforeLast = points.size() > 1 ? std::prev(points.end(), 2)->first : firstKey;
  ZcGePoint3d& l = points.rbegin()->second;
  // Every point after i and before L takes `q`; L takes `last`.
  auto layOut = [&](const ZcGePoint3d& q, const ZcGePoint3d& last) {
    for (auto it = points.upper_bound(i); it != points.end() && it->first != lastKey; ++it) it->second = q;
    l = last;
  };
  auto setCurrent = [&] {
    if (ZcGePoint3d* current = Point(i)) *current = p;
  };
  auto show = [&] {
    if (note->visibility() != ZcDb::kVisible) note->setVisibility(ZcDb::kVisible);
  };
  switch (note->GetType()) {
    case 401:
      if (i != lastKey && i != beforeLast) {
        setCurrent();
        layOut(Offset(p, d, d), Offset(p, 2 * d, d));
      } else if (i == beforeLast) {
        setCurrent();
        l = Offset(p, 2 * d, 0.0);
      } else {
        l.x = p.x;
      }
      break;
    case 402:
      if (i == firstKey) {
        note->SetLeftIx(i);
        note->SetRightIx(i);
        for (auto it = points.lower_bound(i); it != points.end(); ++it) it->second = p;
        if (note->visibility() == ZcDb::kVisible) note->setVisibility(ZcDb::kInvisible);
      } else if (i != lastKey && i != beforeLast) {
        setCurrent();
        const ZcGePoint3d* left = Point(note->GetLeftIx());
        const ZcGePoint3d* right = Point(note->GetRightIx());
        if (left != nullptr && p.x < left->x) note->SetLeftIx(i);
        if (right != nullptr && p.x > right->x) note->SetRightIx(i);
        layOut(Offset(p, d, d), Offset(p, 2 * d, d));
        show();
      } else {
        show();
        if (i == beforeLast) {
          setCurrent();
          l = Offset(p, 2 * d, 0.0);
        } else {
          l.x = p.x;
        }
      }
      break;
    case 403:
      setCurrent();
      if (i == 1) {
        if (i != lastKey) layOut(ZcGePoint3d(p.x, p.y + 2 * d, p.z), Offset(p, 2 * d, 2 * d));
      } else {
        for (auto it = points.upper_bound(i); it != points.end(); ++it) it->second = Offset(p, 2 * d, 0.0);
      }
      break;
    default:
      break;
  }
  return true;
}

const char* FxSymbolNoteJig::EscGoesOn() { return m_stage ? kNoteStageEnded : nullptr; }

bool FxSymbolNoteJig::Input() {
  auto* note = static_cast<KvxSymNote*>(m_entity);
  m_stage = Count() > 3;  // multi-point mode
  DragStatus status = kNormal;
  while (m_index <= Count()) {
    status = DragPoint();
    if (Accepted(status)) {
      ++m_index;
      DWORD beforeLast = Count() > 1 ? std::prev(Points().end(), 2)->first : 0;
      if (m_stage && m_index == beforeLast) {
        Points()[Count() + 1] = ZcGePoint3d(10.0, 10.0, 0.0);
        setDispPrompt(kNextPointPrompt);
      }
    } else if (status == kCancel && m_stage) {
      // ESC ends multi-point mode (dropping the last point) and goes on with
      // the shelf; outside it ESC ends the command, as at every prompt.
      m_stage = false;
      Points().erase(std::prev(Points().end()));
      setDispPrompt(kNoteShelfPrompt);
    } else {
      break;
    }
  }
  if (!Accepted(status)) return false;
  if (note->GetType() == 402) note->UpdateSideIxs();
  return true;
}
