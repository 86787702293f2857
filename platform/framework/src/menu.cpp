/*
 * Each menu is a list of items in one process-wide map, keyed by a counter that also serves as its
 * HMENU, so a destroyed handle simply finds no items. Build turns a template into nested menus,
 * Destroy frees a menu with all its submenus and unhooks any wrapper, and Flatten lists a tree for
 * the UI driver. A CMenu holds at most one handle. FromHandle hands out wrappers that the map
 * owns. TrackPopupMenu accepts only a command that the flattened menu offers as enabled.
 */
#include "framework/menu.h"

#include <map>
#include <memory>

#include "framework/resources.h"
#include "framework/uidriver.h"
#include "framework/wnd.h"

namespace kvx {
namespace {

struct MenuItem {
  UINT flags = 0;
  UINT_PTR id = 0;  // command id, or the submenu's handle for MF_POPUP
  std::string text;
};

struct MenuState {
  std::map<UINT_PTR, std::vector<MenuItem>> menus;
  std::map<UINT_PTR, std::unique_ptr<CMenu>> wrappers;
  // Keys start above zero, so no menu handle is ever nullptr.
  UINT_PTR nextKey = 0x10;
};

MenuState& M() {
  // Never deleted, so the state stays usable for CMenu destructors that run during static
  // destruction.
  static MenuState* state = new MenuState;
  return *state;
}

std::vector<MenuItem>* Items(HMENU h) {
  auto it = M().menus.find(reinterpret_cast<UINT_PTR>(h));
  return it == M().menus.end() ? nullptr : &it->second;
}

HMENU NewMenu() {
  UINT_PTR key = M().nextKey++;
  // Creating the empty entry is what makes Items, and so every CMenu method, accept the new
  // handle.
  M().menus[key];
  return reinterpret_cast<HMENU>(key);
}

// A menu owns its submenus.
void Destroy(HMENU h) {
  std::vector<MenuItem>* items = Items(h);
  if (!items) return;
  // The entry and wrapper go before the submenus. The wrapper's handle is cleared before its erase
  // runs ~CMenu, so its DestroyMenu finds nothing and does not destroy the menu a second time.
  std::vector<MenuItem> doomed = std::move(*items);
  M().menus.erase(reinterpret_cast<UINT_PTR>(h));
  auto w = M().wrappers.find(reinterpret_cast<UINT_PTR>(h));
  if (w != M().wrappers.end()) {
    w->second->m_hMenu = nullptr;
    M().wrappers.erase(w);
  }
  for (const MenuItem& item : doomed)
    if (item.flags & MF_POPUP) Destroy(reinterpret_cast<HMENU>(item.id));
}

HMENU Build(const std::vector<MenuTemplateItem>& entries) {
  HMENU h = NewMenu();
  for (const MenuTemplateItem& e : entries) {
    MenuItem item;
    if (!e.text) {
      item.flags = MF_SEPARATOR;
    } else if (!e.popup.empty()) {
      item.flags = MF_POPUP | e.flags;
      // The submenu is built first; its handle is stored as the item's id, and Destroy frees it
      // with this menu.
      item.id = reinterpret_cast<UINT_PTR>(Build(e.popup));
      item.text = e.text;
    } else {
      item.flags = e.flags;
      item.id = e.id;
      item.text = e.text;
    }
    Items(h)->push_back(item);
  }
  return h;
}

// Depth-first: a popup entry is followed by its items at depth + 1. For example, [File ▸ [Open 5],
// separator] gives File at 0, Open at 1, then the separator at 0.
void Flatten(HMENU h, int depth, std::vector<MenuItemInfo>& out) {
  std::vector<MenuItem>* items = Items(h);
  if (!items) return;
  for (const MenuItem& m : *items) {
    MenuItemInfo info;
    info.separator = (m.flags & MF_SEPARATOR) != 0;
    info.popup = (m.flags & MF_POPUP) != 0;
    // A popup's id holds a handle, so it is reported as 0 and can never match a chosen command.
    info.id = info.popup ? 0 : static_cast<UINT>(m.id);
    info.text = m.text;
    info.depth = depth;
    info.enabled = !(m.flags & (MF_GRAYED | MF_DISABLED));
    info.checked = (m.flags & MF_CHECKED) != 0;
    out.push_back(info);
    if (info.popup) Flatten(reinterpret_cast<HMENU>(m.id), depth + 1, out);
  }
}

}  // namespace
}  // namespace kvx

