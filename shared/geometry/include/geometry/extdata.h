// Extended data: the identity record of a geometry block (type code, subtype,
// caption, comment and two free numbers). Crosses deliverables inside blocks
// through IExtData pointers; the slot order below is a binary contract.
#pragma once

#include "framework/cstring.h"
#include "framework/types.h"

namespace EXTEND_DEFINITION {

class IExtData {
 public:
  // Value A takes any value but 0: setting 0 is refused with false.
  virtual bool SetValueA(DWORD value) = 0;
  virtual DWORD GetValueA() const = 0;
  virtual void SetType(DWORD type) = 0;
  virtual DWORD GetType() const = 0;
  virtual DWORD GetSubtype() const = 0;
  virtual void SetSubtype(DWORD subtype) = 0;
  virtual void SetCaption(CString caption) = 0;
  virtual CString GetCaption() const = 0;
  virtual DWORD GetValueB() const = 0;
  virtual void SetValueB(DWORD value) = 0;
  virtual void SetComment(CString comment) = 0;
  virtual CString GetComment() const = 0;
  // Type, subtype, caption, comment, value A (through SetValueA, so 0 is not
  // taken) and value B of the source; the source must not be null.
  virtual void CopyFrom(const IExtData* source) = 0;
  // Type, subtype and value B to 0 and an empty caption; value A and the
  // comment stay.
  virtual void Reset() = 0;
  virtual void Clear() = 0;

 protected:
  ~IExtData() = default;
};

class TExtData : public IExtData {
 public:
  TExtData() = default;
  TExtData(const TExtData&) = delete;
  TExtData& operator=(const TExtData&) = delete;

  bool SetValueA(DWORD value) override;
  DWORD GetValueA() const override { return m_valueA; }
  void SetType(DWORD type) override { m_type = type; }
  DWORD GetType() const override { return m_type; }
  DWORD GetSubtype() const override { return m_subtype; }
  void SetSubtype(DWORD subtype) override { m_subtype = subtype; }
  void SetCaption(CString caption) override { m_caption = caption; }
  CString GetCaption() const override { return m_caption; }
  DWORD GetValueB() const override { return m_valueB; }
  void SetValueB(DWORD value) override { m_valueB = value; }
  void SetComment(CString comment) override { m_comment = comment; }
  CString GetComment() const override { return m_comment; }
  void CopyFrom(const IExtData* source) override;
  void Reset() override;
  void Clear() override { Reset(); }
  virtual ~TExtData() = default;

 private:
  DWORD m_valueA = 0;
  DWORD m_type = 0;
  DWORD m_subtype = 0;
  CString m_caption;
  CString m_comment;
  DWORD m_valueB = 0;
};

// A record of two texts; declared for the shared layout, created nowhere.
class TExtDataValue {
 public:
  virtual ~TExtDataValue() = default;

  CString m_text1;
  CString m_text2;
};

}  // namespace EXTEND_DEFINITION
