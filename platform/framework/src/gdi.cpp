#include "framework/gdi.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "framework/wnd.h"
#include "window_impl.h"

namespace kvx {
namespace {

// Describes one image list: the image size given to Create, and one resource id per image in
// insertion order.
struct ImageListData {
  int cx = 0;
  int cy = 0;
  UINT flags = 0;
  std::vector<UINT> images;  // resource id of each image
};

// Handles are keys into these tables, so a stale handle finds nothing.
struct GdiState {
  // Holds one description per live handle. Deleting a handle erases its entry, so any lookup of
  // that handle afterwards finds nothing.
  std::map<UINT_PTR, std::unique_ptr<GdiObjectInfo>> objects;
  std::map<UINT_PTR, std::unique_ptr<CGdiObject>> wrappers;
  std::map<UINT_PTR, CGdiObject*> owners;  // the objects that created or attached a handle
  // Together with icons, maps each icon resource id to a single handle and back. Icons never enter
  // objects, so GetGdiObjectInfo and DeleteObject do not know them.
  std::map<UINT, UINT_PTR> iconByResource;
  std::map<UINT_PTR, UINT> icons;
  std::map<UINT_PTR, ImageListData> imageLists;
  std::map<UINT_PTR, std::unique_ptr<CImageList>> imageListWrappers;
  std::map<UINT_PTR, CImageList*> imageListOwners;
  // Lets CDC::FromHandle accept a handle only while the CDC it points to is still alive.
  std::set<const CDC*> liveDCs;
  // Shared by objects, icons and image lists, so no two of them ever get the same key.
  UINT_PTR nextKey = 0x1000;
};

// Allocated once and never freed, so the tables stay usable by the destructors of static wrappers
// that still call DeleteObject at exit.
GdiState& G() {
  static GdiState* state = new GdiState;
  return *state;
}

UINT_PTR Key(const void* h) { return reinterpret_cast<UINT_PTR>(h); }

// Each call stores its own copy of info under a fresh key.
HGDIOBJ NewObject(const GdiObjectInfo& info) {
  UINT_PTR key = G().nextKey++;
  G().objects[key] = std::make_unique<GdiObjectInfo>(info);
  return reinterpret_cast<HGDIOBJ>(key);
}

// Any index not listed keeps kind kNone, which GetStockObject turns into a null handle. BLACK_PEN
// sets only the width and keeps the default color.
GdiObjectInfo StockInfo(int index) {
  GdiObjectInfo info;
  info.stock = true;
  switch (index) {
    case WHITE_BRUSH: info.kind = GdiObjectInfo::kBrush; info.color = RGB(255, 255, 255); break;
    case LTGRAY_BRUSH: info.kind = GdiObjectInfo::kBrush; info.color = RGB(192, 192, 192); break;
    case GRAY_BRUSH: info.kind = GdiObjectInfo::kBrush; info.color = RGB(128, 128, 128); break;
    case DKGRAY_BRUSH: info.kind = GdiObjectInfo::kBrush; info.color = RGB(64, 64, 64); break;
    case BLACK_BRUSH: info.kind = GdiObjectInfo::kBrush; info.color = RGB(0, 0, 0); break;
    case NULL_BRUSH: info.kind = GdiObjectInfo::kBrush; info.style = BS_NULL; break;
    case WHITE_PEN: info.kind = GdiObjectInfo::kPen; info.width = 1; info.color = RGB(255, 255, 255); break;
    case BLACK_PEN: info.kind = GdiObjectInfo::kPen; info.width = 1; break;
    case NULL_PEN: info.kind = GdiObjectInfo::kPen; info.style = PS_NULL; break;
    case SYSTEM_FONT:
    case DEFAULT_GUI_FONT:
      info.kind = GdiObjectInfo::kFont;
      info.font.lfHeight = -16;
      info.font.lfWeight = FW_NORMAL;
      info.font.lfCharSet = DEFAULT_CHARSET;
      std::strcpy(info.font.lfFaceName, "MS Shell Dlg");
      break;
    default: break;
  }
  return info;
}

// The object that owns a handle, else a stand-in that lives as long as the handle.
template <class T>
T* TempWrapper(HGDIOBJ h) {
  // A null handle, a deleted one or one never issued yields nullptr.
  if (!h || !GetGdiObjectInfo(h)) return nullptr;
  auto owner = G().owners.find(Key(h));
  // The dynamic_cast yields nullptr when the owner is of another type, for example when a pen
  // handle is asked for as a CBrush.
  if (owner != G().owners.end()) return dynamic_cast<T*>(owner->second);
  auto& slot = G().wrappers[Key(h)];
  if (!slot) {
    slot = std::make_unique<T>();
    slot->m_hObject = h;
  }
  return dynamic_cast<T*>(slot.get());
}

void ForgetObject(HGDIOBJ h) {
  G().owners.erase(Key(h));
  auto w = G().wrappers.find(Key(h));
  if (w != G().wrappers.end()) {
    w->second->m_hObject = nullptr;
    G().wrappers.erase(w);
  }
  G().objects.erase(Key(h));
}

// Any style not listed here, PS_SOLID included, prints as "solid".
const char* PenStyleText(int style) {
  switch (style) {
    case PS_DASH: return "dash";
    case PS_DOT: return "dot";
    case PS_DASHDOT: return "dashdot";
    case PS_NULL: return "null";
    default: return "solid";
  }
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The first `length` bytes of a text, or all of it when length is negative.
std::string Slice(LPCTSTR text, int length) {
  if (!text) return std::string();
  // For example, Slice("hello", 3) gives "hel" and Slice("hello", -1) gives "hello".
  return std::string(text, length < 0 ? std::strlen(text) : static_cast<size_t>(length));
}

ImageListData* FindImageList(HIMAGELIST h) {
  auto it = G().imageLists.find(Key(h));
  return it == G().imageLists.end() ? nullptr : &it->second;
}

}  // namespace

// Stock objects appear here only after GetStockObject has created their entry.
const GdiObjectInfo* GetGdiObjectInfo(HGDIOBJ h) {
  auto it = G().objects.find(Key(h));
  return it == G().objects.end() ? nullptr : it->second.get();
}

// Builds metrics from the font height alone. With lfHeight -16 and no width set, height is 16,
// average width (16*7+8)/16 = 7, descent (48+8)/16 = 3, ascent 13, internal leading 3 and maximum
// width 14. A handle that is not a font uses the same default height of 16.
TEXTMETRIC FontMetrics(HFONT font) {
  const GdiObjectInfo* info = GetGdiObjectInfo(font);
  int height = 16;
  int width = 0;
  LONG weight = FW_NORMAL;
  if (info && info->kind == GdiObjectInfo::kFont) {
    // Negative and positive heights are treated alike, and a height of zero keeps the default of
    // 16.
    if (info->font.lfHeight) height = std::abs(static_cast<int>(info->font.lfHeight));
    width = info->font.lfWidth > 0 ? static_cast<int>(info->font.lfWidth) : 0;
    if (info->font.lfWeight) weight = info->font.lfWeight;
  }
  if (width == 0) width = std::max(1, (height * 7 + 8) / 16);
  TEXTMETRIC tm{};
  tm.tmHeight = height;
  tm.tmDescent = (height * 3 + 8) / 16;
  tm.tmAscent = height - tm.tmDescent;
  tm.tmInternalLeading = tm.tmDescent;
  tm.tmExternalLeading = 0;
  tm.tmAveCharWidth = width;
  tm.tmMaxCharWidth = 2 * width;
  tm.tmWeight = weight;
  tm.tmCharSet = info ? info->font.lfCharSet : DEFAULT_CHARSET;
  return tm;
}

// Returns 0 for a handle that LoadIcon did not issue.
UINT IconResourceId(HICON icon) {
  auto it = G().icons.find(Key(icon));
  return it == G().icons.end() ? 0 : it->second;
}

// For example, RGB(255, 128, 0) gives "#ff8000".
std::string ColorText(COLORREF color) {
  return Format("#%02x%02x%02x", GetRValue(color), GetGValue(color), GetBValue(color));
}

}  // namespace kvx

using kvx::GdiObjectInfo;

HGDIOBJ GetStockObject(int index) {
  if (index < 0 || index > DEFAULT_GUI_FONT) return nullptr;
  // The key is shifted by one, so index 0 still gets a non-null handle.
  auto key = static_cast<UINT_PTR>(index + 1);
  auto& slot = kvx::G().objects[key];
  // The entry is made on first use and then kept. An index with no stock object keeps an entry of
  // kind kNone and returns null on every call.
  if (!slot) slot = std::make_unique<GdiObjectInfo>(kvx::StockInfo(index));
  return slot->kind == GdiObjectInfo::kNone ? nullptr : reinterpret_cast<HGDIOBJ>(key);
}

// Stock objects report success but are kept, so their handles stay valid for every other user.
BOOL DeleteObject(HGDIOBJ h) {
  const GdiObjectInfo* info = kvx::GetGdiObjectInfo(h);
  if (!info) return FALSE;
  if (!info->stock) kvx::ForgetObject(h);
  return TRUE;
}

// Only integer resource ids are accepted; names yield null. Loading the same id again returns the
// same handle.
HICON LoadIcon(HINSTANCE, LPCSTR name) {
  if (!name || !IS_INTRESOURCE(name)) return nullptr;
  auto id = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name));
  auto& key = kvx::G().iconByResource[id];
  if (!key) {
    key = kvx::G().nextKey++;
    kvx::G().icons[key] = id;
  }
  return reinterpret_cast<HICON>(key);
}

