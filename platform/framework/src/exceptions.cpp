/*
 * Exception objects report their text through GetMessage: GetErrorMessage copies it into a
 * caller's buffer and ReportError shows it in a message box with an error icon. The AfxThrow
 * helpers throw heap-allocated exceptions, and Delete frees one only when m_autoDelete is set. A
 * simple exception falls back to the fixed default text when it has no message of its own.
 */
#include "framework/exceptions.h"

#include <cstring>

CException::~CException() = default;

CString CException::GetMessage() const { return CString("Ошибка приложения."); }

bool CException::GetErrorMessage(char* buffer, UINT maxChars, UINT* helpContext) const {
  if (helpContext) *helpContext = 0;
  if (buffer == nullptr || maxChars == 0) return false;
  CString message = GetMessage();
  // At most maxChars - 1 bytes are copied, so the terminator always fits: a 20-byte message in a
  // 10-char buffer yields 9 bytes plus '\0'.
  size_t n = std::min<size_t>(message.GetLength(), maxChars - 1);
  std::memcpy(buffer, message.GetString(), n);
  buffer[n] = '\0';
  return !message.IsEmpty();
}

int CException::ReportError(UINT type, UINT /*messageId*/) const {
  CString message = GetMessage();
  if (message.IsEmpty()) message = "Ошибка приложения.";
  return AfxMessageBox(message, type | MB_ICONERROR);
}

void CException::Delete() {
  if (m_autoDelete) delete this;
}

CString CSimpleException::GetMessage() const {
  return m_message.IsEmpty() ? CException::GetMessage() : m_message;
}

// Reports nothing and answers IDOK.
int CUserException::ReportError(UINT, UINT) const { return IDOK; }

void AfxThrowMemoryException() { throw new CMemoryException(); }
void AfxThrowResourceException() { throw new CResourceException(); }
void AfxThrowNotSupportedException() { throw new CNotSupportedException(); }
void AfxThrowInvalidArgException() { throw new CInvalidArgException(); }
void AfxThrowUserException() { throw new CUserException(); }
