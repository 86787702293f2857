// Drawing without a screen. A device context records every drawing call as a
// line of text in the draw log of its window (kvx::GetDrawLog), and keeps the
// state that callers read back (colours, modes, selected objects, mapping).
// Fonts have fixed metrics; bitmaps and icons are resource ids without
// pictures.
//
// Log lines: the operation name, then its arguments in logical units;
// colours as #rrggbb, texts in double quotes, for example
//   FillSolidRect 0 0 100 17 #ffffff
//   SelectPen solid 2 #ff0000
//   TextOut 4 2 "Слой 1"
//   BitBlt 0 0 36 18 bitmap 12064
#pragma once

#include <string>
#include <vector>

#include "framework/cstring.h"
#include "framework/wintypes.h"

class CWnd;

// Pen and brush styles, stock objects, modes.
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_NULL 5
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_PATTERN 3
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define SYSTEM_FONT 13
#define DEFAULT_GUI_FONT 17
#define TRANSPARENT 1
#define OPAQUE 2
#define MM_TEXT 1
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8
#define SRCCOPY 0x00CC0020u
#define PATCOPY 0x00F00021u
#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define DT_LEFT 0x0000u
#define DT_CENTER 0x0001u
#define DT_RIGHT 0x0002u
#define DT_VCENTER 0x0004u
#define DT_BOTTOM 0x0008u
#define DT_WORDBREAK 0x0010u
#define DT_SINGLELINE 0x0020u
#define DT_NOCLIP 0x0100u
#define DT_CALCRECT 0x0400u
#define DT_NOPREFIX 0x0800u
#define DT_INTERNAL 0x1000u
#define DT_END_ELLIPSIS 0x8000u
#define FW_DONTCARE 0
#define FW_NORMAL 400
#define FW_MEDIUM 500
#define FW_BOLD 700
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define RUSSIAN_CHARSET 204
#define OUT_DEFAULT_PRECIS 0
#define OUT_CHARACTER_PRECIS 2
#define CLIP_DEFAULT_PRECIS 0
#define CLIP_CHARACTER_PRECIS 1
#define DEFAULT_QUALITY 0
#define DEFAULT_PITCH 0
#define FF_DONTCARE 0
#define ILC_MASK 0x0001u
#define ILC_COLOR 0x0000u
#define ILC_COLOR24 0x0018u
#define ILC_COLOR32 0x0020u
#define ILD_NORMAL 0x0000u
#define ILD_TRANSPARENT 0x0001u
#define LF_FACESIZE 32

struct LOGFONT {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  char lfFaceName[LF_FACESIZE];
};
typedef LOGFONT* LPLOGFONT;

struct TEXTMETRIC {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};

namespace kvx {
// What a drawing object is, as the log and the getters see it.
struct GdiObjectInfo {
  enum Kind { kNone, kPen, kBrush, kFont, kBitmap } kind = kNone;
  int style = 0;           // pen or brush style
  int width = 0;           // pen width; bitmap width
  int height = 0;          // bitmap height
  COLORREF color = 0;
  UINT resourceId = 0;     // bitmap resource, or the pattern bitmap of a brush
  LOGFONT font{};
  bool stock = false;
};
KVX_PLATFORM_API const GdiObjectInfo* GetGdiObjectInfo(HGDIOBJ h);
// The fixed metrics of a font (null: the default dialog font, 16 pixels high,
// characters 7 pixels wide on average).
KVX_PLATFORM_API TEXTMETRIC FontMetrics(HFONT font);
// Resource id of an icon handle (icons are loaded once and never freed).
KVX_PLATFORM_API UINT IconResourceId(HICON icon);
KVX_PLATFORM_API std::string ColorText(COLORREF color);
// A draw log as an SVG picture of width x height pixels: the log is replayed
// with its mapping, pens, brushes and text colour (lines, polylines,
// rectangles, ellipses, angle arcs, filled rectangles and texts; a pattern
// brush fills light grey). What the log cannot show is left out.
KVX_PLATFORM_API std::string DrawLogToSvg(const std::vector<std::string>& log, int width, int height);
}  // namespace kvx

KVX_PLATFORM_API HGDIOBJ GetStockObject(int index);
KVX_PLATFORM_API BOOL DeleteObject(HGDIOBJ h);
KVX_PLATFORM_API HICON LoadIcon(HINSTANCE instance, LPCSTR name);
KVX_PLATFORM_API HBITMAP LoadBitmap(HINSTANCE instance, LPCSTR name);
KVX_PLATFORM_API HINSTANCE AfxGetResourceHandle();
KVX_PLATFORM_API HINSTANCE AfxGetInstanceHandle();

