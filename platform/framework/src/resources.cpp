#include "framework/resources.h"

#include <algorithm>
#include <map>

namespace kvx {
namespace {

// Each id keeps a stack of registrations; the latest one answers.
struct Registry {
  std::map<UINT, std::vector<const DialogTemplate*>> dialogs;
  std::map<UINT, std::vector<const MenuTemplate*>> menus;
  std::map<UINT, std::vector<const CString*>> strings;
};

Registry& R() {
  static Registry* registry = new Registry;
  return *registry;
}

template <class T>
const T* Latest(const std::map<UINT, std::vector<const T*>>& table, UINT id) {
  auto it = table.find(id);
  return it == table.end() || it->second.empty() ? nullptr : it->second.back();
}

template <class T>
void Forget(std::map<UINT, std::vector<const T*>>& table, UINT id, const T* entry) {
  auto it = table.find(id);
  if (it == table.end()) return;
  auto& stack = it->second;
  stack.erase(std::remove(stack.begin(), stack.end(), entry), stack.end());
  if (stack.empty()) table.erase(it);
}

}  // namespace

ResourceRegistration::ResourceRegistration(std::vector<DialogTemplate> dialogs, std::vector<MenuTemplate> menus,
                                           std::vector<std::pair<UINT, const char*>> strings)
    : m_dialogs(std::move(dialogs)), m_menus(std::move(menus)) {
  for (const auto& s : strings) m_strings.emplace_back(s.first, CString(s.second));
  for (const DialogTemplate& d : m_dialogs) R().dialogs[d.id].push_back(&d);
  for (const MenuTemplate& m : m_menus) R().menus[m.id].push_back(&m);
  for (const auto& s : m_strings) R().strings[s.first].push_back(&s.second);
}

ResourceRegistration::~ResourceRegistration() {
  for (const DialogTemplate& d : m_dialogs) Forget(R().dialogs, d.id, &d);
  for (const MenuTemplate& m : m_menus) Forget(R().menus, m.id, &m);
  for (const auto& s : m_strings) Forget(R().strings, s.first, &s.second);
}

const DialogTemplate* FindDialogTemplate(UINT id) { return Latest(R().dialogs, id); }
const MenuTemplate* FindMenuTemplate(UINT id) { return Latest(R().menus, id); }

CString LoadResString(UINT id) {
  const CString* s = Latest(R().strings, id);
  return s ? *s : CString();
}

CRect DialogUnitsToPixels(int x, int y, int cx, int cy) {
  return CRect(x * 3 / 2, y * 13 / 8, (x + cx) * 3 / 2, (y + cy) * 13 / 8);
}

}  // namespace kvx

BOOL AfxLoadString(UINT id, CString& text) {
  text = kvx::LoadResString(id);
  return !text.IsEmpty();
}
