#include "win/stores.h"

#include <mutex>

namespace kvx {

namespace {

std::mutex g_mutex;
unsigned long g_count = 0;
std::string g_last;

}  // namespace

void NoteStoreFailure(const std::string& why) {
  std::lock_guard<std::mutex> guard(g_mutex);
  ++g_count;
  g_last = why;
}

unsigned long GetStoreFailureCount() {
  std::lock_guard<std::mutex> guard(g_mutex);
  return g_count;
}

std::string GetStoreFailure() {
  std::lock_guard<std::mutex> guard(g_mutex);
  return g_last;
}

}  // namespace kvx
