// The result records and lists of the catalog database library and the
// integer map it hands out. A list crosses from one deliverable to another by
// pointer and is filled or read by the other side's code, so the members of
// every class below (their order and types), the container each list uses and
// the slot order of IFxFieldHeader are a contract between deliverables: all of
// them compile these same classes. Texts are UTF-8.
//
// Lists own their records. Add stores a copy of the caller's record and GetAt
// copies a stored record into the caller's, so a record never belongs to two
// owners.
#pragma once

#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/cstring.h"
#include "framework/types.h"
#include "geometry/block.h"
#include "geometry/points.h"

// Added to an object id where groups and objects come in one list or tree:
// an id of ObjectIdOffset or more is an object, a smaller one a group.
constexpr int ObjectIdOffset = 1019791;
// The group under which favourite objects are members; group keys stay below it.
constexpr int FavoritesGroupId = 1000000;
// Item data from here on mark grid rows of numeric values, not parameter ids.
constexpr DWORD GridMarkBase = 0x0FFFFFFF;

// One parameter (column) of an object's attribute grid.
class IFxFieldHeader {
 public:
  virtual void SetFieldW(const wchar_t* field) = 0;
  virtual void SetField(CString field) = 0;
  virtual CString GetField() const = 0;
  virtual void SetHeaderW(const wchar_t* header) = 0;
  virtual void SetHeader(CString header) = 0;
  virtual CString GetHeader() const = 0;
  virtual void SetValue(CString value) = 0;
  virtual CString GetValue() const = 0;
  virtual void SetFieldHeader(CString field, CString header) = 0;
  virtual void SetFieldHeaderW(const wchar_t* field, const wchar_t* header) = 0;
  virtual void SetId(DWORD id) = 0;
  virtual DWORD GetId() const = 0;
  virtual void SetNumericValue(double value) = 0;
  virtual double GetNumericValue() const = 0;
  virtual void SetPbp(WORD code) = 0;
  virtual WORD GetPbp() const = 0;
  virtual void SetPcr(WORD code) = 0;
  virtual WORD GetPcr() const = 0;
  // Field, header, value (only when the source's is not empty), numeric value,
  // id and the two codes, each through the interfaces.
  virtual void CopyFrom(const IFxFieldHeader* source) = 0;

 protected:
  ~IFxFieldHeader() = default;
};

// Created and deleted as itself: the interface has no destructor.
class TFxFieldHeader final : public IFxFieldHeader {
 public:
  void SetFieldW(const wchar_t* field) override;
  void SetField(CString field) override { sField = std::move(field); }
  CString GetField() const override { return sField; }
  void SetHeaderW(const wchar_t* header) override;
  void SetHeader(CString header) override { sHeader = std::move(header); }
  CString GetHeader() const override { return sHeader; }
  void SetValue(CString value) override { sValue = std::move(value); }
  CString GetValue() const override { return sValue; }
  void SetFieldHeader(CString field, CString header) override;
  void SetFieldHeaderW(const wchar_t* field, const wchar_t* header) override;
  void SetId(DWORD id) override { dwId = id; }
  DWORD GetId() const override { return dwId; }
  void SetNumericValue(double value) override { dNumericValue = value; }
  double GetNumericValue() const override { return dNumericValue; }
  void SetPbp(WORD code) override { wPbp = code; }
  WORD GetPbp() const override { return wPbp; }
  void SetPcr(WORD code) override { wPcr = code; }
  WORD GetPcr() const override { return wPcr; }
  void CopyFrom(const IFxFieldHeader* source) override;

  CString sField;   // column of the value in the object's value table
  CString sHeader;  // the parameter's name
  CString sValue;   // its value as text
  DWORD dwId = 0;   // parameter id
  double dNumericValue = 0.0;
  WORD wPbp = 0;  // first code of a numeric value row
  WORD wPcr = 0;  // second code of a numeric value row
};

// The parameter headers of one object, under the keys 0, 1, 2, ... in the
// order they were added.
class TFxFieldHeaderList {
 public:
  TFxFieldHeaderList() = default;
  ~TFxFieldHeaderList();
  TFxFieldHeaderList(const TFxFieldHeaderList&) = delete;
  TFxFieldHeaderList& operator=(const TFxFieldHeaderList&) = delete;