// Unlike LoadIcon, each call creates a new handle, even for the same id.
HBITMAP LoadBitmap(HINSTANCE, LPCSTR name) {
  if (!name || !IS_INTRESOURCE(name)) return nullptr;
  GdiObjectInfo info;
  info.kind = GdiObjectInfo::kBitmap;
  info.resourceId = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name));
  return static_cast<HBITMAP>(kvx::NewObject(info));
}

HINSTANCE AfxGetResourceHandle() { return nullptr; }
HINSTANCE AfxGetInstanceHandle() { return nullptr; }

// --- objects ---------------------------------------------------------------------

CGdiObject::~CGdiObject() { DeleteObject(); }

BOOL CGdiObject::Attach(HGDIOBJ h) {
  // Refuses when this object already holds a handle, or when the handle is unknown.
  if (m_hObject || !kvx::GetGdiObjectInfo(h)) return FALSE;
  return Adopt(h);
}

// The current handle is released first. Stock handles get no owner entry, so they stay shared.
// Returns FALSE only for a null handle.
BOOL CGdiObject::Adopt(HGDIOBJ h) {
  DeleteObject();
  m_hObject = h;
  const kvx::GdiObjectInfo* info = kvx::GetGdiObjectInfo(h);
  if (info && !info->stock) kvx::G().owners[kvx::Key(h)] = this;
  return h != nullptr;
}

HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ h = m_hObject;
  auto owner = kvx::G().owners.find(kvx::Key(h));
  // The owner entry is removed only when this object is the registered owner, so detaching a
  // second holder leaves the real owner in place.
  if (owner != kvx::G().owners.end() && owner->second == this) kvx::G().owners.erase(owner);
  m_hObject = nullptr;
  return h;
}

// Returns FALSE when empty. For a stock handle this object lets go, but the stock object itself
// survives.
BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  HGDIOBJ h = Detach();
  return ::DeleteObject(h);
}

BOOL CGdiObject::CreateStockObject(int index) {
  DeleteObject();
  // Sets the handle directly without an owner entry, since stock handles are never owned.
  m_hObject = GetStockObject(index);
  return m_hObject != nullptr;
}

BOOL CPen::CreatePen(int style, int width, COLORREF color) {
  GdiObjectInfo info;
  info.kind = GdiObjectInfo::kPen;
  info.style = style;
  info.width = width;
  info.color = color;
  return Adopt(kvx::NewObject(info));
}

BOOL CBrush::CreateSolidBrush(COLORREF color) {
  GdiObjectInfo info;
  info.kind = GdiObjectInfo::kBrush;
  info.color = color;
  return Adopt(kvx::NewObject(info));
}

BOOL CBrush::CreatePatternBrush(CBitmap* bitmap) {
  GdiObjectInfo info;
  info.kind = GdiObjectInfo::kBrush;
  info.style = BS_PATTERN;
  // A pattern brush keeps only the bitmap's resource id, which is 0 without a bitmap or for a
  // bitmap not loaded from a resource.
  info.resourceId = bitmap ? bitmap->GetResourceId() : 0;
  return Adopt(kvx::NewObject(info));
}

CBrush* CBrush::FromHandle(HBRUSH h) { return kvx::TempWrapper<CBrush>(h); }

BOOL CFont::CreateFontIndirect(const LOGFONT* font) {
  if (!font) return FALSE;
  GdiObjectInfo info;
  info.kind = GdiObjectInfo::kFont;
  info.font = *font;
  // Forcing the last byte to zero keeps a face name that fills the whole array terminated.
  info.font.lfFaceName[LF_FACESIZE - 1] = '\0';
  return Adopt(kvx::NewObject(info));
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                       BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                       BYTE quality, BYTE pitchAndFamily, LPCTSTR face) {
  LOGFONT lf{height, width, escapement, orientation, weight, italic, underline, strikeOut,
             charSet, outPrecision, clipPrecision, quality, pitchAndFamily, {}};
  // lfFaceName was zero-filled by {}, and copying at most LF_FACESIZE - 1 bytes leaves its last
  // byte zero.
  if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirect(&lf);
}

BOOL CFont::CreatePointFont(int pointSize, LPCTSTR face, CDC*) {
  LOGFONT lf{};
  // pointSize is in tenths of a point and is converted at 96 pixels per inch, rounded: 90 gives
  // 90*96/72 = 120, then (120+5)/10 = 12, so lfHeight is -12.
  lf.lfHeight = -((pointSize * 96 / 72 + 5) / 10);
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirect(&lf);
}

