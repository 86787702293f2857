// A file read as a stream through a descriptor that no program this one
// starts inherits (std::ifstream's is handed on to every program started
// while it is open).
#pragma once

#include <ext/stdio_filebuf.h>

#include <istream>
#include <memory>
#include <string>

#include "framework/types.h"

namespace kvx {

class KVX_PLATFORM_API InputFile {
 public:
  InputFile() : m_stream(nullptr) {}
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens the file for reading: false, with errno set, when it cannot be.
  bool Open(const std::string& path);
  bool IsOpen() const { return m_buffer != nullptr; }
  std::istream& Stream() { return m_stream; }

 private:
  std::unique_ptr<__gnu_cxx::stdio_filebuf<char>> m_buffer;
  std::istream m_stream;
};

}  // namespace kvx
