// For test programs that check the out-of-memory paths: replaces the global
// allocator so that one chosen allocation fails. Include it in exactly one
// source file of the program (it defines the replacement functions).
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

namespace kvx::testing {
// Allocations of the program's first thread to let through before one fails
// with std::bad_alloc; -1: none fails. After the failure it stands at -1 again.
inline long g_allocationsBeforeFailure = -1;
// The same for the allocations of every other thread (a picture's workers,
// its writer), counted together.
inline std::atomic<long> g_otherThreadsAllocationsBeforeFailure{-1};
inline const std::thread::id g_firstThread = std::this_thread::get_id();
}  // namespace kvx::testing

// The replacement allocator pairs malloc and free itself.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  if (std::this_thread::get_id() == kvx::testing::g_firstThread) {
    long& before = kvx::testing::g_allocationsBeforeFailure;
    if (before >= 0 && before-- == 0) throw std::bad_alloc();
  } else {
    std::atomic<long>& before = kvx::testing::g_otherThreadsAllocationsBeforeFailure;
    long left = before.load();
    while (left >= 0 && !before.compare_exchange_weak(left, left - 1)) {
    }
    if (left == 0) throw std::bad_alloc();
  }
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
// The forms that answer null instead of throwing are replaced too, so that
// every block is freed by the allocator that made it.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
