// A file read as a stream, its descriptor closed on exec (framework/inputfile.h).
#include "framework/inputfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace kvx {

bool InputFile::Open(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // The buffer owns the descriptor from here on and closes it.
  m_buffer = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(fd, std::ios_base::in);
  if (!m_buffer->is_open()) {
    m_buffer.reset();
    errno = EBADF;
    return false;
  }
  m_stream.rdbuf(m_buffer.get());
  m_stream.clear();
  return true;
}

}  // namespace kvx
