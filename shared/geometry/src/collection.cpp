/*
 * Owns blocks keyed by id in a map walked in ascending key order, and keeps the id of a current
 * block. Blocks are only ever stored as fresh copies of a source block. SetBlock refuses an id of
 * 0 or an empty source, and both SetBlock and AddBlock drop a copy whose block could not make its
 * parts.
 */
#include "geometry/collection.h"

#include <iterator>

#include "owned_map.h"

namespace GEOTYPE_DEFINITION {

using detail::FindOwned;

namespace {
// A copy of the source; null when the new block could not make its parts
// (its constructor has told the user).
std::unique_ptr<TGeoBlock> CopyOf(const IGeoBlock* source) {
  auto block = std::make_unique<TGeoBlock>();
  // A block whose constructor failed has null ext data, and that is the sign tested here.
  if (block->GetExtData() == nullptr) return nullptr;
  block->CopyFrom(source);
  return block;
}
}  // namespace

TGeoBlockCollection::~TGeoBlockCollection() { RemoveAll(); }

void TGeoBlockCollection::CopyFrom(const TGeoBlockCollection* source) {
  if (source == this) return;
  RemoveAll();
  // Goes through SetBlock, so ids are kept and empty blocks are dropped.
  for (const auto& entry : source->m_blocks) SetBlock(entry.first, entry.second);
}

TGeoBlock* TGeoBlockCollection::GetCurrentBlock() {
  if (IsEmpty()) return nullptr;
  // A current id of 0, or one past the largest stored id, falls back to the first block. An id
  // inside the range that is not stored gives null.
  if (m_currentId != 0 && m_currentId <= GetMaxId()) return FindOwned(m_blocks, m_currentId);
  m_currentId = GetFirstId();
  return FindOwned(m_blocks, m_currentId);
}

void TGeoBlockCollection::RemoveAll() { detail::DeleteAll(m_blocks); }

bool TGeoBlockCollection::SetBlock(DWORD id, const IGeoBlock* source) {
  if (id == 0 || source->IsEmpty()) return false;
  TGeoBlock* stored = FindOwned(m_blocks, id);
  if (stored == source) return true;
  return kvx::GuardedValue(false, [&] {
    if (stored != nullptr) {
      stored->Clear();
      stored->CopyFrom(source);
      return true;
    }
    auto copy = CopyOf(source);
    if (copy == nullptr) return false;
    detail::StoreOwned(m_blocks, id, std::move(copy));
    return true;
  });
}

bool TGeoBlockCollection::AddBlock(const IGeoBlock* source) {
  return kvx::GuardedValue(false, [&] {
    // One past the largest id: with blocks under 1 and 3 the new one gets 4 and becomes current.
    DWORD id = GetMaxId() + 1;
    auto copy = CopyOf(source);
    if (copy == nullptr) return false;
    detail::StoreOwned(m_blocks, id, std::move(copy));
    m_currentId = id;
    return true;
  });
}

bool TGeoBlockCollection::RemoveBlock(DWORD id) {
  TGeoBlock* stored = FindOwned(m_blocks, id);
  if (stored == nullptr) return false;
  m_blocks.RemoveKey(id);
  delete stored;
  // The current block goes back to the first one, whichever id was removed.
  m_currentId = GetFirstId();
  return true;
}

DWORD TGeoBlockCollection::GetMaxId() const {
  return IsEmpty() ? 0 : std::prev(m_blocks.end())->first;
}

DWORD TGeoBlockCollection::GetFirstId() const { return IsEmpty() ? 0 : m_blocks.begin()->first; }

}  // namespace GEOTYPE_DEFINITION
