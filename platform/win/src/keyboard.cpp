/*
 * Holds the pressed state of virtual keys 0 to 255 in one process-wide bit set. SetKeyDown changes
 * it, also keeping the side-neutral Shift and Control keys in step, and GetAsyncKeyState reads it
 * back.
 */
#include "win/keyboard.h"

#include <bitset>

namespace {
std::bitset<256>& Keys() {
  static std::bitset<256> keys;
  return keys;
}

bool Down(int key) { return key >= 0 && key < 256 && Keys().test(static_cast<size_t>(key)); }
}  // namespace

// Only the high bit is ever set, meaning the key is down now; out-of-range keys read as up.
short GetAsyncKeyState(int virtualKey) { return Down(virtualKey) ? static_cast<short>(0x8000) : 0; }

namespace kvx {

void SetKeyDown(int virtualKey, bool down) {
  if (virtualKey < 0 || virtualKey >= 256) return;
  Keys().set(static_cast<size_t>(virtualKey), down);
  // The side-neutral key follows its two sides.
  auto follow = [](int neutral, int left, int right) { Keys().set(neutral, Down(left) || Down(right)); };
  // If left Shift is released while right Shift is held, VK_SHIFT stays down.
  if (virtualKey == VK_LSHIFT || virtualKey == VK_RSHIFT) follow(VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
  if (virtualKey == VK_LCONTROL || virtualKey == VK_RCONTROL) follow(VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
}

// Clears every key, including the neutral ones, in one step.
void ReleaseAllKeys() { Keys().reset(); }

}  // namespace kvx