  // Stores a copy of the header under the count before it; the new key, 0 on failure.
  int Add(const IFxFieldHeader* source);
  // Copies the header under `index` into `out`; an empty list leaves `out` alone.
  void GetAt(int index, IFxFieldHeader* out) const;
  void SetValueAt(int index, CString value);
  CString GetFieldAt(int index) const;
  // " f1, f2, ...": the fields for the column list of a SELECT.
  CString GetFieldList() const;
  // The smallest and largest key; the list must not be empty.
  int GetFirstIndex() const { return headers.begin()->first; }
  int GetLastIndex() const { return headers.rbegin()->first; }
  void SetTableName(CString name) { sTableName = std::move(name); }
  CString GetTableName() const { return sTableName; }
  bool IsEmpty() const { return headers.empty(); }
  int GetCount() const { return static_cast<int>(headers.size()); }
  // Deletes every header; false when that failed.
  bool Clear();

  CString sTableName;  // the object's value table
  std::map<int, TFxFieldHeader*> headers;
};

// One object, or one view assignment of a geometry variant.
class TFxObjectRecord {
 public:
  TFxObjectRecord();
  ~TFxObjectRecord();
  TFxObjectRecord(const TFxObjectRecord&) = delete;
  TFxObjectRecord& operator=(const TFxObjectRecord&) = delete;

  void SetId(int id) { nId = id; }
  int GetId() const { return nId; }
  void SetNameW(const wchar_t* name);
  CString GetName() const { return sName; }
  // Kind and name only.
  void SetView(int kind, CString name);
  // Creates the geometry block when missing, sets kind and name and tells the
  // block its view kind.
  void SetViewW(int kind, const wchar_t* name);
  int GetViewKind() const { return nViewKind; }
  CString GetViewName() const { return sViewName; }
  // A new empty block, a copy of `source` when given.
  void CreateGeometry(const GEOTYPE_DEFINITION::IGeoBlock* source);
  // Id, name and view; the block is not copied.
  void CopyFrom(const TFxObjectRecord* source);

  int nId = 0;
  int nReserved = 0;
  CString sName;
  CString sText;
  int nViewKind = 0;
  CString sViewName;
  GEOTYPE_DEFINITION::TGeoBlock* pGeometry = nullptr;  // owned
};

// A group, object, variant, command or layer, with its children.
class TFxTreeRecord {
 public:
  TFxTreeRecord() = default;
  ~TFxTreeRecord();
  TFxTreeRecord(const TFxTreeRecord&) = delete;
  TFxTreeRecord& operator=(const TFxTreeRecord&) = delete;

  void SetId(int id) { nId = id; }
  int GetId() const { return nId; }
  void SetNameW(const wchar_t* name);
  void SetName(CString name) { sName = std::move(name); }
  CString GetName() const { return sName; }
  void SetKind(WORD kind) { wKind = kind; }
  WORD GetKind() const { return wKind; }
  void SetValue(int value) { nValue = value; }
  int GetValue() const { return nValue; }
  bool HasChildren() const { return !children.empty(); }
  int GetChildCount() const { return static_cast<int>(children.size()); }
  // Appends a deep copy; the new position, 0 on failure.
  int AddChild(const TFxTreeRecord* source);
  // Copies the child at `index` (with its descendants) into `out`.
  void GetChildAt(int index, TFxTreeRecord* out) const;
  bool ClearChildren();
  // Id, name, kind and value, and deep copies of the source's children
  // appended to the children this record already has.
  void CopyFrom(const TFxTreeRecord* source);
  CString FormatKind() const;

  int nId = 0;
  CString sName;
  WORD wKind = 0;
  int nValue = 0;
  std::vector<TFxTreeRecord*> children;  // owned
};

