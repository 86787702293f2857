/*
 * Keeps a process-wide registry of dialog templates, menu templates and strings. Each id holds its
 * registrations in order, each tagged with the module that made it. A ResourceRegistration enters
 * pointers into its own vectors when built and removes them when destroyed, so an entry lives
 * exactly as long as its registration. Lookups prefer the asking module's latest entry and
 * otherwise take the latest of any module.
 */
#include "framework/resources.h"

#include <algorithm>
#include <map>

namespace kvx {
namespace {

template <class T>
struct Entry {
  const T* resource;
  const void* module;
};

template <class T>
using Table = std::map<UINT, std::vector<Entry<T>>>;

// Each id keeps its registrations in order; see Find.
struct Registry {
  Table<DialogTemplate> dialogs;
  Table<MenuTemplate> menus;
  Table<CString> strings;
};

Registry& R() {
  // Never deleted, so registrations destroyed during static destruction can still remove
  // themselves.
  static Registry* registry = new Registry;
  return *registry;
}

// The asking module's latest registration of the id, else the latest of any.
template <class T>
const T* Find(const Table<T>& table, UINT id, const void* asking) {
  auto it = table.find(id);
  if (it == table.end() || it->second.empty()) return nullptr;
  const void* module = ModuleOf(asking);
  const auto& entries = it->second;
  auto own = std::find_if(entries.rbegin(), entries.rend(), [&](const Entry<T>& e) { return e.module == module; });
  // With id 7 registered by module A and then B, A gets its own template and any other module gets
  // B's. A null module also gets B's.
  return module != nullptr && own != entries.rend() ? own->resource : entries.back().resource;
}

template <class T>
void Add(Table<T>& table, UINT id, const T* resource, const void* module) {
  table[id].push_back({resource, module});
}

template <class T>
void Forget(Table<T>& table, UINT id, const T* resource) {
  auto it = table.find(id);
  if (it == table.end()) return;
  auto& entries = it->second;
  // Removal goes by pointer, so other registrations of the same id remain. An emptied id is
  // erased, so RegisteredDialogIds no longer lists it.
  entries.erase(std::remove_if(entries.begin(), entries.end(), [&](const Entry<T>& e) { return e.resource == resource; }),
                entries.end());
  if (entries.empty()) table.erase(it);
}

}  // namespace

ResourceRegistration::ResourceRegistration(std::vector<DialogTemplate> dialogs, std::vector<MenuTemplate> menus,
                                           std::vector<std::pair<UINT, const char*>> strings, const void* module)
    : m_dialogs(std::move(dialogs)), m_menus(std::move(menus)), m_module(ModuleOf(module)) {
  // m_strings is filled completely before any address is taken, since growing it could move the
  // strings the registry points at. The member vectors must not change size afterwards.
  for (const auto& s : strings) m_strings.emplace_back(s.first, CString(s.second));
  for (const DialogTemplate& d : m_dialogs) Add(R().dialogs, d.id, &d, m_module);
  for (const MenuTemplate& m : m_menus) Add(R().menus, m.id, &m, m_module);
  for (const auto& s : m_strings) Add(R().strings, s.first, &s.second, m_module);
}

ResourceRegistration::~ResourceRegistration() {
  for (const DialogTemplate& d : m_dialogs) Forget(R().dialogs, d.id, &d);
  for (const MenuTemplate& m : m_menus) Forget(R().menus, m.id, &m);
  for (const auto& s : m_strings) Forget(R().strings, s.first, &s.second);
}

const DialogTemplate* FindDialogTemplate(UINT id, const void* asking) { return Find(R().dialogs, id, asking); }

std::vector<UINT> RegisteredDialogIds(const void* module) {
  const void* owner = ModuleOf(module);
  // Ids come out ascending and once each, as the map orders them.
  std::vector<UINT> ids;
  for (const auto& [id, entries] : R().dialogs)
    if (std::any_of(entries.begin(), entries.end(), [&](const Entry<DialogTemplate>& e) { return e.module == owner; }))
      ids.push_back(id);
  return ids;
}
const MenuTemplate* FindMenuTemplate(UINT id, const void* asking) { return Find(R().menus, id, asking); }

CString LoadResString(UINT id, const void* asking) {
  const CString* s = Find(R().strings, id, asking);
  return s ? *s : CString();
}

CRect DialogUnitsToPixels(int x, int y, int cx, int cy) {
  // Uses a fixed 3/2 horizontal and 13/8 vertical scale. Far edges are scaled from x + cx and y +
  // cy, so truncation never accumulates: x 10, cx 20 gives 15..45, and y 8, cy 16 gives 13..39.
  return CRect(x * 3 / 2, y * 13 / 8, (x + cx) * 3 / 2, (y + cy) * 13 / 8);
}

}  // namespace kvx

BOOL AfxLoadString(UINT id, CString& text, const void* asking) {
  text = kvx::LoadResString(id, asking);
  // FALSE both for a missing id and for a string registered empty.
  return !text.IsEmpty();
}
