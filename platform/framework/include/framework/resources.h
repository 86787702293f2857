// Resources written as tables in code: dialog templates, menus and strings.
// Each dialog library registers its own with one kvx::ResourceRegistration
// object of static storage; the registration ends when the library is
// unloaded. Resources belong to the module that registered them, so two
// libraries may use the same id: a lookup answers the asking module's own
// resource first (a dialog asks as the module of its class), and only when
// that module has none of the id the latest registration of any module.
//
//   static const kvx::ResourceRegistration kResources(
//       {{12041, "Масштаб объекта", DS_MODALFRAME | WS_POPUP | WS_CAPTION, 0, 0, 180, 110,
//         {{12021, WC_STATIC, "Текущий масштаб 1 : 1", WS_VISIBLE, 10, 10, 160, 10},
//          {IDOK, WC_BUTTON, "Применить", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 10, 90, 50, 14}}}},
//       {/* menus */},
//       {{12101, "Параметры объекта"}});
#pragma once

#include <utility>
#include <vector>

#include "framework/cstring.h"
#include "framework/module.h"
#include "framework/winmsg.h"

namespace kvx {

// One control of a dialog template. Coordinates are dialog units (a quarter
// of the average character width, an eighth of the character height). The
// style is used as written (add WS_VISIBLE for a visible control; WS_CHILD is
// implied). A bitmap or icon static (SS_BITMAP, SS_ICON) names its image by
// the text "#<resource id>".
struct DialogItem {
  int id;
  const char* className;  // WC_BUTTON, WC_EDIT, WC_COMBOBOXEX, ...
  const char* text;
  DWORD style;
  int x;
  int y;
  int cx;
  int cy;
  DWORD exStyle = 0;
};

struct DialogTemplate {
  UINT id;
  const char* caption;
  DWORD style;  // WS_CHILD makes a page that lives inside another window
  int x;
  int y;
  int cx;
  int cy;
  std::vector<DialogItem> items;
};

struct MenuTemplateItem {
  const char* text;  // null for a separator
  UINT id;           // command id; ignored for a popup
  UINT flags = 0;    // MF_GRAYED, MF_CHECKED, ...
  std::vector<MenuTemplateItem> popup = {};  // entries of a submenu
};

struct MenuTemplate {
  UINT id;
  std::vector<MenuTemplateItem> items;
};

// The styles every library's tables are written with.
namespace styles {
constexpr DWORD kDialog = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
constexpr DWORD kShown = WS_VISIBLE;
constexpr DWORD kTab = WS_VISIBLE | WS_TABSTOP;
constexpr DWORD kGroup = WS_VISIBLE | BS_GROUPBOX;
constexpr DWORD kEdit = kTab | WS_BORDER | ES_AUTOHSCROLL;
constexpr DWORD kBitmapButton = kTab | BS_OWNERDRAW;
constexpr DWORD kChoice = kTab | CBS_DROPDOWNLIST | WS_VSCROLL;  // a drop-down list
constexpr DWORD kList = kTab | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS;
constexpr DWORD kFrame = WS_VISIBLE | SS_ETCHEDFRAME;
}  // namespace styles

class KVX_PLATFORM_API ResourceRegistration {
 public:
  // The resources belong to `module` (an address in it): the registering
  // module unless said otherwise.
  ResourceRegistration(std::vector<DialogTemplate> dialogs, std::vector<MenuTemplate> menus = {},
                       std::vector<std::pair<UINT, const char*>> strings = {},
                       const void* module = KVX_THIS_MODULE);
  ~ResourceRegistration();
  ResourceRegistration(const ResourceRegistration&) = delete;
  ResourceRegistration& operator=(const ResourceRegistration&) = delete;

 private:
  std::vector<DialogTemplate> m_dialogs;
  std::vector<MenuTemplate> m_menus;
  std::vector<std::pair<UINT, CString>> m_strings;
  const void* m_module;
};

// The registered resource of an id for the module that asks (an address in
// it; the caller's module unless said otherwise), or null.
KVX_PLATFORM_API const DialogTemplate* FindDialogTemplate(UINT id, const void* asking = KVX_THIS_MODULE);
KVX_PLATFORM_API const MenuTemplate* FindMenuTemplate(UINT id, const void* asking = KVX_THIS_MODULE);
// A registered string; empty when there is none.
KVX_PLATFORM_API CString LoadResString(UINT id, const void* asking = KVX_THIS_MODULE);

// The ids of the dialog templates the module (an address in it) registered,
// in ascending order.
KVX_PLATFORM_API std::vector<UINT> RegisteredDialogIds(const void* module);

// Dialog units to pixels (base units: 6 pixels wide, 13 high per character).
KVX_PLATFORM_API CRect DialogUnitsToPixels(int x, int y, int cx, int cy);

}  // namespace kvx

KVX_PLATFORM_API BOOL AfxLoadString(UINT id, CString& text, const void* asking = KVX_THIS_MODULE);