int CFont::GetLogFont(LOGFONT* font) const {
  const GdiObjectInfo* info = kvx::GetGdiObjectInfo(m_hObject);
  // Returns the number of bytes copied, or 0 when the handle is not a font.
  if (!font || !info || info->kind != GdiObjectInfo::kFont) return 0;
  *font = info->font;
  return sizeof(LOGFONT);
}

CFont* CFont::FromHandle(HFONT h) { return kvx::TempWrapper<CFont>(h); }

BOOL CBitmap::LoadBitmap(UINT resourceId) { return Adopt(::LoadBitmap(nullptr, MAKEINTRESOURCE(resourceId))); }

BOOL CBitmap::LoadBitmap(LPCTSTR name) {
  if (!name || !IS_INTRESOURCE(name)) return FALSE;
  return LoadBitmap(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name)));
}

// The DC argument is ignored, and the bitmap carries only a size, with resource id left at its
// default.
BOOL CBitmap::CreateCompatibleBitmap(CDC*, int width, int height) {
  GdiObjectInfo info;
  info.kind = GdiObjectInfo::kBitmap;
  info.width = width;
  info.height = height;
  return Adopt(kvx::NewObject(info));
}

int CBitmap::GetBitmap(BITMAP* out) const {
  const GdiObjectInfo* info = kvx::GetGdiObjectInfo(m_hObject);
  if (!out || !info || info->kind != GdiObjectInfo::kBitmap) return 0;
  *out = BITMAP{0, info->width, info->height, info->width * 3, 1, 24, nullptr};
  return sizeof(BITMAP);
}

UINT CBitmap::GetResourceId() const {
  const GdiObjectInfo* info = kvx::GetGdiObjectInfo(m_hObject);
  // The kind is not checked, so any known handle yields its stored resource id.
  return info ? info->resourceId : 0;
}

CBitmap* CBitmap::FromHandle(HBITMAP h) { return kvx::TempWrapper<CBitmap>(h); }

// --- device contexts -------------------------------------------------------------

CDC::CDC() {
  // Registering here lets FromHandle recognise this DC. Each DC starts with the black pen, the
  // white brush and the GUI font.
  kvx::G().liveDCs.insert(this);
  m_pen = GetStockObject(BLACK_PEN);
  m_brush = GetStockObject(WHITE_BRUSH);
  m_font = GetStockObject(DEFAULT_GUI_FONT);
}

CDC::~CDC() { kvx::G().liveDCs.erase(this); }

CDC* CDC::FromHandle(HDC h) {
  // An HDC is the address of its CDC. It is accepted only while that CDC is alive, and anything
  // else gives nullptr.
  auto* dc = reinterpret_cast<CDC*>(h);
  return kvx::G().liveDCs.count(dc) ? dc : nullptr;
}

void CDC::BindWindow(HWND window, bool beginPaint) {
  m_window = window;
  m_hDC = reinterpret_cast<HDC>(this);
  if (kvx::Window* w = kvx::Find(window)) {
    // A paint DC clears the window's log, so that log then holds only the current paint pass. A
    // client DC appends to what is already there.
    if (beginPaint) w->drawLog.clear();
    if (w->font) m_font = w->font;
  }
}

CPaintDC::CPaintDC(CWnd* wnd) { BindWindow(wnd ? wnd->m_hWnd : nullptr, true); }

CClientDC::CClientDC(CWnd* wnd) { BindWindow(wnd ? wnd->m_hWnd : nullptr, false); }

// Works as a memory DC: with no window bound, Record writes to this DC's own m_log.
BOOL CDC::CreateCompatibleDC(CDC*) {
  m_hDC = reinterpret_cast<HDC>(this);
  m_window = nullptr;
  return TRUE;
}

// Only drops the handle. The DC stays in liveDCs until it is destroyed.
BOOL CDC::DeleteDC() {
  m_hDC = nullptr;
  return TRUE;
}

void CDC::Record(const std::string& line) {
  if (m_window)
    kvx::AppendDrawLog(m_window, line);
  else
    m_log.push_back(line);
}

// Gives "none" for a null handle or a non-brush, then "hollow", "pattern bitmap N" or "solid
// #rrggbb".
std::string CDC::BrushText(HBRUSH brush) const {
  const GdiObjectInfo* info = kvx::GetGdiObjectInfo(brush);
  if (!info || info->kind != GdiObjectInfo::kBrush) return "none";
  if (info->style == BS_NULL) return "hollow";
  if (info->style == BS_PATTERN) return kvx::Format("pattern bitmap %u", info->resourceId);
  return "solid " + kvx::ColorText(info->color);
}

HGDIOBJ CDC::Select(HGDIOBJ object, HGDIOBJ& slot) {
  HGDIOBJ old = slot;
  slot = object;
  return old;
}

