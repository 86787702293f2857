// A keyed set of geometry blocks with a current block: the result of the
// catalog explorer's object commands. The collection owns copies of the
// blocks it is given. Both sides of the exchange compile this class, so its
// layout and its two virtual operations (destructor, then CopyFrom) are a
// binary contract.
#pragma once

#include "framework/collections.h"
#include "framework/types.h"
#include "geometry/block.h"

namespace GEOTYPE_DEFINITION {

typedef CMap<DWORD, DWORD, TGeoBlock*, TGeoBlock*> GeoBlockMap;

class TGeoBlockCollection {
 private:
  DWORD m_currentId = 0;  // 0: none chosen

 public:
  // The blocks by id, walked in ascending id order; the collection owns them.
  // Read it; change it only through the operations below.
  GeoBlockMap m_blocks;

  TGeoBlockCollection() = default;
  TGeoBlockCollection(const TGeoBlockCollection&) = delete;
  TGeoBlockCollection& operator=(const TGeoBlockCollection&) = delete;

  virtual ~TGeoBlockCollection();
  // Empties this collection, then stores (SetBlock) every block of the source
  // under its id: empty blocks and id 0 are left out; the current id stays.
  virtual void CopyFrom(const TGeoBlockCollection* source);

  void SetCurrentId(DWORD id) { m_currentId = id; }
  DWORD GetCurrentId() const { return m_currentId; }
  // The block under the current id; when the current id is 0 or above the
  // largest id, the first block, whose id becomes current. Null when empty.
  TGeoBlock* GetCurrentBlock();
  void RemoveAll();
  // False for id 0 or an empty source. An existing block under the id keeps
  // its identity and takes the source's content.
  bool SetBlock(DWORD id, const IGeoBlock* source);
  // Stores a copy under the largest id + 1 and makes it current.
  bool AddBlock(const IGeoBlock* source);
  // False when no block is stored under the id.
  bool RemoveBlock(DWORD id);
  bool IsEmpty() const { return m_blocks.IsEmpty(); }
  DWORD GetMaxId() const;
  DWORD GetFirstId() const;
};

}  // namespace GEOTYPE_DEFINITION
