/*
 * Provides the runtime type layer: raw object memory that a thread can route into a bump arena of
 * 2 MiB blocks, class descriptors whose parents are looked up by name when first needed,
 * string-keyed dictionaries, and the process-wide system registry. ZcHeapOperators tries the
 * thread's current arena, which ArenaScope sets, and falls back to malloc. Freeing checks a global
 * set of block addresses, so arena memory is not handed to free. The registry is built on first
 * use: it stores the class dictionary in the system dictionary, then registers the built-in
 * classes and then the editor services. Deleting a class clears every cached parent link to it.
 */
#include "host/runtime/rx.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_set>

#include <sys/mman.h>
#include <unistd.h>

#include "framework/cstring.h"
#include "internal.h"

namespace kvx {
namespace host {
// Registers the host's own classes into the class dictionary (classes.cpp).
void RegisterBuiltinClasses(ZcRxDictionary* classes);
// Puts the editor's objects (command stack, editor, dynamic linker, service
// dictionary) into the system registry (rxapp.cpp).
void RegisterEditorServices(ZcRxDictionary* system);
}  // namespace host
}  // namespace kvx

// ---------------------------------------------------------------- object arenas

namespace kvx {
namespace host {

namespace {

// 2 << 20 is 2,097,152 bytes, and every block starts on a multiple of it, so masking an address
// with ~(kArenaBlock - 1) gives the start of its block.
constexpr size_t kArenaBlock = size_t{2} << 20;  // one huge page where the system gives them

// Arena that this thread's allocations go to, or null for the heap; only ArenaScope sets and
// restores it.
thread_local ObjectArena* t_arena = nullptr;

// The blocks of every arena, so that freeing an object tells arena memory
// from the heap's.
std::mutex& ArenaLock() {
  // Function-local statics exist before first use, whatever order static initialization takes.
  static std::mutex lock;
  return lock;
}
// Start addresses of all live arena blocks, read and changed only under ArenaLock.
std::unordered_set<uintptr_t>& ArenaBlocks() {
  static std::unordered_set<uintptr_t> blocks;
  return blocks;
}
// Number of live blocks; at zero, Holds answers without taking the lock.
std::atomic<size_t> g_arenaBlocks{0};

constexpr size_t kHugePage = size_t{2} << 20;
static_assert(kArenaBlock == kHugePage, "an arena block lies on a huge page of its own");

// Rounds up to a whole page: with 4096-byte pages, 5000 becomes 8192 and 4096 stays 4096.
size_t WholePages(size_t bytes) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return (bytes + page - 1) / page * page;
}

}  // namespace

// Maps anonymous memory in whole pages and returns null for zero, for oversized requests or when
// mmap fails. A request of a huge page or more maps one extra huge page, so that a huge-page
// boundary with enough room after it lies inside the mapping.
void* AllocateLarge(size_t bytes) {
  // The cap keeps bytes + kHugePage and the page rounding from overflowing size_t.
  if (bytes == 0 || bytes > SIZE_MAX / 2) return nullptr;
  bytes = WholePages(bytes);
  // Example: 2 MiB maps 4 MiB. Smaller requests are not aligned.
  const size_t room = bytes >= kHugePage ? bytes + kHugePage : bytes;
  void* p = mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  uintptr_t start = reinterpret_cast<uintptr_t>(p), at = start;
  if (room > bytes) {  // what lies before the boundary and after the piece goes back
    // Example: start 0x7f0000101000 rounds up to 0x7f0000200000; the 0xff000-byte head and the
    // 0x101000-byte tail are unmapped, leaving exactly 2 MiB.
    at = (start + kHugePage - 1) & ~(kHugePage - 1);
    if (at > start) munmap(p, at - start);
    if (at + bytes < start + room) munmap(reinterpret_cast<void*>(at + bytes), start + room - at - bytes);
  }
  // Only a hint, and its result is ignored; the memory works with normal pages as well.
  madvise(reinterpret_cast<void*>(at), bytes, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(at);
}

// bytes must be the size given to AllocateLarge: after trimming, the mapping is exactly that many
// whole pages long.
void FreeLarge(void* memory, size_t bytes) {
  if (memory != nullptr && bytes != 0) munmap(memory, WholePages(bytes));
}

// Each block leaves the set under the lock before it is unmapped, so Holds never matches unmapped
// memory. No destructors run for the objects that were in the blocks.
ObjectArena::~ObjectArena() {
  std::lock_guard<std::mutex> hold(ArenaLock());
  for (char* block : m_blocks) {
    ArenaBlocks().erase(reinterpret_cast<uintptr_t>(block));
    FreeLarge(block, kArenaBlock);
  }
  g_arenaBlocks -= m_blocks.size();
}

// Bump allocation: the size is rounded up to 16 (20 becomes 32). Requests above a quarter MiB
// return null, so the caller uses the heap. When the current block lacks room, a new block is
// started and the rest of the old one stays unused.
void* ObjectArena::Allocate(size_t size) {
  size = (size + 15) & ~size_t{15};
  if (size > kArenaBlock / 8) return nullptr;
  if (m_next == nullptr || size > static_cast<size_t>(m_end - m_next)) {
    // A block on a boundary of its size: the block of an address is the
    // address rounded down.
    char* block = static_cast<char*>(AllocateLarge(kArenaBlock));
    // Null here sends allocRawMem on to malloc.
    if (block == nullptr) return nullptr;
    const uintptr_t aligned = reinterpret_cast<uintptr_t>(block);
    // Listed in both lists, or given back: no memory for the lists is no block.
    try {
      // Reserving first makes the later push_back unable to throw, so a block that is in
      // ArenaBlocks is always in m_blocks too and gets freed.
      m_blocks.reserve(m_blocks.size() + 1);
      std::lock_guard<std::mutex> hold(ArenaLock());
      ArenaBlocks().insert(aligned);
    } catch (const std::bad_alloc&) {
      FreeLarge(block, kArenaBlock);
      return nullptr;
    }
    // Counted only once registration succeeded, which matches the destructor's subtraction.
    ++g_arenaBlocks;
    m_blocks.push_back(block);
    m_next = block;
    m_end = block + kArenaBlock;
  }
  void* p = m_next;
  m_next += size;
  return p;
}

// Masks off the low 21 bits to find the block start and looks it up; a null pointer masks to 0 and
// is not found.
bool ObjectArena::Holds(const void* p) {
  if (g_arenaBlocks == 0) return false;
  std::lock_guard<std::mutex> hold(ArenaLock());
  return ArenaBlocks().count(reinterpret_cast<uintptr_t>(p) & ~(kArenaBlock - 1)) != 0;
}

// Saves the previous arena and restores it on destruction, so scopes nest.
ArenaScope::ArenaScope(ObjectArena* arena) : m_previous(t_arena) { t_arena = arena; }
ArenaScope::~ArenaScope() { t_arena = m_previous; }

}  // namespace host
}  // namespace kvx

