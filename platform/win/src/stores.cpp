/*
 * Keeps a process-wide record of failed stores and module loads under one mutex: a count, the last
 * message and its prefix, and the count at the last failure no box told. A caller reads
 * GetStoreFailureCount before an operation and passes it to StoreFailuresToldSince afterwards.
 */
#include "win/stores.h"

#include <mutex>

#include "framework/quoting.h"

namespace kvx {

namespace {

std::mutex g_mutex;
unsigned long g_count = 0;
// The count as it was after the last failure no box explained.
unsigned long g_lastUntold = 0;
std::string g_last;
const char* g_what = "";

void Note(const char* what, const std::string& why, bool told = false) {
  std::lock_guard<std::mutex> guard(g_mutex);
  ++g_count;
  // Told failures leave the mark at the last untold one.
  if (!told) g_lastUntold = g_count;
  g_last = why;
  g_what = what;
}

}  // namespace

void NoteStoreFailure(const std::string& why) { Note("a store was not made: ", why); }

void NoteToldStoreFailure(const std::string& why) { Note("a store was not made: ", why, true); }

void NoteModuleFailure(const std::string& why) { Note("a module was not loaded: ", why); }

unsigned long GetStoreFailureCount() {
  std::lock_guard<std::mutex> guard(g_mutex);
  return g_count;
}

std::string GetStoreFailure() {
  std::lock_guard<std::mutex> guard(g_mutex);
  return g_last;
}

bool StoreFailuresToldSince(unsigned long since) {
  std::lock_guard<std::mutex> guard(g_mutex);
  // With since=3, failures 4 untold and 5 told give false; if both were told it gives true.
  return g_count > since && g_lastUntold <= since;
}

std::string GetRunFailure() {
  std::lock_guard<std::mutex> guard(g_mutex);
  // Empty until the first failure.
  return g_count == 0 ? std::string() : g_what + EscapedValue(g_last);
}

}  // namespace kvx
