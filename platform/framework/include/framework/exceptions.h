// Class-library exceptions. They are thrown as pointers and the catcher calls
// ReportError (a message box through the UI driver) and Delete.
#pragma once

#include <exception>
#include <new>

#include "framework/cstring.h"
#include "framework/msgbox.h"

class KVX_PLATFORM_API CException {
 public:
  explicit CException(bool autoDelete = true) : m_autoDelete(autoDelete) {}
  virtual ~CException();
  // Writes the message into `buffer` (at most `maxChars` bytes with the NUL).
  virtual bool GetErrorMessage(char* buffer, UINT maxChars, UINT* helpContext = nullptr) const;
  virtual CString GetMessage() const;
  // Shows the error message in a message box; returns the box's answer.
  virtual int ReportError(UINT type = MB_OK, UINT messageId = 0) const;
  // Frees an exception allocated on the heap; a static one stays.
  void Delete();

 protected:
  bool m_autoDelete;
};

class KVX_PLATFORM_API CSimpleException : public CException {
 public:
  explicit CSimpleException(const char* message = nullptr, bool autoDelete = true)
      : CException(autoDelete), m_message(message) {}
  CString GetMessage() const override;

 protected:
  CString m_message;
};

class KVX_PLATFORM_API CMemoryException : public CSimpleException {
 public:
  CMemoryException() : CSimpleException("Недостаточно памяти.") {}
};

class KVX_PLATFORM_API CResourceException : public CSimpleException {
 public:
  CResourceException() : CSimpleException("Не удалось загрузить ресурс.") {}
};

class KVX_PLATFORM_API CNotSupportedException : public CSimpleException {
 public:
  CNotSupportedException() : CSimpleException("Операция не поддерживается.") {}
};

class KVX_PLATFORM_API CInvalidArgException : public CSimpleException {
 public:
  CInvalidArgException() : CSimpleException("Недопустимый параметр.") {}
};

// The user cancelled; ReportError shows nothing.
class KVX_PLATFORM_API CUserException : public CSimpleException {
 public:
  CUserException() : CSimpleException("") {}
  int ReportError(UINT type = MB_OK, UINT messageId = 0) const override;
};

[[noreturn]] KVX_PLATFORM_API void AfxThrowMemoryException();
[[noreturn]] KVX_PLATFORM_API void AfxThrowResourceException();
[[noreturn]] KVX_PLATFORM_API void AfxThrowNotSupportedException();
[[noreturn]] KVX_PLATFORM_API void AfxThrowInvalidArgException();
[[noreturn]] KVX_PLATFORM_API void AfxThrowUserException();

namespace kvx {
// Runs `body` and turns any escaping exception into the framework's error
// report and a `false` result: a class-library exception reports itself,
// std::bad_alloc is reported as out of memory, another standard exception by
// its description. Exceptions of the `Passthrough` types go on unreported (a
// host's fatal error, say). For code at the boundary of an export, a message
// handler or a host callback.
template <class... Passthrough, class F>
bool GuardedCall(F&& body) {
  try {
    body();
    return true;
  } catch (CException* e) {
    e->ReportError();
    e->Delete();
  } catch (const std::bad_alloc&) {
    CMemoryException().ReportError();
  } catch (const std::exception& e) {
    if ((... || (dynamic_cast<const Passthrough*>(&e) != nullptr))) throw;
    CSimpleException(e.what()).ReportError();
  }
  return false;
}

// GuardedCall for a body that answers a value: its answer, or `failed` when an
// exception was reported.
template <class R, class F>
R GuardedValue(R failed, F&& body) {
  R result = failed;
  GuardedCall([&] { result = body(); });
  return result;
}
}  // namespace kvx
