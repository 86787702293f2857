// A library for the tests of modules: built twice (KVX_MODULE_NAME "a" and
// "b"), each registering dialog 9500 and string 9501 with texts of its own,
// so that the tests see which module's resources a lookup answers.
#include <cstring>

#include "framework/framework.h"

#define KVX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr UINT kDialog = 9500;
constexpr UINT kString = 9501;

// Library "a" has one field, "b" two, so the templates differ beyond their captions.
std::vector<kvx::DialogItem> Items() {
  std::vector<kvx::DialogItem> items = {{101, WC_EDIT, "", WS_VISIBLE | WS_TABSTOP, 5, 5, 50, 12}};
  if (std::strcmp(KVX_MODULE_NAME, "b") == 0) items.push_back({102, WC_EDIT, "", WS_VISIBLE | WS_TABSTOP, 5, 20, 50, 12});
  return items;
}

const kvx::ResourceRegistration kResources({{kDialog, "Диалог " KVX_MODULE_NAME, WS_POPUP | WS_CAPTION, 0, 0, 100, 50,
                                             Items()}},
                                           {}, {{kString, "Строка " KVX_MODULE_NAME}});

class OwnDialog : public CDialog {
 public:
  OwnDialog() : CDialog(kDialog) {}
};

// Open until its library goes: it deletes itself when its window ends.
class Modeless : public CDialog {
 protected:
  void PostNcDestroy() override { delete this; }
};

void Copy(const CString& text, char* buffer, int size) {
  std::strncpy(buffer, text, static_cast<size_t>(size - 1));
  buffer[size - 1] = '\0';
}

}  // namespace

// "<caption>|<number of controls>" of dialog 9500 as this library makes it.
KVX_EXPORT void DescribeOwnDialog(char* buffer, int size) {
  OwnDialog dialog;
  CString text = "-";
  if (dialog.Create(kDialog)) {
    CString caption;
    dialog.GetWindowText(caption);
    int controls = 0;
    for (int id : {101, 102}) controls += dialog.GetDlgItem(id) != nullptr ? 1 : 0;
    text = kvx::Format("%s|%d", caption.GetString(), controls).c_str();
    dialog.DestroyWindow();
  }
  Copy(text, buffer, size);
}

// A string of this library's lookup.
KVX_EXPORT void LoadOwnString(UINT id, char* buffer, int size) {
  CString text;
  AfxLoadString(id, text);
  Copy(text, buffer, size);
}

// A modeless dialog of this library, left open and visible.
KVX_EXPORT HWND OpenModeless() {
  auto* dialog = new Modeless;
  if (!dialog->Create(kDialog)) {
    delete dialog;
    return nullptr;
  }
  dialog->ShowWindow(SW_SHOW);
  return dialog->m_hWnd;
}
