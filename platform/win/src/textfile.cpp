/*
 * Wraps a Win32 file handle as a text file of lines. Reads fill a 4096-byte buffer and split it at
 * "\n", dropping one trailing CR. Writes turn each "\n" into CR LF. Because reading runs ahead of
 * the caller, each write first seeks back over the unread buffered bytes. Replace and ReplaceBytes
 * ignore the open handle and save a whole file through SaveFileSafely.
 */
#include "win/textfile.h"

#include "handles.h"
#include "win/path.h"
#include "win/safesave.h"

namespace kvx {
namespace {

// The text as it stands on disk: every "\n" as CR LF.
std::string WithCrLf(const std::string& text) {
  std::string bytes;
  // One extra byte is reserved per 16, a guess at the count of line ends.
  bytes.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  return bytes;
}

// Where the first `count` UTF-8 characters of `text` end.
size_t CharBoundary(const std::string& text, size_t count) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Only lead bytes count: for "héllo" and count 2 it returns 3, ending after "hé".
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // continuation byte
    if (chars == count) return i;
    ++chars;
  }
  return text.size();
}

}  // namespace

TextFile::~TextFile() {
  if (IsOpen()) Close();
}

bool TextFile::Open(const std::string& path, Mode mode) {
  if (IsOpen()) Close();
  DWORD access = mode == kRead ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  // kRead and kReadWrite need an existing file, kWrite empties or creates it, and any other mode,
  // such as kAppend, opens or creates it.
  DWORD disposition = mode == kRead || mode == kReadWrite ? OPEN_EXISTING : mode == kWrite ? CREATE_ALWAYS : OPEN_ALWAYS;
  m_handle = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  m_buffer.clear();
  m_pos = 0;
  m_eof = false;
  if (!IsOpen()) return false;
  // GetLastError is saved before Close so the seek's error survives the closing.
  if (mode == kAppend && SetFilePointer(m_handle, 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER) {
    DWORD error = GetLastError();
    Close();
    SetLastError(error);
    return false;
  }
  return true;
}

bool TextFile::ReadLine(std::string& line, size_t maxChars) {
  line.clear();
  if (!IsOpen()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  bool any = false;
  for (;;) {
    // A zero-byte read sets m_eof, and no further read is tried until the buffer state is reset.
    if (m_pos == m_buffer.size()) {
      if (m_eof) break;
      m_buffer.resize(4096);
      m_pos = 0;
      DWORD read = 0;
      if (!ReadFile(m_handle, &m_buffer[0], static_cast<DWORD>(m_buffer.size()), &read, nullptr)) {
        m_buffer.clear();
        return false;
      }
      m_buffer.resize(read);
      if (read == 0) {
        m_eof = true;
        break;
      }
    }
    any = true;
    size_t end = m_buffer.find('\n', m_pos);
    if (end == std::string::npos) {
      line.append(m_buffer, m_pos, std::string::npos);
      m_pos = m_buffer.size();
      continue;
    }
    line.append(m_buffer, m_pos, end - m_pos);
    m_pos = end + 1;
    break;
  }
  // False only when nothing was left; a last line without "\n" still counts as a line.
  if (!any) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // A maxChars of 0 means no limit; the cut-off rest of the line is already consumed and lost.
  if (maxChars != 0) line.resize(CharBoundary(line, maxChars));
  return true;
}

bool TextFile::DropReadAhead() {
  // With 4096 bytes buffered and m_pos at 100, it seeks back 3996 bytes, so the next write lands
  // just after the last line returned.
  size_t ahead = m_buffer.size() - m_pos;
  m_buffer.clear();
  m_pos = 0;
  m_eof = false;
  if (ahead == 0) return true;
  return SetFilePointer(m_handle, -static_cast<LONG>(ahead), nullptr, FILE_CURRENT) != INVALID_SET_FILE_POINTER;
}

bool TextFile::WriteString(const std::string& text) {
  if (!IsOpen()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (!DropReadAhead()) return false;
  const std::string bytes = WithCrLf(text);
  DWORD written = 0;
  return WriteFile(m_handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != FALSE;
}

bool TextFile::Truncate() {
  if (!IsOpen()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  m_buffer.clear();
  m_pos = 0;
  m_eof = false;
  return SetFilePointer(m_handle, 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER && SetEndOfFile(m_handle);
}

bool TextFile::Flush() {
  if (!IsOpen()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  return FlushFileBuffers(m_handle) != FALSE;
}

bool TextFile::Close() {
  if (!IsOpen()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  HANDLE handle = m_handle;
  // The member is invalidated before CloseHandle, so a failed close is never retried by the
  // destructor.
  m_handle = INVALID_HANDLE_VALUE;
  m_buffer.clear();
  m_pos = 0;
  m_eof = false;
  return CloseHandle(handle) != FALSE;
}

bool TextFile::Replace(const std::string& path, const std::string& text) { return ReplaceBytes(path, WithCrLf(text)); }

bool TextFile::ReplaceBytes(const std::string& path, const std::string& bytes) {
  // An empty path fails with ERROR_PATH_NOT_FOUND without touching the disk.
  if (path.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  const std::string native = ToNativePath(path);
  const SafeSaveResult saved = SaveFileSafely(native, bytes);
  if (!saved) {
    // The errno of the save becomes a Win32 error, mapped with the path in view.
    SetLastError(win::ErrnoToWin(saved.error, native));
    return false;
  }
  return true;
}

}  // namespace kvx