// Records one line and swaps the slot matching the object's kind, returning the previous occupant,
// such as "SelectPen dash 2 #ff0000" for a pen. Unknown or deleted handles, and kinds without a
// slot, return null and change nothing.
HGDIOBJ CDC::SelectObject(HGDIOBJ object) {
  const GdiObjectInfo* info = kvx::GetGdiObjectInfo(object);
  if (!info) return nullptr;
  switch (info->kind) {
    case GdiObjectInfo::kPen:
      Record(kvx::Format("SelectPen %s %d %s", kvx::PenStyleText(info->style), info->width,
                         kvx::ColorText(info->color).c_str()));
      return Select(object, m_pen);
    case GdiObjectInfo::kBrush:
      Record("SelectBrush " + BrushText(static_cast<HBRUSH>(object)));
      return Select(object, m_brush);
    case GdiObjectInfo::kFont:
      Record(kvx::Format("SelectFont %s %ld %ld %ld", kvx::Quoted(info->font.lfFaceName).c_str(),
                         static_cast<long>(info->font.lfHeight), static_cast<long>(info->font.lfWidth),
                         static_cast<long>(info->font.lfWeight)));
      return Select(object, m_font);
    case GdiObjectInfo::kBitmap:
      Record(kvx::Format("SelectBitmap %u", info->resourceId));
      return Select(object, m_bitmap);
    default:
      return nullptr;
  }
}

CPen* CDC::SelectObject(CPen* pen) {
  return kvx::TempWrapper<CPen>(pen ? SelectObject(pen->m_hObject) : nullptr);
}
CBrush* CDC::SelectObject(CBrush* brush) {
  return kvx::TempWrapper<CBrush>(brush ? SelectObject(brush->m_hObject) : nullptr);
}
CFont* CDC::SelectObject(CFont* font) {
  return kvx::TempWrapper<CFont>(font ? SelectObject(font->m_hObject) : nullptr);
}
CBitmap* CDC::SelectObject(CBitmap* bitmap) {
  return kvx::TempWrapper<CBitmap>(bitmap ? SelectObject(bitmap->m_hObject) : nullptr);
}

CGdiObject* CDC::SelectObject(CGdiObject* object) {
  HGDIOBJ old = object ? SelectObject(object->m_hObject) : nullptr;
  // The wrapper type is chosen from the kind of the handle that was replaced, not from the type of
  // object.
  const GdiObjectInfo* info = kvx::GetGdiObjectInfo(old);
  if (!info) return nullptr;
  switch (info->kind) {
    case GdiObjectInfo::kPen: return kvx::TempWrapper<CPen>(old);
    case GdiObjectInfo::kBrush: return kvx::TempWrapper<CBrush>(old);
    case GdiObjectInfo::kFont: return kvx::TempWrapper<CFont>(old);
    case GdiObjectInfo::kBitmap: return kvx::TempWrapper<CBitmap>(old);
    default: return nullptr;
  }
}

CGdiObject* CDC::SelectStockObject(int index) {
  HGDIOBJ stock = GetStockObject(index);
  if (!stock) return nullptr;
  // A temporary borrows the stock handle. The handle is cleared before the temporary's destructor
  // runs, so the destructor has nothing to release.
  CGdiObject temp;
  temp.m_hObject = stock;
  CGdiObject* old = SelectObject(&temp);
  temp.m_hObject = nullptr;
  return old;
}

// Each returns nullptr while its slot is empty, as the bitmap slot is until a bitmap is selected.
CPen* CDC::GetCurrentPen() const { return kvx::TempWrapper<CPen>(m_pen); }
CBrush* CDC::GetCurrentBrush() const { return kvx::TempWrapper<CBrush>(m_brush); }
CFont* CDC::GetCurrentFont() const { return kvx::TempWrapper<CFont>(m_font); }
CBitmap* CDC::GetCurrentBitmap() const { return kvx::TempWrapper<CBitmap>(m_bitmap); }

COLORREF CDC::SetTextColor(COLORREF color) {
  COLORREF old = m_textColor;
  m_textColor = color;
  Record("SetTextColor " + kvx::ColorText(color));
  return old;
}

COLORREF CDC::SetBkColor(COLORREF color) {
  COLORREF old = m_bkColor;
  m_bkColor = color;
  Record("SetBkColor " + kvx::ColorText(color));
  return old;
}

int CDC::SetBkMode(int mode) {
  int old = m_bkMode;
  m_bkMode = mode;
  Record(mode == TRANSPARENT ? "SetBkMode transparent" : "SetBkMode opaque");
  return old;
}

UINT CDC::SetTextAlign(UINT align) {
  UINT old = m_textAlign;
  m_textAlign = align;
  Record(kvx::Format("SetTextAlign %u", align));
  return old;
}

