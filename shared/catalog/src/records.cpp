/*
 * Implements the catalog's record types: field headers and their keyed list, object records that
 * own a geometry block, tree records that own deep-copied children, point records, and a DWORD map
 * that keeps insertion order. Wide-string setters go through Narrow into UTF-8 CStrings, and a
 * null pointer gives an empty string. Lists and trees own heap copies: Add and AddChild copy the
 * caller's object through CopyFrom, and Clear, ClearChildren and the destructors delete those
 * copies. Most allocating or copying paths swallow exceptions, while a few hand CException objects
 * to Reported.
 */
#include "catalog/records.h"

#include <new>

#include "framework/exceptions.h"

using GEOTYPE_DEFINITION::IGeoBlock;
using GEOTYPE_DEFINITION::TGeoBlock;

namespace {

CString Narrow(const wchar_t* text) { return text ? CString(kvx::WideToUtf8(text)) : CString(); }

// A class-library exception reports itself and is deleted.
template <class F>
void Reported(F&& body) {
  // Only CException pointers are caught here: each is shown through ReportError and then freed
  // with Delete, and other exception types pass on to the caller.
  try {
    body();
  } catch (CException* e) {
    e->ReportError();
    e->Delete();
  }
}

}  // namespace

// ---- TFxFieldHeader

void TFxFieldHeader::SetFieldW(const wchar_t* field) { sField = Narrow(field); }
void TFxFieldHeader::SetHeaderW(const wchar_t* header) { sHeader = Narrow(header); }

void TFxFieldHeader::SetFieldHeader(CString field, CString header) {
  SetField(std::move(field));
  SetHeader(std::move(header));
}

void TFxFieldHeader::SetFieldHeaderW(const wchar_t* field, const wchar_t* header) {
  SetFieldW(field);
  SetHeaderW(header);
}

// Every field is copied, except that the text value is taken only when the source's is non-empty,
// so a target holding "12" keeps "12" when copied from a source whose value is empty.
void TFxFieldHeader::CopyFrom(const IFxFieldHeader* source) {
  SetField(source->GetField());
  SetHeader(source->GetHeader());
  CString value = source->GetValue();
  if (!value.IsEmpty()) SetValue(value);
  SetNumericValue(source->GetNumericValue());
  SetId(source->GetId());
  SetPbp(source->GetPbp());
  SetPcr(source->GetPcr());
}

// ---- TFxFieldHeaderList

TFxFieldHeaderList::~TFxFieldHeaderList() { Clear(); }

// The new key is the count before insertion, so keys run 0, 1, 2 and the returned count minus one
// is that key. On an exception the copy is freed and 0 is returned, the same as the index of a
// first successful add.
int TFxFieldHeaderList::Add(const IFxFieldHeader* source) {
  TFxFieldHeader* copy = nullptr;
  try {
    copy = new TFxFieldHeader;
    copy->CopyFrom(source);
    int key = GetCount();
    headers[key] = copy;
    return GetCount() - 1;
  } catch (...) {
    delete copy;
    return 0;
  }
}

// An empty list leaves out unchanged; otherwise index must be an existing key for at().
void TFxFieldHeaderList::GetAt(int index, IFxFieldHeader* out) const {
  Reported([&] {
    if (!headers.empty()) out->CopyFrom(headers.at(index));
  });
}

void TFxFieldHeaderList::SetValueAt(int index, CString value) {
  Reported([&] { headers.at(index)->SetValue(std::move(value)); });
}

// A missing key gives an empty CString instead of an error.
CString TFxFieldHeaderList::GetFieldAt(int index) const {
  auto found = headers.find(index);
  return found == headers.end() ? CString() : found->second->GetField();
}

// The first field gets a leading space and each later one a comma and a space, so fields x1 and x2
// give " x1, x2". An empty list gives "".
CString TFxFieldHeaderList::GetFieldList() const {
  CString result;
  Reported([&] {
    for (const auto& entry : headers) {
      result.AppendFormat(result.IsEmpty() ? " %s" : ", %s", entry.second->sField.GetString());
    }
  });
  return result;
}

// Each owned copy is deleted before the map is cleared so no pointer outlives its object.
bool TFxFieldHeaderList::Clear() {
  try {
    for (auto& entry : headers) delete entry.second;
    headers.clear();
    return true;
  } catch (...) {
    return false;
  }
}

// ---- TFxObjectRecord

TFxObjectRecord::TFxObjectRecord() : sViewName("UNDEFINED"), pGeometry(new TGeoBlock) {}

TFxObjectRecord::~TFxObjectRecord() { delete pGeometry; }

void TFxObjectRecord::SetNameW(const wchar_t* name) { sName = Narrow(name); }

void TFxObjectRecord::SetView(int kind, CString name) {
  nViewKind = kind;
  sViewName = std::move(name);
}

// If the geometry block is null it is recreated; then the kind and UTF-8 name are stored and the
// kind is also written into the block's third integer value. Exceptions are swallowed, and any
// steps done before one stay done.
void TFxObjectRecord::SetViewW(int kind, const wchar_t* name) {
  try {
    if (pGeometry == nullptr) pGeometry = new TGeoBlock;
    SetView(kind, Narrow(name));
    pGeometry->SetIntValue3(kind);
  } catch (...) {
  }
}

// The new block is allocated before the old one is deleted, so a failed allocation keeps the
// current geometry. A null source leaves the new block in its default state.
void TFxObjectRecord::CreateGeometry(const IGeoBlock* source) {
  try {
    TGeoBlock* block = new TGeoBlock;
    delete pGeometry;
    pGeometry = block;
    if (source != nullptr) pGeometry->CopyFrom(source);
  } catch (...) {
  }
}

