// A module loaded with every library its loading maps, each checked before
// it is mapped (win/runas/trusted.h, LoadTrustedLibrary).
//
// With a module the dynamic loader maps the libraries it names (DT_NEEDED
// and filters), looked for along run paths, LD_LIBRARY_PATH, its cache and
// the system's folders, and theirs in turn; it looks for no file where a
// loaded object already goes by the name. So the libraries are looked for
// here first, in the loader's order, from what was read of each checked
// file; each is checked as the module is and loaded by the name the check
// reached, what it needs before it. The module's own loading then finds
// every one of them loaded under its name and maps nothing more. A library
// is taken only when it calls itself (its soname) by the name it is needed
// by: for any other the loader would look again.
#include <dlfcn.h>
#include <gnu/libc-version.h>
#include <link.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "fsutil.h"
#include "win/runas/elfobject.h"
#include "win/readfile.h"
#include "win/runas/trusted.h"

namespace kvx {

namespace {

// Libraries needing libraries deeper than this are no sound module's.
constexpr size_t kDeepest = 64;
// The loader's cache of the libraries in the system's folders, and the
// largest file taken as one.
constexpr const char* kLoaderCache = "/etc/ld.so.cache";
constexpr size_t kMostCacheBytes = size_t{64} << 20;

// The soname of each loaded object, read from its dynamic section in
// memory, with the name it was loaded by ("" for the program).
int NoteLoaded(dl_phdr_info* info, size_t, void* data) {
  auto* loaded = static_cast<std::map<std::string, std::string>*>(data);
  const ElfW(Dyn)* dynamic = nullptr;
  for (int i = 0; i < info->dlpi_phnum; ++i)
    if (info->dlpi_phdr[i].p_type == PT_DYNAMIC)
      dynamic = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
  if (dynamic == nullptr) return 0;
  ElfW(Addr) strtab = 0;
  ElfW(Xword) strsz = 0, soname = 0;
  bool named = false;
  for (const ElfW(Dyn)* entry = dynamic; entry->d_tag != DT_NULL; ++entry) {
    if (entry->d_tag == DT_STRTAB) strtab = entry->d_un.d_ptr;
    if (entry->d_tag == DT_STRSZ) strsz = entry->d_un.d_val;
    if (entry->d_tag == DT_SONAME) {
      soname = entry->d_un.d_val;
      named = true;
    }
  }
  if (!named || soname >= strsz) return 0;
  // The loader moves a table's address by the load address where the
  // dynamic section may be written, and leaves it where it may not (the
  // vDSO's): the string table is where one of them lies in a segment.
  for (const ElfW(Addr) at : {strtab, strtab + info->dlpi_addr}) {
    for (int i = 0; i < info->dlpi_phnum; ++i) {
      const ElfW(Phdr)& segment = info->dlpi_phdr[i];
      const ElfW(Addr) begin = info->dlpi_addr + segment.p_vaddr, end = begin + segment.p_memsz;
      if (segment.p_type != PT_LOAD || at < begin || at >= end || strsz > end - at) continue;
      const char* text = reinterpret_cast<const char*>(at) + soname;
      const size_t length = strnlen(text, strsz - soname);
      if (length < strsz - soname) loaded->emplace(std::string(text, length), info->dlpi_name);
      return 0;
    }
  }
  return 0;
}

// The system's own folders of libraries: the one the C library was loaded
// from (the machine's own, /lib/x86_64-linux-gnu), its twin under /usr or
// out of it, then /lib and /usr/lib, as the loader's build names them.
const std::vector<std::string>& SystemFolders() {
  static const std::vector<std::string> folders = [] {
    std::vector<std::string> list;
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&gnu_get_libc_version), &info) != 0 && info.dli_fname != nullptr &&
        info.dli_fname[0] == '/') {
      const std::string own = win::ParentFolder(info.dli_fname);
      list.push_back(own);
      if (own.rfind("/usr/", 0) == 0)
        list.push_back(own.substr(4));
      else
        list.push_back("/usr" + own);
    }
    for (const char* folder : {"/lib", "/usr/lib"})
      if (std::find(list.begin(), list.end(), folder) == list.end()) list.push_back(folder);
    return list;
  }();
  return folders;
}

// The files the loader's cache names for a library, in its order: only
// those of no hardware subfolder (this machine may lack what they need).
// None when the cache cannot be read or is of a form not known here.
std::vector<std::string> CacheFiles(const std::string& cache, const std::string& name) {
  // "glibc-ld.so.cache1.1", the number of entries and of string bytes,
  // then entries of flags, key, value (offsets into the file), an unused
  // word and the hardware bits.
  static constexpr char kMagic[] = "glibc-ld.so.cache1.1";
  constexpr size_t kHeader = 48, kEntry = 24;
  std::vector<std::string> files;
  if (cache.size() < kHeader || cache.compare(0, sizeof kMagic - 1, kMagic) != 0) return files;
  auto word = [&](size_t at) {
    uint32_t value;
    std::memcpy(&value, cache.data() + at, sizeof value);
    return value;
  };
  auto text = [&](uint32_t at) {
    const size_t end = at < cache.size() ? cache.find('\0', at) : std::string::npos;
    return end == std::string::npos ? std::string() : cache.substr(at, end - at);
  };
  const size_t count = word(20);
  if (count > (cache.size() - kHeader) / kEntry) return files;
  for (size_t i = 0; i < count; ++i) {
    const size_t at = kHeader + i * kEntry;
    uint64_t hardware;
    std::memcpy(&hardware, cache.data() + at + 16, sizeof hardware);
    if (hardware == 0 && text(word(at + 4)) == name) files.push_back(text(word(at + 8)));
  }
  return files;
}

