/*
 * Keeps single geometry items and the TGeoItemCollection that owns them by key. An item holds a
 * type, an id, text with its length, a flag, a map from point index to point key, and a traits
 * value. Items enter the collection either as copies made through TGeoItem::CopyFrom (AddItem) or
 * by transfer of ownership (Adopt).
 */
#include "geometry/items.h"

#include "framework/msgbox.h"
#include "owned_map.h"

namespace GEOTYPE_DEFINITION {

using detail::DeleteAll;
using detail::FindOwned;
using detail::StoreOwned;

namespace {
// Characters, not bytes: the catalog reserves text columns by characters.
void CopyRefs(const GeoPointRefMap& source, GeoPointRefMap& target) {
  for (const auto& entry : source) target.SetAt(entry.first, entry.second);
}
}  // namespace

// Gives 0 both for a null map and for an index with no entry.
DWORD LookupPointRef(const GeoPointRefMap* refs, DWORD index) {
  DWORD key = 0;
  if (refs != nullptr) refs->Lookup(index, key);
  return key;
}

TGeoItem::TGeoItem(DWORD type, DWORD id, const GeoPointRefMap* refs, CString text, WORD flag)
    : m_type(type), m_id(id), m_flag(flag) {
  kvx::GuardedCall([&] {
    // Counted before the text is moved out. The length is in UTF-8 characters, so text of one
    // Cyrillic and one Latin letter counts 2 though it takes 3 bytes.
    m_textLength = static_cast<int>(kvx::Utf8CharCount(text.str()));
    m_text = std::move(text);
    if (refs != nullptr) CopyRefs(*refs, m_refs);
  });
}

void TGeoItem::SetText(CString text) { m_text = std::move(text); }

bool TGeoItem::CopyFrom(const IGeoItem* source) {
  if (source == nullptr) return false;
  if (source == this) return true;
  // The interface hands out the source's reference map and traits for change;
  // here they are only read.
  auto* from = const_cast<IGeoItem*>(source);
  bool copied = kvx::GuardedCall([&] {
    SetType(from->GetType());
    SetId(from->GetId());
    SetText(from->GetText());
    // The length is taken from the source, not counted again from the copied text.
    SetTextLength(from->GetTextLength());
    // The old references are dropped first so the copy does not merge with them.
    m_refs.RemoveAll();
    CopyRefs(*from->GetPointRefs(), m_refs);
    SetFlag(from->GetFlag());
    m_traits.CopyFrom(from->GetTraits());
  });
  // A failure keeps whatever fields were copied so far, and the user is told before false is
  // returned.
  if (!copied)
    MessageBox(nullptr, "Error on copy subobject", "Application Error", MB_OK | MB_ICONERROR);
  return copied;
}

// ---- collection

TGeoItemCollection::~TGeoItemCollection() { RemoveAll(); }

void TGeoItemCollection::RemoveAll() { DeleteAll(m_items); }

IGeoItem* TGeoItemCollection::GetItem(DWORD key) const { return FindOwned(m_items, key); }

void TGeoItemCollection::GetNextAssoc(POSITION& position, DWORD& key, IGeoItem*& item) const {
  // Starts null, so item is null when the walk yields no object.
  TGeoItem* found = nullptr;
  key = 0;
  m_items.GetNextAssoc(position, key, found);
  item = found;
}

// An item already stored under key is replaced only when the new copy succeeds.
void TGeoItemCollection::AddItem(DWORD key, const IGeoItem* source) {
  if (source == nullptr) return;
  kvx::GuardedValue(false, [&] {
    auto copy = std::make_unique<TGeoItem>();
    // A copy that failed half-way was reported and is not stored.
    if (copy->CopyFrom(source)) StoreOwned(m_items, key, std::move(copy));
    return true;
  });
}

void TGeoItemCollection::Adopt(DWORD key, std::unique_ptr<TGeoItem> item) {
  StoreOwned(m_items, key, std::move(item));
}

DWORD TGeoItemCollection::NextFreeKey(DWORD from) const {
  return detail::NextFreeKey(m_items, from);
}

}  // namespace GEOTYPE_DEFINITION
