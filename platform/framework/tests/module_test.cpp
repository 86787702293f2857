// Modules: resources belong to the library that registered them, and a
// library that goes takes its windows with it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "framework/framework.h"

namespace {

constexpr UINT kDialog = 9500;
constexpr UINT kString = 9501;
constexpr UINT kProgramOnly = 9502;

// The program registers the same ids as both libraries, with its own texts.
const kvx::ResourceRegistration kResources(
    {{kDialog, "Диалог программы", WS_POPUP | WS_CAPTION, 0, 0, 100, 50, {}},
     {kProgramOnly, "Только программы", WS_POPUP | WS_CAPTION, 0, 0, 100, 50, {}}},
    {}, {{kString, "Строка программы"}, {kProgramOnly, "Только программы"}});

class ProgramDialog : public CDialog {};

std::string ProgramCaption(UINT id) {
  ProgramDialog dialog;
  std::string caption = "-";
  if (dialog.Create(id)) {
    CString text;
    dialog.GetWindowText(text);
    caption = text.GetString();
    dialog.DestroyWindow();
  }
  return caption;
}

class Library {
 public:
  explicit Library(const char* path) : m_handle(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {}
  ~Library() { Close(); }
  void Close() {
    if (m_handle != nullptr) dlclose(m_handle);
    m_handle = nullptr;
  }
  bool Loaded() const { return m_handle != nullptr; }
  template <class Fn>
  Fn Export(const char* name) const {
    return reinterpret_cast<Fn>(dlsym(m_handle, name));
  }
  std::string Dialog() const {
    char text[128];
    Export<void (*)(char*, int)>("DescribeOwnDialog")(text, sizeof text);
    return text;
  }
  std::string String(UINT id) const {
    char text[128];
    Export<void (*)(UINT, char*, int)>("LoadOwnString")(id, text, sizeof text);
    return text;
  }

 private:
  void* m_handle;
};

TEST(Modules, EachLibraryFindsItsOwnResourcesUnderASharedId) {
  Library a(KVX_MODULE_LIB_A);
  Library b(KVX_MODULE_LIB_B);
  ASSERT_TRUE(a.Loaded() && b.Loaded()) << dlerror();

  // Loaded last, b does not replace a's dialog or the program's.
  EXPECT_EQ(a.Dialog(), "Диалог a|1");
  EXPECT_EQ(b.Dialog(), "Диалог b|2");
  EXPECT_EQ(ProgramCaption(kDialog), "Диалог программы");
  EXPECT_EQ(a.String(kString), "Строка a");
  EXPECT_EQ(b.String(kString), "Строка b");
  EXPECT_EQ(kvx::LoadResString(kString), "Строка программы");
  // An id the asking module lacks is answered by the module that has it.
  EXPECT_EQ(a.String(kProgramOnly), "Только программы");
  // Asking from nowhere takes the latest registration.
  EXPECT_STREQ(kvx::FindDialogTemplate(kDialog, nullptr)->caption, "Диалог b");

  b.Close();
  EXPECT_EQ(a.Dialog(), "Диалог a|1");
  EXPECT_STREQ(kvx::FindDialogTemplate(kDialog, nullptr)->caption, "Диалог a");
  a.Close();
  EXPECT_STREQ(kvx::FindDialogTemplate(kDialog, nullptr)->caption, "Диалог программы");
  EXPECT_EQ(kvx::ModuleOf(nullptr), nullptr);
}

TEST(Modules, ALibraryThatGoesTakesItsOpenWindowsWithIt) {
  Library a(KVX_MODULE_LIB_A);
  ASSERT_TRUE(a.Loaded()) << dlerror();
  HWND open = a.Export<HWND (*)()>("OpenModeless")();
  ASSERT_NE(open, nullptr);
  HWND field = ::GetDlgItem(open, 101);
  ASSERT_NE(field, nullptr);
  // A window of the program stays.
  ProgramDialog mine;
  ASSERT_TRUE(mine.Create(kDialog));
  ::PostMessage(open, WM_USER, 0, 0);
  ::PostMessage(mine.m_hWnd, WM_USER, 0, 0);

  a.Close();
  EXPECT_FALSE(::IsWindow(open));
  EXPECT_FALSE(::IsWindow(field));
  EXPECT_TRUE(::IsWindow(mine.m_hWnd));
  // The framework walks its windows again: nothing reaches the unloaded code.
  EXPECT_EQ(kvx::PumpMessages(), 1);
  EXPECT_EQ(::SendMessage(open, WM_USER, 0, 0), 0);
}

}  // namespace