namespace {
std::string PairText(const char* name, const SIZE& s) {
  return kvx::Format("%s %ld %ld", name, static_cast<long>(s.cx), static_cast<long>(s.cy));
}
std::string PairText(const char* name, const POINT& p) {
  return kvx::Format("%s %ld %ld", name, static_cast<long>(p.x), static_cast<long>(p.y));
}
std::string RectText(const char* name, const RECT& r) {
  return kvx::Format("%s %ld %ld %ld %ld", name, static_cast<long>(r.left), static_cast<long>(r.top),
                     static_cast<long>(r.right), static_cast<long>(r.bottom));
}
template <class T>
T Exchange(T& slot, T value) {
  T old = slot;
  slot = value;
  return old;
}
}  // namespace

CSize CDC::SetWindowExt(int cx, int cy) {
  Record(PairText("SetWindowExt", CSize(cx, cy)));
  // Records the call, stores the new value and returns the previous one. The same holds for the
  // three setters below.
  return Exchange(m_windowExt, CSize(cx, cy));
}

CSize CDC::SetViewportExt(int cx, int cy) {
  Record(PairText("SetViewportExt", CSize(cx, cy)));
  return Exchange(m_viewportExt, CSize(cx, cy));
}

CPoint CDC::SetViewportOrg(int x, int y) {
  Record(PairText("SetViewportOrg", CPoint(x, y)));
  return Exchange(m_viewportOrg, CPoint(x, y));
}

CPoint CDC::SetWindowOrg(int x, int y) {
  Record(PairText("SetWindowOrg", CPoint(x, y)));
  return Exchange(m_windowOrg, CPoint(x, y));
}

int CDC::SetMapMode(int mode) {
  int old = m_mapMode;
  m_mapMode = mode;
  Record(kvx::Format("SetMapMode %d", mode));
  return old;
}

// Each call pushes a snapshot and returns the new depth, so the first SaveDC returns 1.
int CDC::SaveDC() {
  m_saved.push_back({m_pen, m_brush, m_font, m_bitmap, m_textColor, m_bkColor, m_bkMode, m_textAlign, m_mapMode,
                     m_windowExt, m_viewportExt, m_viewportOrg, m_windowOrg, m_position});
  return static_cast<int>(m_saved.size());
}

BOOL CDC::RestoreDC(int saved) {
  int count = static_cast<int>(m_saved.size());
  // A positive value names a snapshot from the oldest, starting at 1, and a negative one counts
  // back from the newest. With three saved, 2 and -2 both select index 1, and -1 selects index 2.
  int index = saved < 0 ? count + saved : saved - 1;
  // An index out of range changes and records nothing.
  if (index < 0 || index >= count) return FALSE;
  const Saved& s = m_saved[static_cast<size_t>(index)];
  m_pen = s.pen;
  m_brush = s.brush;
  m_font = s.font;
  m_bitmap = s.bitmap;
  m_textColor = s.textColor;
  m_bkColor = s.bkColor;
  m_bkMode = s.bkMode;
  m_textAlign = s.textAlign;
  m_mapMode = s.mapMode;
  m_windowExt = s.windowExt;
  m_viewportExt = s.viewportExt;
  m_viewportOrg = s.viewportOrg;
  m_windowOrg = s.windowOrg;
  m_position = s.position;
  // The restored snapshot and every newer one are dropped.
  m_saved.resize(static_cast<size_t>(index));
  Record(kvx::Format("RestoreDC %d", saved));
  return TRUE;
}

BOOL CDC::GetTextMetrics(TEXTMETRIC* metrics) const {
  if (!metrics) return FALSE;
  *metrics = kvx::FontMetrics(static_cast<HFONT>(m_font));
  return TRUE;
}

CSize CDC::GetTextExtent(LPCTSTR text, int length) const {
  std::string s = kvx::Slice(text, length);
  TEXTMETRIC tm = kvx::FontMetrics(static_cast<HFONT>(m_font));
  // The width counts UTF-8 characters, not bytes, times the average width. With the default font,
  // "abc" measures 3*7 = 21 by 16.
  return CSize(static_cast<int>(kvx::Utf8CharCount(s)) * tm.tmAveCharWidth, tm.tmHeight);
}

CSize CDC::GetTextExtent(const CString& text) const { return GetTextExtent(text, text.GetLength()); }

CPoint CDC::MoveTo(int x, int y) {
  CPoint old = m_position;
  m_position = CPoint(x, y);
  Record(kvx::Format("MoveTo %d %d", x, y));
  return old;
}

BOOL CDC::LineTo(int x, int y) {
  // Moves the current position, so a following LineTo starts from here.
  m_position = CPoint(x, y);
  Record(kvx::Format("LineTo %d %d", x, y));
  return TRUE;
}

