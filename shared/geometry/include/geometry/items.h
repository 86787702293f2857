// Geometry items (point, line, polyline, arc, circle, text) and the keyed item
// collection of a geometry block. Items refer to points of the block's points
// block by key, so several items can share one computed point.
//
// The slot order of IGeoItem and IGeoItemCollection is a binary contract
// between deliverables; the implementations add their virtual destructor after.
#pragma once

#include <memory>

#include "framework/collections.h"
#include "framework/cstring.h"
#include "framework/types.h"
#include "geometry/traits.h"

namespace GEOTYPE_DEFINITION {

// Item type codes as the catalog stores them.
enum GeoItemType : DWORD {
  GEO_ITEM_NONE = 0,      // skipped by every consumer
  GEO_ITEM_POINT = 1,     // 1 and 2: a dot in previews
  GEO_ITEM_POINT2 = 2,
  GEO_ITEM_LINE = 3,      // points in order
  GEO_ITEM_POLYLINE = 4,  // vertices in order
  GEO_ITEM_ARC = 5,       // centre, start point, end point
  GEO_ITEM_CIRCLE = 6,    // centre, a point on the circle
  GEO_ITEM_TEXT = 7,      // insertion point, alignment point
  GEO_ITEM_PREVIEW_POLYLINE = 8,
  GEO_ITEM_INERT = 9,
};

// 1-based index of a point within an item -> key of that point in the block's
// points block.
typedef CMap<DWORD, DWORD, DWORD, DWORD> GeoPointRefMap;

// The point key stored for `index`, or 0 when there is none (or no map).
DWORD LookupPointRef(const GeoPointRefMap* refs, DWORD index);

class IGeoItem {
 public:
  virtual void SetType(DWORD type) = 0;
  virtual DWORD GetType() const = 0;
  virtual void SetText(CString text) = 0;
  virtual CString GetText() const = 0;
  virtual void SetTextLength(int length) = 0;
  virtual int GetTextLength() const = 0;
  virtual void SetId(DWORD id) = 0;
  virtual DWORD GetId() const = 0;
  virtual GeoPointRefMap* GetPointRefs() = 0;
  virtual bool CopyFrom(const IGeoItem* source) = 0;
  virtual IGeoItemTraits* GetTraits() = 0;
  virtual void SetFlag(WORD flag) = 0;
  virtual WORD GetFlag() const = 0;

 protected:
  ~IGeoItem() = default;
};

class TGeoItem : public IGeoItem {
 public:
  TGeoItem() = default;
  // The text length becomes the number of characters of the text; the
  // references are copied (none for a null map).
  TGeoItem(DWORD type, DWORD id, const GeoPointRefMap* refs, CString text, WORD flag);
  TGeoItem(const TGeoItem&) = delete;
  TGeoItem& operator=(const TGeoItem&) = delete;

  void SetType(DWORD type) override { m_type = type; }
  DWORD GetType() const override { return m_type; }
  // Leaves the text length as it is.
  void SetText(CString text) override;
  CString GetText() const override { return m_text; }
  void SetTextLength(int length) override { m_textLength = length; }
  int GetTextLength() const override { return m_textLength; }
  void SetId(DWORD id) override { m_id = id; }
  DWORD GetId() const override { return m_id; }
  GeoPointRefMap* GetPointRefs() override { return &m_refs; }
  // Takes everything of the source; the traits keep their own factor,
  // thickness, extra value and modified flag. False for a null source.
  bool CopyFrom(const IGeoItem* source) override;
  IGeoItemTraits* GetTraits() override { return &m_traits; }
  void SetFlag(WORD flag) override { m_flag = flag; }
  WORD GetFlag() const override { return m_flag; }
  virtual ~TGeoItem() = default;

 private:
  DWORD m_type = GEO_ITEM_NONE;
  DWORD m_id = 0;
  CString m_text;
  int m_textLength = 0;
  WORD m_flag = 0;
  TGeoItemTraits m_traits;
  GeoPointRefMap m_refs;
};

class IGeoItemCollection {
 public:
  virtual void RemoveAll() = 0;
  virtual POSITION GetStartPosition() const = 0;
  virtual POSITION GetEndPosition() const = 0;
  virtual IGeoItem* GetItem(DWORD key) const = 0;
  // On a null position: key 0 and a null item.
  virtual void GetNextAssoc(POSITION& position, DWORD& key, IGeoItem*& item) const = 0;
  virtual bool IsEmpty() const = 0;
  // Stores a copy of the source under the key, replacing an item stored there.
  virtual void AddItem(DWORD key, const IGeoItem* source) = 0;

 protected:
  ~IGeoItemCollection() = default;
};

typedef CMap<DWORD, DWORD, TGeoItem*, TGeoItem*> GeoItemMap;

class TGeoItemCollection : public IGeoItemCollection {
 public:
  TGeoItemCollection() = default;
  TGeoItemCollection(const TGeoItemCollection&) = delete;
  TGeoItemCollection& operator=(const TGeoItemCollection&) = delete;

  void RemoveAll() override;
  POSITION GetStartPosition() const override { return m_items.GetStartPosition(); }
  POSITION GetEndPosition() const override { return nullptr; }
  IGeoItem* GetItem(DWORD key) const override;
  void GetNextAssoc(POSITION& position, DWORD& key, IGeoItem*& item) const override;
  bool IsEmpty() const override { return m_items.IsEmpty(); }
  void AddItem(DWORD key, const IGeoItem* source) override;
  virtual ~TGeoItemCollection();

  int GetCount() const { return m_items.GetCount(); }
  // Stores `item` under the key and owns it; an item stored there before is
  // destroyed after the new one is in place.
  void Adopt(DWORD key, std::unique_ptr<TGeoItem> item);
  // The first key from `from` on that holds no item.
  DWORD NextFreeKey(DWORD from) const;

 private:
  GeoItemMap m_items;
};

}  // namespace GEOTYPE_DEFINITION
