// A settings module for the tests: its dialog is a message box that names
// the owner window and the second argument, so the UI driver records the call.
#include "framework/framework.h"

extern "C" __attribute__((visibility("default"))) int SettingsDialog(HWND owner, int second) {
  AfxMessageBox(kvx::Format("SettingsDialog %p %d", static_cast<void*>(owner), second).c_str());
  return 0;
}