BOOL CDC::Polyline(const POINT* points, int count) {
  // A null array or fewer than two points is refused with nothing recorded.
  if (!points || count < 2) return FALSE;
  std::string line = "Polyline";
  for (int i = 0; i < count; ++i) line += kvx::Format(" %ld %ld", static_cast<long>(points[i].x), static_cast<long>(points[i].y));
  Record(line);
  return TRUE;
}

BOOL CDC::Rectangle(int l, int t, int r, int b) {
  Record(kvx::Format("Rectangle %d %d %d %d", l, t, r, b));
  return TRUE;
}

BOOL CDC::Ellipse(int l, int t, int r, int b) {
  Record(kvx::Format("Ellipse %d %d %d %d", l, t, r, b));
  return TRUE;
}

BOOL CDC::Arc(int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
  Record(kvx::Format("Arc %d %d %d %d %d %d %d %d", l, t, r, b, x1, y1, x2, y2));
  return TRUE;
}

BOOL CDC::AngleArc(int x, int y, int radius, float startAngle, float sweepAngle) {
  Record(kvx::Format("AngleArc %d %d %d %g %g", x, y, radius, static_cast<double>(startAngle),
                     static_cast<double>(sweepAngle)));
  return TRUE;
}

void CDC::FillRect(LPCRECT rect, CBrush* brush) {
  // A null rect records nothing, and a null brush prints as "none".
  if (rect) Record(RectText("FillRect", *rect) + " " + BrushText(brush ? static_cast<HBRUSH>(*brush) : nullptr));
}

void CDC::FillSolidRect(LPCRECT rect, COLORREF color) {
  // Converts the rectangle to origin and size. The other overload converts back, so the recorded
  // corners equal the rect's.
  if (rect) FillSolidRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, color);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color) {
  // The fill color also becomes the background color. The line records the right and bottom edges,
  // so x 10 with cx 5 gives 15.
  m_bkColor = color;
  Record(kvx::Format("FillSolidRect %d %d %d %d %s", x, y, x + cx, y + cy, kvx::ColorText(color).c_str()));
}

void CDC::FrameRect(LPCRECT rect, CBrush* brush) {
  if (rect) Record(RectText("FrameRect", *rect) + " " + BrushText(brush ? static_cast<HBRUSH>(*brush) : nullptr));
}

void CDC::DrawFocusRect(LPCRECT rect) {
  if (rect) Record(RectText("DrawFocusRect", *rect));
}

BOOL CDC::TextOut(int x, int y, LPCTSTR text, int length) {
  Record(kvx::Format("TextOut %d %d ", x, y) + kvx::Quoted(kvx::Slice(text, length)));
  return TRUE;
}

BOOL CDC::TextOut(int x, int y, const CString& text) { return TextOut(x, y, text, text.GetLength()); }

int CDC::DrawText(LPCTSTR text, int length, LPRECT rect, UINT format) {
  if (!rect) return 0;
  std::string s = kvx::Slice(text, length);
  CSize extent = GetTextExtent(s.c_str(), static_cast<int>(s.size()));
  // With DT_CALCRECT the rect is resized to the text extent and nothing is recorded. In both cases
  // the text height is returned.
  if (format & DT_CALCRECT) {
    rect->right = rect->left + extent.cx;
    rect->bottom = rect->top + extent.cy;
    return extent.cy;
  }
  Record(RectText("DrawText", *rect) + kvx::Format(" %#x ", format) + kvx::Quoted(s));
  return extent.cy;
}

int CDC::DrawText(const CString& text, LPRECT rect, UINT format) {
  return DrawText(text, text.GetLength(), rect, format);
}

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* source, int, int, DWORD) {
  // Records the source's selected bitmap resource id, or "dc" when there is none. The source
  // offsets and raster operation are ignored.
  const GdiObjectInfo* info = source ? kvx::GetGdiObjectInfo(source->m_bitmap) : nullptr;
  Record(kvx::Format("BitBlt %d %d %d %d ", x, y, width, height) +
         (info ? kvx::Format("bitmap %u", info->resourceId) : std::string("dc")));
  return TRUE;
}

BOOL CDC::DrawIcon(int x, int y, HICON icon) {
  // An icon handle not issued by LoadIcon prints as icon 0.
  Record(kvx::Format("DrawIcon %d %d icon %u", x, y, kvx::IconResourceId(icon)));
  return TRUE;
}

// --- image lists -------------------------------------------------------------------

CImageList::~CImageList() { DeleteImageList(); }

CImageList* CImageList::FromHandle(HIMAGELIST h) {
  if (!kvx::FindImageList(h)) return nullptr;
  auto owner = kvx::G().imageListOwners.find(kvx::Key(h));
  if (owner != kvx::G().imageListOwners.end()) return owner->second;
  auto& slot = kvx::G().imageListWrappers[kvx::Key(h)];
  if (!slot) {
    slot = std::make_unique<CImageList>();
    slot->m_hImageList = h;
  }
  return slot.get();
}