CMenu::~CMenu() { DestroyMenu(); }

CMenu* CMenu::FromHandle(HMENU h) {
  // Unknown handles get null; a known one gets the same cached wrapper each time, owned by the map
  // until its menu is destroyed.
  if (!kvx::Items(h)) return nullptr;
  auto& slot = kvx::M().wrappers[reinterpret_cast<UINT_PTR>(h)];
  if (!slot) {
    slot = std::make_unique<CMenu>();
    slot->m_hMenu = h;
  }
  return slot.get();
}

BOOL CMenu::CreateMenu() {
  // Any menu held so far is destroyed with its submenus; Detach it first to keep it.
  DestroyMenu();
  m_hMenu = kvx::NewMenu();
  return TRUE;
}

BOOL CMenu::CreatePopupMenu() { return CreateMenu(); }

BOOL CMenu::LoadMenu(UINT resourceId, const void* asking) {
  const kvx::MenuTemplate* t = kvx::FindMenuTemplate(resourceId, asking);
  // A missing template leaves the current menu untouched.
  if (!t) return FALSE;
  DestroyMenu();
  m_hMenu = kvx::Build(t->items);
  return TRUE;
}

BOOL CMenu::LoadMenu(LPCTSTR name, const void* asking) {
  // Only integer resource ids load; a string name gives FALSE.
  return name && IS_INTRESOURCE(name) ? LoadMenu(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name)), asking) : FALSE;
}

BOOL CMenu::DestroyMenu() {
  if (!m_hMenu) return FALSE;
  HMENU h = Detach();
  kvx::Destroy(h);
  return TRUE;
}

BOOL CMenu::Attach(HMENU h) {
  // Refuses while a menu is held, and refuses handles that no menu has.
  if (m_hMenu || !kvx::Items(h)) return FALSE;
  m_hMenu = h;
  return TRUE;
}

HMENU CMenu::Detach() {
  HMENU h = m_hMenu;
  m_hMenu = nullptr;
  return h;
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR idOrSubmenu, LPCTSTR text) {
  std::vector<kvx::MenuItem>* items = kvx::Items(m_hMenu);
  if (!items) return FALSE;
  // With MF_POPUP the id is a submenu handle, which this menu then owns and destroys. Null text is
  // stored empty.
  items->push_back({flags, idOrSubmenu, text ? text : ""});
  return TRUE;
}

CMenu* CMenu::GetSubMenu(int position) const {
  std::vector<kvx::MenuItem>* items = kvx::Items(m_hMenu);
  if (!items || position < 0 || static_cast<size_t>(position) >= items->size()) return nullptr;
  const kvx::MenuItem& item = (*items)[static_cast<size_t>(position)];
  return (item.flags & MF_POPUP) ? FromHandle(reinterpret_cast<HMENU>(item.id)) : nullptr;
}

// Position and rectangle play no part; the driver picks, and 0 means nothing was chosen.
BOOL CMenu::TrackPopupMenu(UINT flags, int, int, CWnd* owner, LPCRECT) {
  kvx::MenuRequest request;
  request.owner = owner ? owner->m_hWnd : nullptr;
  kvx::Flatten(m_hMenu, 0, request.items);
  UINT chosen = kvx::GetUiDriver()->ChooseMenuItem(request);
  // Only an enabled command entry can be chosen.
  bool offered = false;
  for (const kvx::MenuItemInfo& info : request.items)
    offered = offered || (chosen && info.id == chosen && info.enabled && !info.separator && !info.popup);
  if (!offered) chosen = 0;
  // With TPM_RETURNCMD the result is the command or 0. Otherwise the command goes to the owner as
  // a posted WM_COMMAND, and TRUE comes back even when nothing was chosen.
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
  if (chosen && owner) owner->PostMessage(WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
  return TRUE;
}
