// A catalog command definition: one row of a catalog database's command table
// "c000" held in memory. The catalog module creates and owns definitions; the
// catalog database library fills them through ICmdPattern, so the slot order of
// the interface is a binary contract between the two deliverables (frozen by
// tests/layout_test.cpp): never reorder, insert or remove an operation.
#pragma once

#include "framework/cstring.h"
#include "framework/types.h"

class ICmdPattern {
 public:
  // The text setters refuse an empty text (false, the field unchanged).
  virtual bool SetName(CString name) = 0;
  virtual CString GetName() const = 0;
  virtual bool SetName2(CString name) = 0;
  virtual CString GetName2() const = 0;
  virtual bool SetFunctionA(const char* function) = 0;
  virtual bool SetFunctionW(const wchar_t* function) = 0;
  virtual bool SetFunction(CString function) = 0;
  virtual CString GetFunction() const = 0;
  virtual bool SetLibraryKeyA(const char* key) = 0;
  virtual bool SetLibraryKeyW(const wchar_t* key) = 0;
  virtual bool SetLibraryKey(CString key) = 0;
  virtual CString GetLibraryKey() const = 0;
  virtual DWORD GetType() const = 0;
  virtual void SetType(DWORD type) = 0;
  virtual bool IsEditMode() const = 0;
  virtual void SetEditMode(bool editMode) = 0;
  virtual void SetObjectId(DWORD objectId) = 0;
  virtual DWORD GetObjectId() const = 0;
  // Copies names, function, library key, type, object id and edit mode through
  // this definition's setters (an empty source text keeps the target's); false
  // for a null source.
  virtual bool CopyFrom(const ICmdPattern* source) = 0;

 protected:
  ~ICmdPattern() = default;
};

class TCmdDefinition : public ICmdPattern {
 public:
  TCmdDefinition() = default;

  bool SetName(CString name) override;
  CString GetName() const override { return cName; }
  bool SetName2(CString name) override;
  CString GetName2() const override { return cName2; }
  bool SetFunctionA(const char* function) override;
  bool SetFunctionW(const wchar_t* function) override;
  bool SetFunction(CString function) override;
  CString GetFunction() const override { return cFunction; }
  bool SetLibraryKeyA(const char* key) override;
  bool SetLibraryKeyW(const wchar_t* key) override;
  bool SetLibraryKey(CString key) override;
  CString GetLibraryKey() const override { return cModule; }
  DWORD GetType() const override { return dwType; }
  void SetType(DWORD type) override { dwType = type; }
  bool IsEditMode() const override { return bEditMode; }
  void SetEditMode(bool editMode) override { bEditMode = editMode; }
  void SetObjectId(DWORD objectId) override { dwObjectId = objectId; }
  DWORD GetObjectId() const override { return dwObjectId; }
  bool CopyFrom(const ICmdPattern* source) override;
  virtual ~TCmdDefinition();

  // Shows the calling thread's last system error in a box without owner:
  // "<context> ошибка <code>: <system text>", caption "Error", error icon.
  static void ReportError(CString context);

  CString cName;       // command name (c1)
  CString cName2;      // second command name (c2)
  CString cFunction;   // export to call, or the command text of type 1001 (c5)
  CString cModule;     // registry value naming the module (c3)
  DWORD dwType = 0;    // type code (c7)
  DWORD dwObjectId = 0;  // catalog object identifier (c4)
  DWORD dwSubtype = 0;   // subtype of a placed object; no column of its own
  bool bEditMode = false;

 private:
  bool Store(CString& field, const CString& value, const CString& context);
};