// A scope point or a calculation node.
class TFxPointRecord {
 public:
  void SetId(int id) { nId = id; }
  int GetId() const { return nId; }
  void SetOrder(int order) { nOrder = order; }
  int GetOrder() const { return nOrder; }
  void SetText1W(const wchar_t* text);
  void SetText1(CString text) { sText1 = std::move(text); }
  CString GetText1() const { return sText1; }
  // Texts 2 to 4 hold offset expressions: empty stands for "0".
  void SetText2(CString text) { sText2 = Expression(std::move(text)); }
  void SetText3(CString text) { sText3 = Expression(std::move(text)); }
  void SetText4(CString text) { sText4 = Expression(std::move(text)); }
  CString GetText2() const { return Expression(sText2); }
  CString GetText3() const { return Expression(sText3); }
  CString GetText4() const { return Expression(sText4); }
  void SetText5(CString text) { sText5 = std::move(text); }
  CString GetText5() const { return sText5; }
  void SetLink(WORD link) { point.SetLink(link); }
  WORD GetLink() const { return point.GetLink(); }
  void SetDirection(WORD direction) { point.SetDirection(direction); }
  WORD GetDirection() const { return point.GetDirection(); }
  void SetXYZ(double x, double y, double z) { point.SetXYZ(x, y, z); }
  double GetX() const { return point.GetX(); }
  double GetY() const { return point.GetY(); }
  double GetZ() const { return point.GetZ(); }
  // Id, order, texts 1 to 4, coordinates and link; text 5 and the direction stay.
  void CopyFrom(const TFxPointRecord* source);
  CString FormatOrder() const;
  CString FormatLink() const;
  CString FormatX() const;
  CString FormatY() const;
  CString FormatZ() const;

  int nId = 0;
  int nOrder = 0;
  CString sText1;
  CString sText2;
  CString sText3;
  CString sText4;
  CString sText5;
  GEOTYPE_DEFINITION::TGeoPoint point;

 private:
  static CString Expression(CString text) { return text.IsEmpty() ? CString("0") : text; }
};

// An owning sequence of records in the order they were added.
template <class R>
class TFxRecordSequence {
 public:
  TFxRecordSequence() = default;
  ~TFxRecordSequence() { Clear(); }
  TFxRecordSequence(const TFxRecordSequence&) = delete;
  TFxRecordSequence& operator=(const TFxRecordSequence&) = delete;

  // Copies `out`'s record at `index`; an empty list leaves `out` alone.
  void GetAt(int index, R* out) const {
    try {
      if (!records.empty()) out->CopyFrom(records.at(static_cast<size_t>(index)));
    } catch (...) {
    }
  }
  int GetCount() const { return static_cast<int>(records.size()); }
  bool IsEmpty() const { return records.empty(); }
  // Deletes every record; false when that failed.
  bool Clear() {
    try {
      for (R* record : records) delete record;
      records.clear();
      return true;
    } catch (...) {
      return false;
    }
  }

  std::vector<R*> records;

 protected:
  // Appends a copy of `source`; its position, `failed` on failure.
  int Append(const R* source, int failed) {
    R* copy = nullptr;
    try {
      copy = new R;
      copy->CopyFrom(source);
      records.push_back(copy);
      return GetCount() - 1;
    } catch (...) {
      delete copy;
      return failed;
    }
  }
};

class TFxObjectRecordList : public TFxRecordSequence<TFxObjectRecord> {
 public:
  // A record with id and name, and the view only when viewKind is not 0 and
  // viewName is given; `reserved` is not used.
  void Add(int id, const wchar_t* name, int viewKind, const wchar_t* viewName, int reserved = 0);
};

class TFxTreeRecordList : public TFxRecordSequence<TFxTreeRecord> {
 public:
  int Add(const TFxTreeRecord* source) { return Append(source, 0); }
};

class TFxPointRecordList : public TFxRecordSequence<TFxPointRecord> {
 public:
  int Add(const TFxPointRecord* source) { return Append(source, -1); }
};

// A map from 32-bit key to 32-bit value that walks its entries in the order
// their keys were first set: the order of the database rows that filled it.
// A key is found by its hash, so filling a map of n keys takes time linear in n.
class TFxIndexMap {
 public:
  // Inserts, or overwrites the value of a key already set (which keeps its place).
  void SetAt(DWORD key, DWORD value);
  bool Lookup(DWORD key, DWORD& value) const;
  void RemoveAll() {
    entries.clear();
    m_positions.clear();
  }
  bool IsEmpty() const { return entries.empty(); }
  int GetCount() const { return static_cast<int>(entries.size()); }
  // The walk: null when empty; GetNextAssoc yields an entry and moves on
  // (null after the last).
  POSITION GetStartPosition() const;
  void GetNextAssoc(POSITION& position, DWORD& key, DWORD& value) const;

  // Read them freely; they change only through SetAt and RemoveAll.
  std::vector<std::pair<DWORD, DWORD>> entries;

 private:
  std::unordered_map<DWORD, size_t> m_positions;  // each key's index in entries
};
