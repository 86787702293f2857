// The dynamic section of an ELF object, read from its file (win/runas/elfobject.h).
#include "win/runas/elfobject.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cctype>
#include <cstring>

namespace kvx::win {

namespace {

// Strings and tables past these sizes are no library's.
constexpr size_t kMostHeaders = 4096;
// Caps the dynamic entries that are read: a larger section is clamped to this count rather than
// refused, and then fails below if no DT_NULL falls within it.
constexpr size_t kMostEntries = 1 << 16;
constexpr size_t kMostStrings = size_t{64} << 20;

// pread may return fewer bytes than asked, so this loops until all are read; a return of zero (end
// of file) or an error gives false, which callers report as the region lying outside the file.
bool ReadAt(int fd, void* into, size_t size, off_t at) {
  auto* bytes = static_cast<char*>(into);
  while (size > 0) {
    const ssize_t got = pread(fd, bytes, size, at);
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<size_t>(got);
    at += got;
  }
  return true;
}

// This process's own kind of object: the header of the library this code is in.
const ElfW(Ehdr) * OwnHeader() {
  // Initialised once, on first call. dladdr on this library's own function gives the base where
  // that library is loaded, which begins with its ELF header; if dladdr fails this stays null and
  // every ReadDynamicSection call fails.
  static const ElfW(Ehdr)* own = [] {
    Dl_info info;
    return dladdr(reinterpret_cast<void*>(&ReadDynamicSection), &info) != 0
               ? static_cast<const ElfW(Ehdr)*>(info.dli_fbase)
               : nullptr;
  }();
  return own;
}

// A run path's folders; one that is empty as a whole names none (the
// loader ignores it), while an empty element names the working folder.
std::vector<std::string> Elements(const std::string& path) {
  // For example "a::b" gives {"a", "", "b"}, and "a:" gives {"a", ""}.
  std::vector<std::string> elements;
  if (path.empty()) return elements;
  for (size_t at = 0;;) {
    const size_t end = path.find(':', at);
    elements.push_back(path.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) return elements;
    at = end + 1;
  }
}

bool NamePart(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// Whether `text` holds the token `name` ($NAME or ${NAME}) at `at`; its length.
size_t TokenAt(const std::string& text, size_t at, const std::string& name) {
  // The braced form is tried first; compare stops at the end of text, so a token cut short there
  // just fails to match. "$ORIGIN/lib" at 0 gives 7, while "$ORIGINX" gives 0 because the next
  // character continues the name.
  if (text.compare(at, name.size() + 3, "${" + name + "}") == 0) return name.size() + 3;
  const size_t end = at + 1 + name.size();
  if (text.compare(at, name.size() + 1, "$" + name) == 0 && (end >= text.size() || !NamePart(text[end])))
    return name.size() + 1;
  return 0;
}

}  // namespace

bool ExpandOrigin(const std::string& text, const std::string& origin, std::string* expanded) {
  expanded->clear();
  for (size_t at = 0; at < text.size();) {
    // $LIB and $PLATFORM are not expanded here, so any occurrence makes the whole expansion fail;
    // any other "$" is copied as it stands.
    if (text[at] == '$' && (TokenAt(text, at, "LIB") != 0 || TokenAt(text, at, "PLATFORM") != 0)) return false;
    // For example "$ORIGIN/../lib" with origin "/opt/x" gives "/opt/x/../lib".
    if (const size_t length = text[at] == '$' ? TokenAt(text, at, "ORIGIN") : 0; length != 0) {
      *expanded += origin;
      at += length;
    } else {
      *expanded += text[at++];
    }
  }
  return true;
}

// Checks that the file is an ELF program or library of this process's class, byte order and
// machine, then reads the program headers, the dynamic entries up to DT_NULL and the string table
// they name. An object with no dynamic segment succeeds with an empty result; on failure, error
// holds the reason and dynamic may be partly filled.
bool ReadDynamicSection(int fd, DynamicSection* dynamic, std::string* error) {
  *dynamic = DynamicSection();
  auto fail = [&](const char* why) {
    *error = why;
    return false;
  };
  ElfW(Ehdr) header;
  if (!ReadAt(fd, &header, sizeof header, 0) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
    return fail("it is no ELF object");
  const ElfW(Ehdr)* own = OwnHeader();
  if (own == nullptr) return fail("this process's own kind of object is unknown");
  if (header.e_ident[EI_CLASS] != own->e_ident[EI_CLASS] || header.e_ident[EI_DATA] != own->e_ident[EI_DATA] ||
      header.e_machine != own->e_machine)
    return fail("it is an ELF object of another machine");
  if (header.e_type != ET_DYN && header.e_type != ET_EXEC) return fail("it is no program or shared library");
  // The headers are read straight into ElfW(Phdr) values, so their size in the file must match
  // that layout.
  if (header.e_phentsize != sizeof(ElfW(Phdr)) || header.e_phnum == 0 || header.e_phnum > kMostHeaders)
    return fail("its program headers cannot be read");
  std::vector<ElfW(Phdr)> headers(header.e_phnum);
  if (!ReadAt(fd, headers.data(), headers.size() * sizeof(ElfW(Phdr)), static_cast<off_t>(header.e_phoff)))
    return fail("its program headers lie outside it");
  const ElfW(Phdr)* table = nullptr;
  for (const ElfW(Phdr) & segment : headers)
    if (segment.p_type == PT_DYNAMIC) table = &segment;
  if (table == nullptr) return true;
  // A partial trailing entry is dropped by the division.
  const size_t count = std::min<size_t>(table->p_filesz / sizeof(ElfW(Dyn)), kMostEntries);
  std::vector<ElfW(Dyn)> entries(count);
  if (!ReadAt(fd, entries.data(), count * sizeof(ElfW(Dyn)), static_cast<off_t>(table->p_offset)))
    return fail("its dynamic section lies outside it");
  ElfW(Addr) strtab = 0;
  size_t strsz = 0;
  bool ended = false;
  for (const ElfW(Dyn) & entry : entries) {
    if (entry.d_tag == DT_NULL) {
      ended = true;
      break;
    }
    if (entry.d_tag == DT_STRTAB) strtab = entry.d_un.d_ptr;
    if (entry.d_tag == DT_STRSZ) strsz = entry.d_un.d_val;
  }
  if (!ended) return fail("its dynamic section has no end");
  if (strsz > kMostStrings) return fail("its string table is too large");
  // The string table is named by its address once loaded: the segment
  // that holds that address tells where it lies in the file.
  std::string strings;
  // With neither tag present, strings stays empty, so any name the entries point to makes the
  // result unsound.
  if (strtab != 0 || strsz != 0) {
    const ElfW(Phdr)* holding = nullptr;
    for (const ElfW(Phdr) & segment : headers)
      if (segment.p_type == PT_LOAD && strtab >= segment.p_vaddr && strtab - segment.p_vaddr <= segment.p_filesz &&
          strsz <= segment.p_filesz - (strtab - segment.p_vaddr))
        holding = &segment;
    if (holding == nullptr) return fail("its string table lies outside it");
    strings.resize(strsz);
    if (!ReadAt(fd, &strings[0], strsz, static_cast<off_t>(holding->p_offset + (strtab - holding->p_vaddr))))
      return fail("its string table lies outside it");
  }
  bool sound = true;
  // A name must start inside the table and end with a NUL there; otherwise it yields an empty
  // string and marks the result unsound, which is reported once after the loop.
  auto text = [&](ElfW(Xword) at) {
    const size_t end = at < strings.size() ? strings.find('\0', at) : std::string::npos;
    if (end == std::string::npos) {
      sound = false;
      return std::string();
    }
    return strings.substr(at, end - at);
  };
  std::string runpath, rpath;
  for (const ElfW(Dyn) & entry : entries) {
    if (entry.d_tag == DT_NULL) break;
    switch (entry.d_tag) {
      case DT_NEEDED:
      case DT_FILTER:
      case DT_AUXILIARY:
        dynamic->needed.push_back(text(entry.d_un.d_val));
        break;
      case DT_SONAME:
        dynamic->soname = text(entry.d_un.d_val);
        break;
      case DT_RUNPATH:
        // The loader takes one of each; a second is no library's.
        if (dynamic->hasRunpath) return fail("it has two run paths");
        dynamic->hasRunpath = true;
        runpath = text(entry.d_un.d_val);
        break;
      case DT_RPATH:
        if (dynamic->hasRpath) return fail("it has two run paths");
        dynamic->hasRpath = true;
        rpath = text(entry.d_un.d_val);
        break;
      default:
        break;
    }
  }
  if (!sound) return fail("a name of its dynamic section lies outside its string table");
  // When both are present, only the run path is kept and rpath stays empty, as the loader ignores
  // DT_RPATH beside DT_RUNPATH.
  if (dynamic->hasRunpath)
    dynamic->runpath = Elements(runpath);
  else if (dynamic->hasRpath)
    dynamic->rpath = Elements(rpath);
  return true;
}

}  // namespace kvx::win