// The initial and grow counts are ignored. Attach makes this object the owner of the new key.
BOOL CImageList::Create(int cx, int cy, UINT flags, int, int) {
  DeleteImageList();
  UINT_PTR key = kvx::G().nextKey++;
  kvx::G().imageLists[key] = kvx::ImageListData{cx, cy, flags, {}};
  return Attach(reinterpret_cast<HIMAGELIST>(key));
}

BOOL CImageList::DeleteImageList() {
  if (!m_hImageList) return FALSE;
  UINT_PTR key = kvx::Key(Detach());
  auto wrapper = kvx::G().imageListWrappers.find(key);
  if (wrapper != kvx::G().imageListWrappers.end()) {
    wrapper->second->m_hImageList = nullptr;
    kvx::G().imageListWrappers.erase(wrapper);
  }
  return kvx::G().imageLists.erase(key) > 0;
}

BOOL CImageList::Attach(HIMAGELIST h) {
  // Refuses when this object already holds a list, or when the handle names no list.
  if (m_hImageList || !kvx::FindImageList(h)) return FALSE;
  m_hImageList = h;
  kvx::G().imageListOwners[kvx::Key(h)] = this;
  return TRUE;
}

HIMAGELIST CImageList::Detach() {
  HIMAGELIST h = m_hImageList;
  auto owner = kvx::G().imageListOwners.find(kvx::Key(h));
  if (owner != kvx::G().imageListOwners.end() && owner->second == this) kvx::G().imageListOwners.erase(owner);
  m_hImageList = nullptr;
  return h;
}

// Splits a bitmap strip into images of width cx that all carry the bitmap's resource id: 80 pixels
// wide with cx 16 gives 5 images. A strip narrower than cx, or cx 0, gives one. Returns the index
// of the first image added, and the mask is ignored.
int CImageList::Add(CBitmap* bitmap, CBitmap*) {
  kvx::ImageListData* list = kvx::FindImageList(m_hImageList);
  if (!list || !bitmap) return -1;
  BITMAP info{};
  bitmap->GetBitmap(&info);
  int count = list->cx > 0 && info.bmWidth >= list->cx ? info.bmWidth / list->cx : 1;
  int first = static_cast<int>(list->images.size());
  list->images.insert(list->images.end(), static_cast<size_t>(count), bitmap->GetResourceId());
  return first;
}

// The mask color is ignored.
int CImageList::Add(CBitmap* bitmap, COLORREF) { return Add(bitmap, static_cast<CBitmap*>(nullptr)); }

int CImageList::Add(HICON icon) {
  kvx::ImageListData* list = kvx::FindImageList(m_hImageList);
  if (!list || !icon) return -1;
  // Stores the icon's resource id, which is 0 for a handle LoadIcon did not issue.
  list->images.push_back(kvx::IconResourceId(icon));
  return static_cast<int>(list->images.size()) - 1;
}

BOOL CImageList::Remove(int index) {
  kvx::ImageListData* list = kvx::FindImageList(m_hImageList);
  if (!list) return FALSE;
  // An index of -1 removes every image.
  if (index == -1) {
    list->images.clear();
    return TRUE;
  }
  if (index < 0 || index >= static_cast<int>(list->images.size())) return FALSE;
  list->images.erase(list->images.begin() + index);
  return TRUE;
}

int CImageList::GetImageCount() const {
  const kvx::ImageListData* list = kvx::FindImageList(m_hImageList);
  return list ? static_cast<int>(list->images.size()) : 0;
}

BOOL CImageList::GetImageSize(int* cx, int* cy) const {
  const kvx::ImageListData* list = kvx::FindImageList(m_hImageList);
  if (!list) return FALSE;
  if (cx) *cx = list->cx;
  if (cy) *cy = list->cy;
  return TRUE;
}

UINT CImageList::GetImageResource(int index) const {
  const kvx::ImageListData* list = kvx::FindImageList(m_hImageList);
  // Returns 0 for a missing list or an index out of range.
  if (!list || index < 0 || index >= static_cast<int>(list->images.size())) return 0;
  return list->images[static_cast<size_t>(index)];
}

BOOL CImageList::Draw(CDC* dc, int image, POINT point, UINT) {
  // The style flags are ignored, and the line goes to whichever log the DC records into.
  if (!dc || image < 0 || image >= GetImageCount()) return FALSE;
  dc->Record(kvx::Format("DrawImage %d resource %u at %ld %ld", image, GetImageResource(image),
                         static_cast<long>(point.x), static_cast<long>(point.y)));
  return TRUE;
}