class KVX_PLATFORM_API CGdiObject {
 public:
  CGdiObject() = default;
  virtual ~CGdiObject();
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;

  HGDIOBJ m_hObject = nullptr;
  HGDIOBJ GetSafeHandle() const { return m_hObject; }
  operator HGDIOBJ() const { return m_hObject; }
  BOOL Attach(HGDIOBJ h);
  HGDIOBJ Detach();
  BOOL DeleteObject();
  BOOL CreateStockObject(int index);

 protected:
  // Takes a new handle: FromHandle then answers this object for it.
  BOOL Adopt(HGDIOBJ h);
};

class KVX_PLATFORM_API CPen : public CGdiObject {
 public:
  CPen() = default;
  CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
  BOOL CreatePen(int style, int width, COLORREF color);
  operator HPEN() const { return static_cast<HPEN>(m_hObject); }
};

class CBitmap;

class KVX_PLATFORM_API CBrush : public CGdiObject {
 public:
  CBrush() = default;
  explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
  BOOL CreateSolidBrush(COLORREF color);
  BOOL CreatePatternBrush(CBitmap* bitmap);
  static CBrush* FromHandle(HBRUSH h);
  operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
};

class KVX_PLATFORM_API CFont : public CGdiObject {
 public:
  BOOL CreateFontIndirect(const LOGFONT* font);
  BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                  BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                  BYTE quality, BYTE pitchAndFamily, LPCTSTR face);
  // Size in tenths of a point, at 96 pixels per inch.
  BOOL CreatePointFont(int pointSize, LPCTSTR face, class CDC* dc = nullptr);
  int GetLogFont(LOGFONT* font) const;
  static CFont* FromHandle(HFONT h);
  operator HFONT() const { return static_cast<HFONT>(m_hObject); }
};

class KVX_PLATFORM_API CBitmap : public CGdiObject {
 public:
  BOOL LoadBitmap(UINT resourceId);
  BOOL LoadBitmap(LPCTSTR name);
  BOOL CreateCompatibleBitmap(class CDC* dc, int width, int height);
  int GetBitmap(BITMAP* info) const;
  UINT GetResourceId() const;
  static CBitmap* FromHandle(HBITMAP h);
  operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
};

class KVX_PLATFORM_API CDC {
 public:
  CDC();
  virtual ~CDC();
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  HDC m_hDC = nullptr;
  HDC GetSafeHdc() const { return m_hDC; }
  operator HDC() const { return m_hDC; }
  // The DC of a handle handed over in a DRAWITEMSTRUCT or a message; null
  // when it is not a live device context.
  static CDC* FromHandle(HDC h);

  // A memory DC: draws into its own log (GetLog), bitmaps are selected into it.
  BOOL CreateCompatibleDC(CDC* dc);
  BOOL DeleteDC();
  const std::vector<std::string>& GetLog() const { return m_log; }

  // Objects.
  CPen* SelectObject(CPen* pen);
  CBrush* SelectObject(CBrush* brush);
  CFont* SelectObject(CFont* font);
  CBitmap* SelectObject(CBitmap* bitmap);
  CGdiObject* SelectObject(CGdiObject* object);
  HGDIOBJ SelectObject(HGDIOBJ object);
  CGdiObject* SelectStockObject(int index);
  CPen* GetCurrentPen() const;
  CBrush* GetCurrentBrush() const;
  CFont* GetCurrentFont() const;
  CBitmap* GetCurrentBitmap() const;

  // Attributes.
  COLORREF SetTextColor(COLORREF color);
  COLORREF GetTextColor() const { return m_textColor; }
  COLORREF SetBkColor(COLORREF color);
  COLORREF GetBkColor() const { return m_bkColor; }
  int SetBkMode(int mode);
  int GetBkMode() const { return m_bkMode; }
  UINT SetTextAlign(UINT align);
  int SetMapMode(int mode);
  int GetMapMode() const { return m_mapMode; }
  CSize SetWindowExt(int cx, int cy);
  CSize SetWindowExt(SIZE size) { return SetWindowExt(size.cx, size.cy); }
  CSize SetViewportExt(int cx, int cy);
  CSize SetViewportExt(SIZE size) { return SetViewportExt(size.cx, size.cy); }
  CPoint SetViewportOrg(int x, int y);
  CPoint SetViewportOrg(POINT p) { return SetViewportOrg(p.x, p.y); }
  CPoint SetWindowOrg(int x, int y);
  int SaveDC();
  BOOL RestoreDC(int saved);
  BOOL GetTextMetrics(TEXTMETRIC* metrics) const;
  CSize GetTextExtent(LPCTSTR text, int length) const;
  CSize GetTextExtent(const CString& text) const;