// Asking malloc for 1 byte instead of 0 keeps the result non-null, so operator new does not throw
// for empty objects.
void* ZcHeapOperators::allocRawMem(size_t size) {
  if (kvx::host::t_arena != nullptr)
    if (void* p = kvx::host::t_arena->Allocate(size)) return p;
  return std::malloc(size == 0 ? 1 : size);
}
// Arena memory goes with its arena (its drawing), not object by object.
void ZcHeapOperators::freeRawMem(void* p) {
  if (!kvx::host::ObjectArena::Holds(p)) std::free(p);
}
void* ZcHeapOperators::operator new(size_t size) {
  void* p = allocRawMem(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

ZcRxObject::~ZcRxObject() = default;

// isKindOf works from whatever isA returns.
ZcRxClass* ZcRxObject::isA() const { return ZcRxObject::desc(); }

// True when cls is the object's own class or one of its ancestors; false for a null isA.
bool ZcRxObject::isKindOf(const ZcRxClass* cls) const {
  const ZcRxClass* mine = isA();
  return mine != nullptr && mine->isDerivedFrom(cls);
}

// Defaults: no cloning, copying or ordering unless a class overrides them.
ZcRxObject* ZcRxObject::clone() const { return nullptr; }
Zcad::ErrorStatus ZcRxObject::copyFrom(const ZcRxObject*) { return Zcad::eNotApplicable; }
ZcRx::Ordering ZcRxObject::comparedTo(const ZcRxObject*) const { return ZcRx::kNotOrderable; }

ZcRxClass::~ZcRxClass() = default;

// Looks the parent name up in the class dictionary on first call and caches it in m_parent; a name
// not yet registered leaves null and is tried again on the next call. Example: "GxDbEntity" is
// looked up as "ZcDbEntity".
ZcRxClass* ZcRxClass::myParent() const {
  if (m_parent == nullptr && !m_parentName.empty()) {
    // Custom entities name their parent the way the host spells it.
    const char* name = m_parentName == "GxDbEntity" ? "ZcDbEntity" : m_parentName.c_str();
    m_parent = static_cast<ZcRxClass*>(zcrxClassDictionary()->at(name));
  }
  return m_parent;
}

// Walks up at most 256 parents, resolving names as it goes; a longer chain counts as not derived.
bool ZcRxClass::isDerivedFrom(const ZcRxClass* other) const {
  if (other == nullptr) return false;
  int depth = 0;  // a cycle of parent names must not hang the host
  for (const ZcRxClass* c = this; c != nullptr && depth < 256; c = c->m_parent ? c->m_parent : c->myParent(), ++depth)
    if (c == other) return true;
  return false;
}

// Uses the class's pseudo-destructor when one was given, otherwise delete.
void ZcRxClass::destroy(ZcRxObject* object) const {
  if (object == nullptr) return;
  if (m_destructor)
    m_destructor(object);
  else
    delete object;
}

// Only an owning dictionary deletes its values; remove and atPut hand values back without deleting
// them.
ZcRxDictionary::~ZcRxDictionary() {
  if (m_ownsEntries)
    for (auto& entry : m_entries) delete entry.second;
}

ZcRxObject* ZcRxDictionary::at(const char* key) const {
  if (key == nullptr) return nullptr;
  auto it = m_entries.find(key);
  return it == m_entries.end() ? nullptr : it->second;
}

// Creates the entry if it is missing and returns the replaced value undeleted. A null object is
// stored as a null entry rather than removing the key.
ZcRxObject* ZcRxDictionary::atPut(const char* key, ZcRxObject* object) {
  if (key == nullptr) return nullptr;
  ZcRxObject*& slot = m_entries[key];
  ZcRxObject* previous = slot;
  slot = object;
  return previous;
}

ZcRxObject* ZcRxDictionary::remove(const char* key) {
  if (key == nullptr) return nullptr;
  auto it = m_entries.find(key);
  if (it == m_entries.end()) return nullptr;
  ZcRxObject* object = it->second;
  m_entries.erase(it);
  return object;
}

namespace {
// The class dictionary is owned by the system dictionary, so classes is a non-owning alias that
// lives as long as system.
struct Registry {
  std::unique_ptr<ZcRxDictionary> system{new ZcRxDictionary(true)};
  ZcRxDictionary* classes = nullptr;
  Registry() {
    // The unique_ptr frees the dictionary if atPut throws; after release, the system dictionary
    // owns it.
    std::unique_ptr<ZcRxDictionary> owned(new ZcRxDictionary(true));
    system->atPut("ClassDictionary", owned.get());
    classes = owned.release();
    kvx::host::RegisterBuiltinClasses(classes);
    kvx::host::RegisterEditorServices(system.get());
  }
};

Registry& TheRegistry() {
  // Built on the first call; C++11 makes that initialization thread-safe.
  static Registry registry;
  return registry;
}
}  // namespace

ZcRxDictionary* zcrxSysRegistry() { return TheRegistry().system.get(); }
ZcRxDictionary* zcrxClassDictionary() { return TheRegistry().classes; }

// Null parent, DXF and application names become empty strings, and an empty parent name makes
// myParent return null.
struct ZcRxClassFactory {
  static ZcRxClass* Make(const char* name, const char* parent, int dwgVersion, int maintenanceVersion,
                         int proxyFlags, ZcRxPseudoConstructor constructor, const char* dxfName,
                         const char* appName, AppNameChangeFuncPtr callback, ZcRxPseudoDestructor destructor,
                         bool builtIn) {
    // Freed here where its names find no memory.
    std::unique_ptr<ZcRxClass> cls(new ZcRxClass());
    cls->m_name = name;
    cls->m_parentName = parent ? parent : "";
    cls->m_dwgVersion = dwgVersion;
    cls->m_maintenanceVersion = maintenanceVersion;
    cls->m_proxyFlags = proxyFlags;
    cls->m_constructor = constructor;
    cls->m_dxfName = dxfName ? dxfName : "";
    cls->m_appName = appName ? appName : "";
    cls->m_appNameCallback = callback;
    cls->m_destructor = destructor;
    cls->m_builtIn = builtIn;
    return cls.release();
  }
  // Called on every class when one is deleted: a cached pointer to it is cleared, so myParent
  // looks the parent up by name again, and its extension entry is erased.
  static void Forget(ZcRxClass* child, const ZcRxClass* parent) {
    if (child->m_parent == parent) child->m_parent = nullptr;
    child->m_extensions.erase(parent);  // a deleted protocol class leaves no extension behind
  }
};

namespace kvx {
namespace host {
// Marked built-in, so deleteZcRxClass leaves it alone; it has app name "ZCAD" and no versions,
// flags or destructor.
void AddBuiltinClass(ZcRxDictionary* classes, const char* name, const char* parent,
                     ZcRxPseudoConstructor constructor, const char* dxfName) {
  // Freed here where the dictionary has no room for it.
  std::unique_ptr<ZcRxClass> cls(
      ZcRxClassFactory::Make(name, parent, 0, 0, 0, constructor, dxfName, "ZCAD", nullptr, nullptr, true));
  classes->atPut(name, cls.get());
  cls.release();
}

// Null when no class of that name is registered.
ZcRxClass* BuiltinClass(const char* name) { return static_cast<ZcRxClass*>(zcrxClassDictionary()->at(name)); }
}  // namespace host
}  // namespace kvx

// Throws ZcRxFatalError through zcrx_abort for a null, empty or duplicate name. The dictionary
// owns the returned descriptor, and its parent is resolved later, so the parent may be registered
// afterwards.
ZcRxClass* newZcRxClass(const char* className, const char* parentClassName, int dwgVersion,
                        int maintenanceVersion, int proxyFlags, ZcRxPseudoConstructor pseudoConstructor,
                        const char* dxfName, const char* appName, AppNameChangeFuncPtr appNameCallback,
                        ZcRxPseudoDestructor pseudoDestructor) {
  if (className == nullptr || *className == '\0') zcrx_abort("Class without a name");
  ZcRxDictionary* classes = zcrxClassDictionary();
  if (classes->has(className)) zcrx_abort("Class %s is already registered", className);
  ZcRxClass* cls = ZcRxClassFactory::Make(className, parentClassName, dwgVersion, maintenanceVersion, proxyFlags,
                                          pseudoConstructor, dxfName, appName, appNameCallback, pseudoDestructor,
                                          false);
  classes->atPut(className, cls);
  return cls;
}

void deleteZcRxClass(ZcRxClass* cls) {
  // Null and built-in classes are ignored.
  if (cls == nullptr || cls->isBuiltIn()) return;
  ZcRxDictionary* classes = zcrxClassDictionary();
  // Removes the entry only when it is this very descriptor, not another class of the same name.
  if (classes->at(cls->name()) == cls) classes->remove(cls->name());
  // Children forget the descriptor and look their parent up again by name.
  for (auto& entry : classes->entries()) ZcRxClassFactory::Forget(static_cast<ZcRxClass*>(entry.second), cls);
  // Deleted only after all children forgot it, so no m_parent is left pointing at it.
  delete cls;
}

// Resolves every class's parent now instead of at its first query; names still unknown stay null.
void zcrxBuildClassHierarchy() {
  for (auto& entry : zcrxClassDictionary()->entries()) static_cast<ZcRxClass*>(entry.second)->myParent();
}

// Formats printf-style and throws, so it never returns to its caller.
void zcrx_abort(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string message = kvx::FormatV(format, args);
  va_end(args);
  throw ZcRxFatalError(message);
}
