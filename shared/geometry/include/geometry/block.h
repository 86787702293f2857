// The geometry block: the unit of exchange between all deliverables. One
// block carries the parameter set of a drawing symbol or a catalog object:
// numbered parameters, angle, scale, flags and integers, and five owned parts
// (items, scope points, points, traits, extended data).
//
// Every deliverable compiles this same class and calls it through IGeoBlock
// pointers, so the slot order below is a binary contract: never reorder,
// insert or remove an operation. Blocks are destroyed through TGeoBlock's
// virtual destructor, which follows the interface's operations.
#pragma once

#include <memory>

#include "framework/collections.h"
#include "framework/cstring.h"
#include "framework/types.h"
#include "geometry/extdata.h"
#include "geometry/items.h"
#include "geometry/points.h"
#include "geometry/traits.h"

namespace GEOTYPE_DEFINITION {

// Numbered parameters of a block (symbols number them from 1).
typedef CMap<DWORD, DWORD, double, double> GeoParamMap;

class IGeoBlock {
 public:
  virtual void SetParam(DWORD number, double value) = 0;
  virtual double GetParam(DWORD number) const = 0;
  virtual GeoParamMap* GetParamMap() const = 0;
  virtual void SetShortValue(WORD value) = 0;
  virtual WORD GetShortValue() const = 0;
  virtual int GetIntValue1() const = 0;
  virtual void SetIntValue1(int value) = 0;
  virtual void SetIntValue2(int value) = 0;
  virtual int GetIntValue2() const = 0;
  virtual void SetIntValue3(int value) = 0;
  virtual int GetIntValue3() const = 0;
  virtual int GetItemCount() const = 0;
  // True when items, scope points and points are all empty; parameters,
  // traits, extended data and the block's own fields are not looked at.
  virtual bool IsEmpty() const = 0;
  virtual void SetFlag(bool flag) = 0;
  virtual bool GetFlag() const = 0;
  virtual void SetFixed(bool fixed) = 0;
  virtual bool IsFixed() const = 0;
  virtual void SetAngle(double angle) = 0;
  virtual double GetAngle() const = 0;
  virtual void SetScale(double scale) = 0;
  // The stored scale when it is greater than 0, otherwise 1.0.
  virtual double GetScale() const = 0;
  virtual void SetType(DWORD type) = 0;
  virtual DWORD GetType() const = 0;
  virtual void SetSubtype(DWORD subtype) = 0;
  virtual DWORD GetSubtype() const = 0;
  virtual bool AddItemCopy(const IGeoItem* source) = 0;
  virtual bool AddItem(DWORD type, DWORD id, const GeoPointRefMap* refs, CString text,
                       WORD flag) = 0;
  virtual bool GetItemCopy(DWORD key, IGeoItem* destination) const = 0;
  virtual bool DeleteContents() = 0;
  virtual bool Clear() = 0;
  virtual bool SetScopeExtentX(double extent) = 0;
  virtual double GetScopeExtentX() const = 0;
  virtual bool SetScopeExtentY(double extent) = 0;
  virtual double GetScopeExtentY() const = 0;
  virtual void CopyFrom(const IGeoBlock* source) = 0;
  virtual bool SetScopePoints(const IScopePointBlock* source) = 0;
  virtual bool SetPoints(const IGeoPointsBlock* source) = 0;
  virtual bool SetItems(const IGeoItemCollection* source) = 0;
  virtual bool SetTraits(const IGeoItemTraits* source) = 0;
  virtual bool SetExtData(const EXTEND_DEFINITION::IExtData* source) = 0;
  virtual IScopePointBlock* GetScopePointBlock() const = 0;
  virtual IGeoPointsBlock* GetPointsBlock() const = 0;
  virtual IGeoItemTraits* GetTraits() const = 0;
  virtual IGeoItemCollection* GetItemCollection() const = 0;
  virtual EXTEND_DEFINITION::IExtData* GetExtData() const = 0;
  virtual bool SetTextItemsText(CString text, DWORD value) = 0;
  // Empties this block's numbered parameters, then copies every entry of the
  // source map. Appended after the operations above; the slot is the 47th.
  virtual bool CopyParamMap(const GeoParamMap* source) = 0;

 protected:
  ~IGeoBlock() = default;
};

class TGeoBlock : public IGeoBlock {
 public:
  TGeoBlock();
  TGeoBlock(const TGeoBlock&) = delete;
  TGeoBlock& operator=(const TGeoBlock&) = delete;