// Only the id, name and view are copied, so the target keeps its own geometry block.
void TFxObjectRecord::CopyFrom(const TFxObjectRecord* source) {
  nId = source->nId;
  sName = source->sName;
  SetView(source->nViewKind, source->sViewName);
}

// The view is set only when viewKind is non-zero and viewName is non-null; otherwise the record
// keeps kind 0 and the view name "UNDEFINED". On failure the record is freed and nothing is
// appended.
void TFxObjectRecordList::Add(int id, const wchar_t* name, int viewKind, const wchar_t* viewName, int) {
  TFxObjectRecord* record = nullptr;
  try {
    record = new TFxObjectRecord;
    record->SetId(id);
    record->SetNameW(name);
    if (viewKind != 0 && viewName != nullptr) record->SetViewW(viewKind, viewName);
    records.push_back(record);
  } catch (...) {
    delete record;
  }
}

// ---- TFxTreeRecord

TFxTreeRecord::~TFxTreeRecord() { ClearChildren(); }

void TFxTreeRecord::SetNameW(const wchar_t* name) { sName = Narrow(name); }

// CopyFrom on the new node calls AddChild for each of the source's children, so the whole subtree
// is duplicated and owned here. Returns the new child's index, or 0 after freeing the copy on an
// exception.
int TFxTreeRecord::AddChild(const TFxTreeRecord* source) {
  TFxTreeRecord* copy = nullptr;
  try {
    copy = new TFxTreeRecord;
    copy->CopyFrom(source);
    children.push_back(copy);
    return GetChildCount() - 1;
  } catch (...) {
    delete copy;
    return 0;
  }
}

// An out-of-range index throws from at() and is swallowed, so out stays unchanged.
void TFxTreeRecord::GetChildAt(int index, TFxTreeRecord* out) const {
  try {
    if (!children.empty()) out->CopyFrom(children.at(static_cast<size_t>(index)));
  } catch (...) {
  }
}

bool TFxTreeRecord::ClearChildren() {
  try {
    for (TFxTreeRecord* child : children) delete child;
    children.clear();
    return true;
  } catch (...) {
    return false;
  }
}

// Scalars are overwritten, but children are appended after any the target already has. Copying a
// root with two children twice therefore leaves four, so call ClearChildren first to get an exact
// copy.
void TFxTreeRecord::CopyFrom(const TFxTreeRecord* source) {
  try {
    nId = source->nId;
    sName = source->sName;
    wKind = source->wKind;
    nValue = source->nValue;
    for (const TFxTreeRecord* child : source->children) AddChild(child);
  } catch (...) {
  }
}

CString TFxTreeRecord::FormatKind() const { return kvx::Format("%d", static_cast<int>(wKind)); }

// ---- TFxPointRecord

void TFxPointRecord::SetText1W(const wchar_t* text) { sText1 = Narrow(text); }

// Text1 is assigned directly and texts 2 to 4 go through their setters. Text 5 and the direction
// are not copied.
void TFxPointRecord::CopyFrom(const TFxPointRecord* source) {
  nId = source->nId;
  nOrder = source->nOrder;
  sText1 = source->sText1;
  SetText2(source->GetText2());
  SetText3(source->GetText3());
  SetText4(source->GetText4());
  point.SetX(source->GetX());
  point.SetY(source->GetY());
  point.SetZ(source->GetZ());
  SetLink(source->GetLink());
}

CString TFxPointRecord::FormatOrder() const { return kvx::Format("%d", nOrder); }
CString TFxPointRecord::FormatLink() const { return kvx::Format("%d", static_cast<int>(GetLink())); }
// %f prints six decimals, so 1.5 becomes "1.500000".
CString TFxPointRecord::FormatX() const { return kvx::Format("%f", GetX()); }
CString TFxPointRecord::FormatY() const { return kvx::Format("%f", GetY()); }
CString TFxPointRecord::FormatZ() const { return kvx::Format("%f", GetZ()); }

// ---- TFxIndexMap

void TFxIndexMap::SetAt(DWORD key, DWORD value) {
  // m_positions maps each key to its index in entries, which holds the pairs in the order keys
  // were first set. The index entries.size() is reserved before the push. A key that already
  // exists only has its value replaced and keeps its place.
  auto [at, added] = m_positions.try_emplace(key, entries.size());
  if (!added) {
    entries[at->second].second = value;
    return;
  }
  // If the push throws, the reserved position is erased so both containers stay in step, and then
  // the exception is rethrown.
  try {
    entries.emplace_back(key, value);
  } catch (...) {
    m_positions.erase(at);
    throw;
  }
}

bool TFxIndexMap::Lookup(DWORD key, DWORD& value) const {
  auto at = m_positions.find(key);
  if (at == m_positions.end()) return false;
  value = entries[at->second].second;
  return true;
}

// A position is the 1-based index of the next entry.
POSITION TFxIndexMap::GetStartPosition() const {
  // A null position means the map is empty, so a walk begun here does nothing.
  return entries.empty() ? nullptr : reinterpret_cast<POSITION>(static_cast<uintptr_t>(1));
}

void TFxIndexMap::GetNextAssoc(POSITION& position, DWORD& key, DWORD& value) const {
  // The position is turned back into a 0-based index. With three entries, position 1 reads entry 0
  // and moves to 2, and position 3 reads entry 2; then 2+1 < 3 fails and the position becomes
  // null, ending the walk.
  size_t index = reinterpret_cast<uintptr_t>(position) - 1;
  key = entries.at(index).first;
  value = entries.at(index).second;
  position = index + 1 < entries.size() ? reinterpret_cast<POSITION>(static_cast<uintptr_t>(index + 2)) : nullptr;
}