  // Drawing.
  CPoint MoveTo(int x, int y);
  CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
  BOOL LineTo(int x, int y);
  BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
  BOOL Polyline(const POINT* points, int count);
  BOOL Rectangle(int l, int t, int r, int b);
  BOOL Rectangle(LPCRECT rect) { return Rectangle(rect->left, rect->top, rect->right, rect->bottom); }
  BOOL Ellipse(int l, int t, int r, int b);
  BOOL Ellipse(LPCRECT rect) { return Ellipse(rect->left, rect->top, rect->right, rect->bottom); }
  BOOL Arc(int l, int t, int r, int b, int x1, int y1, int x2, int y2);
  BOOL AngleArc(int x, int y, int radius, float startAngle, float sweepAngle);
  void FillRect(LPCRECT rect, CBrush* brush);
  void FillSolidRect(LPCRECT rect, COLORREF color);
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
  void FrameRect(LPCRECT rect, CBrush* brush);
  void DrawFocusRect(LPCRECT rect);
  BOOL TextOut(int x, int y, LPCTSTR text, int length);
  BOOL TextOut(int x, int y, const CString& text);
  int DrawText(LPCTSTR text, int length, LPRECT rect, UINT format);
  int DrawText(const CString& text, LPRECT rect, UINT format);
  BOOL BitBlt(int x, int y, int width, int height, CDC* source, int sx, int sy, DWORD rop);
  BOOL DrawIcon(int x, int y, HICON icon);

 protected:
  friend class CImageList;
  // A DC that draws on a window (paint, client and window DCs).
  void BindWindow(HWND window, bool beginPaint);
  void Record(const std::string& line);

 private:
  HGDIOBJ Select(HGDIOBJ object, HGDIOBJ& slot);
  std::string BrushText(HBRUSH brush) const;

  struct Saved {
    HGDIOBJ pen, brush, font, bitmap;
    COLORREF textColor, bkColor;
    int bkMode;
    UINT textAlign;
    int mapMode;
    CSize windowExt, viewportExt;
    CPoint viewportOrg, windowOrg, position;
  };

  HWND m_window = nullptr;
  std::vector<std::string> m_log;
  HGDIOBJ m_pen = nullptr;
  HGDIOBJ m_brush = nullptr;
  HGDIOBJ m_font = nullptr;
  HGDIOBJ m_bitmap = nullptr;
  COLORREF m_textColor = 0;
  COLORREF m_bkColor = 0xFFFFFF;
  int m_bkMode = OPAQUE;
  UINT m_textAlign = 0;
  int m_mapMode = MM_TEXT;
  CSize m_windowExt{1, 1};
  CSize m_viewportExt{1, 1};
  CPoint m_viewportOrg;
  CPoint m_windowOrg;
  CPoint m_position;
  std::vector<Saved> m_saved;
};

// The DC of a WM_PAINT handler: starts a fresh draw log for the window.
class KVX_PLATFORM_API CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* wnd);
};

// A DC on a window outside painting: appends to the window's draw log.
class KVX_PLATFORM_API CClientDC : public CDC {
 public:
  explicit CClientDC(CWnd* wnd);
};
typedef CClientDC CWindowDC;

// A list of equally sized images, each remembered by the resource it came from.
class KVX_PLATFORM_API CImageList {
 public:
  CImageList() = default;
  ~CImageList();
  CImageList(const CImageList&) = delete;
  CImageList& operator=(const CImageList&) = delete;

  HIMAGELIST m_hImageList = nullptr;
  HIMAGELIST GetSafeHandle() const { return m_hImageList; }
  operator HIMAGELIST() const { return m_hImageList; }
  static CImageList* FromHandle(HIMAGELIST h);

  BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
  BOOL DeleteImageList();
  BOOL Attach(HIMAGELIST h);
  HIMAGELIST Detach();
  // A bitmap adds one image, or width / cx images when its width is known.
  int Add(CBitmap* bitmap, CBitmap* mask);
  int Add(CBitmap* bitmap, COLORREF mask);
  int Add(HICON icon);
  BOOL Remove(int index);  // -1 removes all
  int GetImageCount() const;
  BOOL GetImageSize(int* cx, int* cy) const;
  // Resource id of image `index` (bitmap or icon), 0 when out of range.
  UINT GetImageResource(int index) const;
  BOOL Draw(CDC* dc, int image, POINT point, UINT style);
};
