/*
 * Implements the command definition's text setters and copying. Every text setter goes through
 * Store, which refuses empty text and shows allocation failures to the user, so an empty or null
 * input is handled the same way in each form. The wide-string setters first convert their input to
 * UTF-8. CopyFrom reuses the setters, so it follows their rules.
 */
#include "catalog/CmdPattern.h"

#include <new>

#include "framework/exceptions.h"
#include "framework/msgbox.h"
#include "win/errors.h"

namespace {

// The system's text for the error codes the setters can meet.
const char* SystemText(DWORD code) {
  switch (code) {
    case ERROR_SUCCESS: return "Операция успешно завершена.";
    case ERROR_FILE_NOT_FOUND: return "Не удается найти указанный файл.";
    case ERROR_ACCESS_DENIED: return "Отказано в доступе.";
    case ERROR_OUTOFMEMORY: return "Недостаточно памяти для завершения операции.";
    case ERROR_INVALID_PARAMETER: return "Параметр задан неверно.";
    default: return "Неизвестная ошибка.";
  }
}

// A null pointer becomes an empty text, which Store refuses, so SetFunctionW(nullptr) returns
// false and keeps the old function.
CString Narrow(const wchar_t* text) { return text ? CString(kvx::WideToUtf8(text)) : CString(); }

}  // namespace

TCmdDefinition::~TCmdDefinition() = default;

void TCmdDefinition::ReportError(CString context) {
  // This is read first so that formatting and showing the box cannot replace the thread's last
  // error before it is shown.
  DWORD code = GetLastError();
  CString text;
  text.Format("%s ошибка %u: %s", context.GetString(), code, SystemText(code));
  MessageBox(nullptr, text, "Error", MB_OK | MB_ICONERROR);
}

bool TCmdDefinition::Store(CString& field, const CString& value, const CString& context) {
  if (value.IsEmpty()) return false;
  try {
    // The field is emptied before the copy. If the copy throws, the field stays empty, the failure
    // is shown under `context`, and false is returned.
    field.Empty();
    field = value;
    return true;
  } catch (CException* e) {
    e->Delete();
  } catch (const std::bad_alloc&) {
  }
  ReportError(context);
  return false;
}

// The two name setters report a failure under the refused text itself; the others report it under
// the field's name.
bool TCmdDefinition::SetName(CString name) { return Store(cName, name, name); }
bool TCmdDefinition::SetName2(CString name) { return Store(cName2, name, name); }
bool TCmdDefinition::SetFunction(CString function) { return Store(cFunction, function, function); }
bool TCmdDefinition::SetFunctionA(const char* function) { return Store(cFunction, function, "cFunction"); }
bool TCmdDefinition::SetFunctionW(const wchar_t* function) { return Store(cFunction, Narrow(function), "cFunction"); }
bool TCmdDefinition::SetLibraryKey(CString key) { return Store(cModule, key, "cModule"); }
bool TCmdDefinition::SetLibraryKeyA(const char* key) { return Store(cModule, key, "cModule"); }
bool TCmdDefinition::SetLibraryKeyW(const wchar_t* key) { return Store(cModule, Narrow(key), "cModule"); }

bool TCmdDefinition::CopyFrom(const ICmdPattern* source) {
  if (source == nullptr) return false;
  try {
    // A setter's false is ignored: an empty source text keeps this definition's text and still
    // counts as copied. Only an exception makes the result false.
    SetName(source->GetName());
    SetName2(source->GetName2());
    SetFunction(source->GetFunction());
    SetLibraryKey(source->GetLibraryKey());
    SetType(source->GetType());
    SetObjectId(source->GetObjectId());
    SetEditMode(source->IsEditMode());
    return true;
  } catch (...) {
    return false;
  }
}