// Whether the library of that name was loaded here before (and may have
// been unloaded since); `now` notes that it is.
bool Opened(const std::string& name, bool now) {
  static std::mutex lock;
  static std::set<std::string> opened;
  const std::lock_guard<std::mutex> hold(lock);
  return now ? !opened.insert(name).second : opened.count(name) != 0;
}

struct Object {
  std::string reached;  // the name the check reached it by
  win::DynamicSection dynamic;
};

class Needs {
 public:
  explicit Needs(const Object& module) {
    dl_iterate_phdr(NoteLoaded, &m_loaded);
    m_loading.insert(module.reached);
  }
  // Gives back the references taken here: the module holds its libraries.
  ~Needs() {
    for (auto it = m_handles.rbegin(); it != m_handles.rend(); ++it) dlclose(*it);
  }
  Needs(const Needs&) = delete;
  Needs& operator=(const Needs&) = delete;

  // Loads, each checked, what the last object of `chain` needs and is not
  // loaded; false with *error, *refused for a refusal of the check.
  bool Load(std::vector<const Object*>& chain, std::string* error, bool* refused) {
    const Object& object = *chain.back();
    if (chain.size() > kDeepest)
      return Refuse(error, refused,
                    object.reached + " is not taken: libraries needing libraries go deeper than " +
                        std::to_string(kDeepest) + " levels");
    for (const std::string& name : object.dynamic.needed) {
      const bool byPath = name.find('/') != std::string::npos;
      if (!byPath && Pinned(name)) continue;
      Object library;
      // A name with a "/" is loaded by that name (the loader finds it
      // among the names a library was loaded by); any other by the name
      // the check reached, found later by its soname.
      std::string loadAs;
      if (!Find(chain, name, &library, &loadAs, error, refused)) return false;
      if (!m_loading.insert(library.reached).second)
        return Refuse(error, refused,
                      library.reached + " is not taken: it needs, through " + object.reached + ", itself");
      chain.push_back(&library);
      const bool sound = Load(chain, error, refused);
      chain.pop_back();
      m_loading.erase(library.reached);
      if (!sound) return false;
      void* handle = dlopen(loadAs.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (handle == nullptr) {
        const char* text = dlerror();
        *error = text != nullptr ? text : library.reached + ": it cannot be loaded";
        return false;
      }
      m_handles.push_back(handle);
      Opened(loadAs, true);
      if (!byPath) m_loaded[name] = library.reached;
    }
    return true;
  }

 private:
  static bool Refuse(std::string* error, bool* refused, const std::string& why) {
    *error = why;
    *refused = true;
    return false;
  }

  // Whether a library of that soname is loaded; held by one more reference
  // until the module holds it, so that no other thread unloads it meanwhile.
  bool Pinned(const std::string& name) {
    const auto found = m_loaded.find(name);
    if (found == m_loaded.end()) return false;
    // What was not loaded here (what the program mapped as it started, the
    // vDSO, what the C library maps for itself) no module's end unloads.
    if (!Opened(found->second, false)) return true;
    void* handle = dlopen(found->second.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (handle == nullptr) {
      m_loaded.erase(found);
      return false;
    }
    m_handles.push_back(handle);
    return true;
  }

  // The library `name` of the last object of `chain`, looked for as the
  // loader looks for it, checked and read; false with *error.
  bool Find(const std::vector<const Object*>& chain, const std::string& name, Object* library, std::string* loadAs,
            std::string* error, bool* refused) {
    const Object& object = *chain.back();
    const std::string needer = " (" + object.reached + " needs it as " + name + ")";
    if (name.find('/') != std::string::npos) {
      if (!win::ExpandOrigin(name, win::ParentFolder(object.reached), loadAs))
        return Refuse(
            error, refused,
            object.reached + " is not taken: it names its library " + name + " by a folder of the loader's own build");
      const int found = Try(*loadAs, std::string(), library, error, refused, needer);
      if (found == 0) *error = object.reached + " needs " + name + ", which is not there";
      return found > 0;
    }
    for (const std::string& file : Files(chain, name)) {
      const int found = Try(file, name, library, error, refused, needer);
      if (found > 0) *loadAs = library->reached;
      if (found != 0) return found > 0;
    }
    *error = object.reached + " needs " + name + ", which is in none of the folders the loader looks in";
    return false;
  }

  // 1 when `path` is a library of this machine that passes the check, read
  // into *library; 0 when there is none there, so the loader looks on; -1
  // with *error for a refusal. A library looked for by `soname` must call
  // itself so.
  int Try(const std::string& path, const std::string& soname, Object* library, std::string* error, bool* refused,
          const std::string& needer) {
    std::string why;
    const int fd = OpenTrusted(path, TrustedOpen::kFile, &why, &library->reached);
    if (fd < 0 && why.empty()) return 0;
    if (fd < 0) {
      Refuse(error, refused, why + needer);
      return -1;
    }
    const bool read = win::ReadDynamicSection(fd, &library->dynamic, &why);
    close(fd);
    if (!read) return 0;  // the loader passes over what is no library of its machine
    if (!soname.empty() && library->dynamic.soname != soname) {
      Refuse(error, refused,
             library->reached + " is not taken: it calls itself \"" + library->dynamic.soname +
                 "\", not by the name it is needed by" + needer);
      return -1;
    }
    return 1;
  }

  // The files the loader would try for the library `name` the last object
  // of `chain` needs, in its order.
  std::vector<std::string> Files(const std::vector<const Object*>& chain, const std::string& name) {
    std::vector<std::string> files;
    // A folder of a run path, $ORIGIN its object's; one the check cannot
    // name as the loader would is passed over (what is found later is
    // checked all the same, and loaded as found). An empty one is the
    // working folder.
    auto in = [&](const std::string& folder, const std::string& origin) {
      std::string expanded;
      if (win::ExpandOrigin(folder, origin, &expanded)) files.push_back(expanded.empty() ? name : expanded + "/" + name);
    };
    // The RPATHs of the object and of those that needed it, up to the
    // module, unless the object has a RUNPATH.
    if (!chain.back()->dynamic.hasRunpath)
      for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const std::string& folder : (*it)->dynamic.rpath) in(folder, win::ParentFolder((*it)->reached));
    // Root's own LD_LIBRARY_PATH, each folder checked as any other; a run
    // started with more rights than its user's has it ignored.
    if (const char* path = std::getenv("LD_LIBRARY_PATH"); path != nullptr && getauxval(AT_SECURE) == 0) {
      for (size_t at = 0;;) {
        const size_t end = at + std::strcspn(path + at, ":;");
        const std::string folder(path + at, end - at);
        if (folder.find('$') == std::string::npos) in(folder, std::string());
        if (path[end] == '\0') break;
        at = end + 1;
      }
    }
    for (const std::string& folder : chain.back()->dynamic.runpath)
      in(folder, win::ParentFolder(chain.back()->reached));
    for (const std::string& file : CacheFiles(Cache(), name)) files.push_back(file);
    for (const std::string& folder : SystemFolders()) files.push_back(folder + "/" + name);
    return files;
  }

  // The loader's cache, read once a library is looked for in it: a file of
  // root's in root's folders, else none.
  const std::string& Cache() {
    if (m_cacheRead) return m_cache;
    m_cacheRead = true;
    std::string why;
    const int fd = OpenTrusted(kLoaderCache, TrustedOpen::kFile, &why);
    struct stat info;
    if (fd >= 0 && (fstat(fd, &info) != 0 || !ReadOpenFile(fd, info, kMostCacheBytes, kLoaderCache, m_cache, &why)))
      m_cache.clear();
    if (fd >= 0) close(fd);
    return m_cache;
  }

  std::map<std::string, std::string> m_loaded;  // the name each loaded library was loaded by, by its soname
  std::set<std::string> m_loading;              // the libraries being looked at, by their checked names
  std::vector<void*> m_handles;
  std::string m_cache;
  bool m_cacheRead = false;
};

}  // namespace

