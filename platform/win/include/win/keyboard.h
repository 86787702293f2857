// The keyboard's state. There is no keyboard: the host's script holds and
// releases keys ("key shift down"), and code asks for their state as it
// would ask the system.
#pragma once

#include "framework/types.h"

#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_ESCAPE 0x1B
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3

typedef int16_t SHORT;

// The high bit (0x8000) is set while the key is down. GetKeyState answers the
// same as GetAsyncKeyState: input is not queued.
KVX_PLATFORM_API SHORT GetAsyncKeyState(int virtualKey);
KVX_PLATFORM_API SHORT GetKeyState(int virtualKey);

namespace kvx {
// Holds a key down or releases it. A left or right Shift or Control key
// also holds or releases VK_SHIFT or VK_CONTROL (while the other side is up).
KVX_PLATFORM_API void SetKeyDown(int virtualKey, bool down);
// Releases every key.
KVX_PLATFORM_API void ReleaseAllKeys();
}  // namespace kvx