  void SetParam(DWORD number, double value) override;
  double GetParam(DWORD number) const override;
  GeoParamMap* GetParamMap() const override { return m_params.get(); }
  void SetShortValue(WORD value) override { m_shortValue = value; }
  WORD GetShortValue() const override { return m_shortValue; }
  int GetIntValue1() const override { return m_intValue1; }
  void SetIntValue1(int value) override { m_intValue1 = value; }
  void SetIntValue2(int value) override { m_intValue2 = value; }
  int GetIntValue2() const override { return m_intValue2; }
  void SetIntValue3(int value) override { m_intValue3 = value; }
  int GetIntValue3() const override { return m_intValue3; }
  int GetItemCount() const override;
  bool IsEmpty() const override;
  void SetFlag(bool flag) override { m_flag = flag; }
  bool GetFlag() const override { return m_flag; }
  void SetFixed(bool fixed) override { m_fixed = fixed; }
  bool IsFixed() const override { return m_fixed; }
  void SetAngle(double angle) override { m_angle = angle; }
  double GetAngle() const override { return m_angle; }
  void SetScale(double scale) override { m_scale = scale; }
  double GetScale() const override { return m_scale > 0.0 ? m_scale : 1.0; }
  void SetType(DWORD type) override { m_extData->SetType(type); }
  DWORD GetType() const override { return m_extData->GetType(); }
  void SetSubtype(DWORD subtype) override { m_extData->SetSubtype(subtype); }
  DWORD GetSubtype() const override { return m_extData->GetSubtype(); }
  // Stores a copy under the source's id; a copy with id 0 goes under the first
  // free key from count + 1 on and keeps id 0.
  bool AddItemCopy(const IGeoItem* source) override;
  // Stores a new item under `id` (also 0).
  bool AddItem(DWORD type, DWORD id, const GeoPointRefMap* refs, CString text,
               WORD flag) override;
  // False when no item is stored under the key; the destination is then untouched.
  bool GetItemCopy(DWORD key, IGeoItem* destination) const override;
  // Destroys the five parts; afterwards the block may only be destroyed.
  bool DeleteContents() override;
  // Empties items, scope points and points and resets traits and extended
  // data; parameters and the block's own fields stay.
  bool Clear() override;
  // Moves every scope point along x so that the farthest of the measured
  // points (all but the one with the smallest key) ends at `extent` from x = 0.
  bool SetScopeExtentX(double extent) override;
  // The largest |x| of the scope points, the one with the smallest key left out.
  double GetScopeExtentX() const override;
  bool SetScopeExtentY(double extent) override;
  double GetScopeExtentY() const override;
  void CopyFrom(const IGeoBlock* source) override;
  bool SetScopePoints(const IScopePointBlock* source) override;
  bool SetPoints(const IGeoPointsBlock* source) override;
  bool SetItems(const IGeoItemCollection* source) override;
  // Every field of the source, factor, thickness, extra value and modified flag included.
  bool SetTraits(const IGeoItemTraits* source) override;
  bool SetExtData(const EXTEND_DEFINITION::IExtData* source) override;
  IScopePointBlock* GetScopePointBlock() const override { return m_scopePoints.get(); }
  IGeoPointsBlock* GetPointsBlock() const override { return m_points.get(); }
  IGeoItemTraits* GetTraits() const override { return m_traits.get(); }
  IGeoItemCollection* GetItemCollection() const override { return m_items.get(); }
  EXTEND_DEFINITION::IExtData* GetExtData() const override { return m_extData.get(); }
  // Gives every text item (type 7) the text; false for an empty block.
  bool SetTextItemsText(CString text, DWORD value) override;
  bool CopyParamMap(const GeoParamMap* source) override;
  virtual ~TGeoBlock();

 private:
  typedef double (IGeoPoint::*Coordinate)() const;
  typedef void (IGeoPoint::*SetCoordinate)(double);
  double GetScopeExtent(Coordinate get) const;
  bool SetScopeExtent(double extent, Coordinate get, SetCoordinate set);

  WORD m_shortValue = 0;
  int m_intValue1 = 0;
  int m_intValue2 = 1;
  int m_intValue3 = 0;
  bool m_flag = false;
  bool m_fixed = false;
  double m_angle = 0.0;
  double m_scale = 1.0;
  std::unique_ptr<GeoParamMap> m_params;
  std::unique_ptr<TGeoItemCollection> m_items;
  std::unique_ptr<TScopePointBlock> m_scopePoints;
  std::unique_ptr<TGeoPointsBlock> m_points;
  std::unique_ptr<TGeoItemTraits> m_traits;
  std::unique_ptr<EXTEND_DEFINITION::TExtData> m_extData;
};

}  // namespace GEOTYPE_DEFINITION
