// An editor module with "EditDocument" but no "FreeDocMem": the binding must
// not call it. A call would show itself with a message box.
#include "framework/msgbox.h"

extern "C" __attribute__((visibility("default"))) void* EditDocument(HWND, void*) {
  MessageBox(nullptr, "EditDocument called", "editor_without_free", MB_OK);
  return nullptr;
}
