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
  UINT_PTR nextKey = 0x10;
};

MenuState& M() {
  static MenuState* state = new MenuState;
  return *state;
}

std::vector<MenuItem>* Items(HMENU h) {
  auto it = M().menus.find(reinterpret_cast<UINT_PTR>(h));
  return it == M().menus.end() ? nullptr : &it->second;
}

HMENU NewMenu() {
  UINT_PTR key = M().nextKey++;
  M().menus[key];
  return reinterpret_cast<HMENU>(key);
}

// A menu owns its submenus.
void Destroy(HMENU h) {
  std::vector<MenuItem>* items = Items(h);
  if (!items) return;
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

// The item at a position, or the first item (submenus included) of a command id.
MenuItem* Locate(HMENU h, UINT item, UINT flags) {
  std::vector<MenuItem>* items = Items(h);
  if (!items) return nullptr;
  if (flags & MF_BYPOSITION) return item < items->size() ? &(*items)[item] : nullptr;
  for (MenuItem& m : *items) {
    if (m.flags & MF_POPUP) {
      if (MenuItem* found = Locate(reinterpret_cast<HMENU>(m.id), item, flags)) return found;
    } else if (!(m.flags & MF_SEPARATOR) && m.id == item) {
      return &m;
    }
  }
  return nullptr;
}

// Removes an entry by position, or the first entry of a command id anywhere
// below; DeleteMenu also destroys a removed submenu, RemoveMenu keeps it.
bool Erase(HMENU h, UINT item, UINT flags, bool destroySubmenu) {
  std::vector<MenuItem>* items = Items(h);
  if (!items) return false;
  for (size_t i = 0; i < items->size(); ++i) {
    MenuItem m = (*items)[i];
    bool popup = (m.flags & MF_POPUP) != 0;
    bool hit = (flags & MF_BYPOSITION) ? i == item : !popup && !(m.flags & MF_SEPARATOR) && m.id == item;
    if (hit) {
      items->erase(items->begin() + static_cast<std::ptrdiff_t>(i));
      if (popup && destroySubmenu) Destroy(reinterpret_cast<HMENU>(m.id));
      return true;
    }
    if (popup && !(flags & MF_BYPOSITION) && Erase(reinterpret_cast<HMENU>(m.id), item, flags, destroySubmenu))
      return true;
  }
  return false;
}

void Flatten(HMENU h, int depth, std::vector<MenuItemInfo>& out) {
  std::vector<MenuItem>* items = Items(h);
  if (!items) return;
  for (const MenuItem& m : *items) {
    MenuItemInfo info;
    info.separator = (m.flags & MF_SEPARATOR) != 0;
    info.popup = (m.flags & MF_POPUP) != 0;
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
  if (!kvx::Items(h)) return nullptr;
  auto& slot = kvx::M().wrappers[reinterpret_cast<UINT_PTR>(h)];
  if (!slot) {
    slot = std::make_unique<CMenu>();
    slot->m_hMenu = h;
  }
  return slot.get();
}

BOOL CMenu::CreateMenu() {
  DestroyMenu();
  m_hMenu = kvx::NewMenu();
  return TRUE;
}

BOOL CMenu::CreatePopupMenu() { return CreateMenu(); }

BOOL CMenu::LoadMenu(UINT resourceId) {
  const kvx::MenuTemplate* t = kvx::FindMenuTemplate(resourceId);
  if (!t) return FALSE;
  DestroyMenu();
  m_hMenu = kvx::Build(t->items);
  return TRUE;
}

BOOL CMenu::LoadMenu(LPCTSTR name) {
  return name && IS_INTRESOURCE(name) ? LoadMenu(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name))) : FALSE;
}

BOOL CMenu::DestroyMenu() {
  if (!m_hMenu) return FALSE;
  HMENU h = Detach();
  kvx::Destroy(h);
  return TRUE;
}

BOOL CMenu::Attach(HMENU h) {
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
  return InsertMenu(static_cast<UINT>(-1), flags | MF_BYPOSITION, idOrSubmenu, text);
}

BOOL CMenu::InsertMenu(UINT position, UINT flags, UINT_PTR idOrSubmenu, LPCTSTR text) {
  std::vector<kvx::MenuItem>* items = kvx::Items(m_hMenu);
  if (!items) return FALSE;
  kvx::MenuItem item{flags & ~static_cast<UINT>(MF_BYPOSITION), idOrSubmenu, text ? text : ""};
  size_t at = items->size();
  if (flags & MF_BYPOSITION) {
    if (position < items->size()) at = position;
  } else {
    for (size_t i = 0; i < items->size(); ++i)
      if ((*items)[i].id == position) at = i;
  }
  items->insert(items->begin() + static_cast<std::ptrdiff_t>(at), item);
  return TRUE;
}

BOOL CMenu::DeleteMenu(UINT position, UINT flags) { return kvx::Erase(m_hMenu, position, flags, true); }

BOOL CMenu::RemoveMenu(UINT position, UINT flags) { return kvx::Erase(m_hMenu, position, flags, false); }

UINT CMenu::GetMenuItemCount() const {
  std::vector<kvx::MenuItem>* items = kvx::Items(m_hMenu);
  return items ? static_cast<UINT>(items->size()) : static_cast<UINT>(-1);
}

UINT CMenu::GetMenuItemID(int position) const {
  kvx::MenuItem* item = kvx::Locate(m_hMenu, static_cast<UINT>(position), MF_BYPOSITION);
  if (!item) return 0;
  if (item->flags & MF_POPUP) return static_cast<UINT>(-1);
  return static_cast<UINT>(item->id);
}

CMenu* CMenu::GetSubMenu(int position) const {
  kvx::MenuItem* item = kvx::Locate(m_hMenu, static_cast<UINT>(position), MF_BYPOSITION);
  return item && (item->flags & MF_POPUP) ? FromHandle(reinterpret_cast<HMENU>(item->id)) : nullptr;
}

int CMenu::GetMenuString(UINT item, CString& text, UINT flags) const {
  kvx::MenuItem* found = kvx::Locate(m_hMenu, item, flags);
  text = found ? CString(found->text) : CString();
  return text.GetLength();
}

UINT CMenu::EnableMenuItem(UINT item, UINT enable) {
  kvx::MenuItem* found = kvx::Locate(m_hMenu, item, enable & MF_BYPOSITION);
  if (!found) return static_cast<UINT>(-1);
  UINT old = found->flags & (MF_GRAYED | MF_DISABLED);
  found->flags = (found->flags & ~static_cast<UINT>(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return old;
}

UINT CMenu::CheckMenuItem(UINT item, UINT check) {
  kvx::MenuItem* found = kvx::Locate(m_hMenu, item, check & MF_BYPOSITION);
  if (!found) return static_cast<UINT>(-1);
  UINT old = found->flags & MF_CHECKED;
  found->flags = (found->flags & ~static_cast<UINT>(MF_CHECKED)) | (check & MF_CHECKED);
  return old;
}

UINT CMenu::GetMenuState(UINT item, UINT flags) const {
  kvx::MenuItem* found = kvx::Locate(m_hMenu, item, flags);
  return found ? found->flags : static_cast<UINT>(-1);
}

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
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
  if (chosen && owner) owner->PostMessage(WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
  return TRUE;
}