void* LoadTrustedLibrary(const std::string& path, std::string* error, bool* refused) {
  *refused = false;
  Object module;
  const int fd = OpenTrusted(path, TrustedOpen::kFile, error, &module.reached);
  if (fd < 0) {
    *refused = !error->empty();
    if (error->empty()) *error = path + ": " + std::strerror(errno);
    return nullptr;
  }
  std::string why;
  const bool read = win::ReadDynamicSection(fd, &module.dynamic, &why);
  close(fd);
  if (!read) {
    *error = path + ": " + why;
    return nullptr;
  }
  Needs needs(module);
  std::vector<const Object*> chain = {&module};
  if (!needs.Load(chain, error, refused)) return nullptr;
  // Loaded by the name the walk reached, with no link in it: every folder
  // on it and the file passed the check, so no user but the run's own or
  // root may rename, replace or write anything it names between the check
  // and the load (in a sticky folder open to all, others may not move what
  // they do not own). The loader needs that name, not the descriptor's
  // "/proc/self/fd/N", as the module's own name and its $ORIGIN.
  void* handle = dlopen(module.reached.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle != nullptr) Opened(module.reached, true);
  if (handle == nullptr) {
    const char* text = dlerror();
    *error = text != nullptr ? text : path + ": it cannot be loaded";
  }
  return handle;
}

}  // namespace kvx
