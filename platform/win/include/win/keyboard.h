// The keyboard's state outside any message: there is no keyboard, so the
// host's script holds and releases keys ("key shift down") and code asks for
// their state as it would ask the system. (GetKeyState, the state that goes
// with the message being handled, is the window system's.)
#pragma once

#include "framework/types.h"
#include "framework/winmsg.h"

// The high bit (0x8000) is set while the key is down.
KVX_PLATFORM_API short GetAsyncKeyState(int virtualKey);

namespace kvx {
// Holds a key down or releases it. A left or right Shift or Control key
// also holds or releases VK_SHIFT or VK_CONTROL (while the other side is up).
KVX_PLATFORM_API void SetKeyDown(int virtualKey, bool down);
// Releases every key.
KVX_PLATFORM_API void ReleaseAllKeys();
}  // namespace kvx
