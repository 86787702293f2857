// Calculated points and scope points of a geometry block.
//
// The points block holds the block's computed points (catalog calculation
// nodes, symbol points); the scope-point block holds the input points that
// place and size an object, keyed by their order (input type 1 = base point).
// Both are exchanged by pointer between deliverables: the slot order of the
// four interfaces is a binary contract. Keyed sets walk in ascending key order.
#pragma once

#include "framework/collections.h"
#include "framework/types.h"

namespace GEOTYPE_DEFINITION {

class IGeoPoint {
 public:
  virtual double GetX() const = 0;
  virtual double GetY() const = 0;
  virtual double GetZ() const = 0;
  virtual WORD GetLink() const = 0;
  virtual WORD GetDirection() const = 0;
  virtual void SetX(double x) = 0;
  virtual void SetY(double y) = 0;
  virtual void SetZ(double z) = 0;
  virtual void SetLink(WORD link) = 0;
  virtual void SetDirection(WORD direction) = 0;
  virtual void SetXYZ(double x, double y, double z) = 0;
  virtual void SetId(int id) = 0;
  virtual int GetId() const = 0;
  virtual void SetInputType(int type) = 0;
  virtual int GetInputType() const = 0;
  virtual bool CopyFrom(const IGeoPoint* source) = 0;
  virtual bool CopyTo(IGeoPoint* destination) const = 0;
  virtual void SetArr(WORD arr) = 0;
  virtual WORD GetArr() const = 0;
  virtual int GetAlt() const = 0;
  virtual void SetAlt(int alt) = 0;
  virtual int GetSubsTo() const = 0;
  virtual void SetSubsTo(int subsTo) = 0;

 protected:
  ~IGeoPoint() = default;
};

// A computed point. The scope-point fields are not held: setters ignore their
// argument and getters answer 0.
class TGeoPoint : public IGeoPoint {
 public:
  TGeoPoint() = default;
  TGeoPoint(double x, double y, double z, WORD link, WORD direction)
      : m_x(x), m_y(y), m_z(z), m_link(link), m_direction(direction) {}

  double GetX() const override { return m_x; }
  double GetY() const override { return m_y; }
  double GetZ() const override { return m_z; }
  WORD GetLink() const override { return m_link; }
  WORD GetDirection() const override { return m_direction; }
  void SetX(double x) override { m_x = x; }
  void SetY(double y) override { m_y = y; }
  void SetZ(double z) override { m_z = z; }
  void SetLink(WORD link) override { m_link = link; }
  void SetDirection(WORD direction) override { m_direction = direction; }
  void SetXYZ(double x, double y, double z) override { m_x = x; m_y = y; m_z = z; }
  void SetId(int id) override { m_id = id; }
  int GetId() const override { return m_id; }
  void SetInputType(int) override {}
  int GetInputType() const override { return 0; }
  // Takes x, y, z, link, direction and id; the source must not be null.
  bool CopyFrom(const IGeoPoint* source) override;
  // The destination's CopyFrom with this point; the destination must not be null.
  bool CopyTo(IGeoPoint* destination) const override;
  void SetArr(WORD) override {}
  WORD GetArr() const override { return 0; }
  int GetAlt() const override { return 0; }
  void SetAlt(int) override {}
  int GetSubsTo() const override { return 0; }
  void SetSubsTo(int) override {}
  virtual ~TGeoPoint() = default;

 private:
  double m_x = 0.0;
  double m_y = 0.0;
  double m_z = 0.0;
  WORD m_link = 0;
  WORD m_direction = 0;
  int m_id = 0;
};

class TScopePoint : public TGeoPoint {
 public:
  TScopePoint() = default;

  void SetInputType(int type) override { m_inputType = type; }
  int GetInputType() const override { return m_inputType; }
  // Takes every value of the source, the four scope fields included (0 from a
  // plain point); false for a null source.
  bool CopyFrom(const IGeoPoint* source) override;
  // Gives the destination input type, x, y, z, link and id; false for null.
  bool CopyTo(IGeoPoint* destination) const override;
  void SetArr(WORD arr) override { m_arr = arr; }
  WORD GetArr() const override { return m_arr; }
  int GetAlt() const override { return m_alt; }
  void SetAlt(int alt) override { m_alt = alt; }
  int GetSubsTo() const override { return m_subsTo; }
  void SetSubsTo(int subsTo) override { m_subsTo = subsTo; }
  ~TScopePoint() override = default;

 private:
  int m_inputType = 0;
  WORD m_arr = 0;
  int m_alt = 0;
  int m_subsTo = 0;
};

class IGeoPointsBlock {
 public:
  virtual int GetCount() const = 0;
  // Stores a new point under the first free key from count + 1 on; 0 on failure.
  virtual DWORD AddPoint(WORD link, WORD direction, double x, double y, double z) = 0;
  virtual bool SetPointCopy(DWORD key, const IGeoPoint* source) = 0;
  virtual bool SetPoint(DWORD key, WORD link, WORD direction, double x, double y, double z) = 0;
  virtual bool GetPointCopy(DWORD key, IGeoPoint* destination) const = 0;
  virtual IGeoPoint* GetPoint(DWORD key) const = 0;
  virtual bool RemoveAll() = 0;
  virtual POSITION GetStartPosition() const = 0;
  virtual POSITION GetEndPosition() const = 0;
  virtual void GetNextAssoc(POSITION& position, DWORD& key, IGeoPoint*& point) const = 0;
  virtual bool CopyFrom(const IGeoPointsBlock* source) = 0;
  virtual IGeoPointsBlock* GetSelf() = 0;
  virtual bool MovePoint(DWORD key, double x, double y, double z) = 0;

 protected:
  ~IGeoPointsBlock() = default;
};

typedef CMap<DWORD, DWORD, TGeoPoint*, TGeoPoint*> GeoPointMap;
typedef CMap<DWORD, DWORD, TScopePoint*, TScopePoint*> ScopePointMap;

class TGeoPointsBlock : public IGeoPointsBlock {
 public:
  TGeoPointsBlock() = default;
  TGeoPointsBlock(const TGeoPointsBlock&) = delete;
  TGeoPointsBlock& operator=(const TGeoPointsBlock&) = delete;

  int GetCount() const override { return m_points.GetCount(); }
  DWORD AddPoint(WORD link, WORD direction, double x, double y, double z) override;
  // The new point takes the source's x, y, z and link; direction and id are 0.
  bool SetPointCopy(DWORD key, const IGeoPoint* source) override;
  bool SetPoint(DWORD key, WORD link, WORD direction, double x, double y, double z) override;
  // Gives the destination x, y, z and link of the point under the key; false
  // when there is no such point or the destination is null.
  bool GetPointCopy(DWORD key, IGeoPoint* destination) const override;
  IGeoPoint* GetPoint(DWORD key) const override;
  bool RemoveAll() override;
  POSITION GetStartPosition() const override { return m_points.GetStartPosition(); }
  POSITION GetEndPosition() const override { return nullptr; }
  // On a null position the outputs stay as they were.
  void GetNextAssoc(POSITION& position, DWORD& key, IGeoPoint*& point) const override;
  // False, and nothing changes, for an empty source; otherwise this block
  // becomes a copy of x, y, z and link of every source point (direction and id 0).
  bool CopyFrom(const IGeoPointsBlock* source) override;
  IGeoPointsBlock* GetSelf() override { return this; }
  bool MovePoint(DWORD key, double x, double y, double z) override;
  virtual ~TGeoPointsBlock();

 private:
  GeoPointMap m_points;
};

class IScopePointBlock {
 public:
  virtual void AddScopePoint(int id, DWORD key, int inputType, double x, double y, double z,
                             WORD link, WORD arr, int alt, int subsTo) = 0;
  virtual DWORD GetMinKey() const = 0;
  virtual DWORD GetMaxKey() const = 0;
  virtual POSITION GetStartPosition() const = 0;
  virtual POSITION GetEndPosition() const = 0;
  virtual void GetNextAssoc(POSITION& position, DWORD& key, IGeoPoint*& point) const = 0;
  virtual int GetScopePointId(DWORD key) const = 0;
  virtual bool GetScopePointCopy(DWORD key, IGeoPoint* destination) const = 0;
  virtual IGeoPoint* GetScopePoint(DWORD key) const = 0;
  virtual bool MoveScopePoint(DWORD key, double x, double y, double z) = 0;
  virtual double GetHeight() const = 0;
  virtual double GetWidth() const = 0;
  virtual double GetThickness() const = 0;
  virtual bool SetInputType(DWORD key, int type) = 0;
  virtual int GetInputType(DWORD key) const = 0;
  virtual int GetCount() const = 0;
  virtual bool IsEmpty() const = 0;
  virtual void RemoveAll() = 0;
  virtual bool CopyFrom(const IScopePointBlock* source) = 0;

 protected:
  ~IScopePointBlock() = default;
};

// Where scope point `link` stands from the base point (key 1, the origin):
// its own coordinates plus those of the points it is linked to, added to `x`
// and `y` in the order of the links. The base point, a missing point,
// `self` (a point whose place is being found from its link) and a point met
// before (a cycle) end the walk.
void AddScopeLinks(const IScopePointBlock* points, DWORD link, double& x, double& y, DWORD self = 0);

// Has no destructor slot: the owning block destroys it as the concrete class.
class TScopePointBlock final : public IScopePointBlock {
 public:
  TScopePointBlock() = default;
  TScopePointBlock(const TScopePointBlock&) = delete;
  TScopePointBlock& operator=(const TScopePointBlock&) = delete;
  ~TScopePointBlock();

  void AddScopePoint(int id, DWORD key, int inputType, double x, double y, double z, WORD link,
                     WORD arr, int alt, int subsTo) override;
  DWORD GetMinKey() const override;
  DWORD GetMaxKey() const override;
  POSITION GetStartPosition() const override { return m_points.GetStartPosition(); }
  POSITION GetEndPosition() const override { return nullptr; }
  void GetNextAssoc(POSITION& position, DWORD& key, IGeoPoint*& point) const override;
  int GetScopePointId(DWORD key) const override;
  bool GetScopePointCopy(DWORD key, IGeoPoint* destination) const override;
  IGeoPoint* GetScopePoint(DWORD key) const override;
  bool MoveScopePoint(DWORD key, double x, double y, double z) override;
  // Height of the smallest band along y that holds every point and the line y = 0.
  double GetHeight() const override;
  double GetWidth() const override;
  double GetThickness() const override;
  bool SetInputType(DWORD key, int type) override;
  int GetInputType(DWORD key) const override;
  int GetCount() const override { return m_points.GetCount(); }
  bool IsEmpty() const override { return m_points.IsEmpty(); }
  void RemoveAll() override;
  // Empties this block first; false for a null or empty source.
  bool CopyFrom(const IScopePointBlock* source) override;

 private:
  TScopePoint* Find(DWORD key) const;
  double Span(double (IGeoPoint::*coordinate)() const) const;

  ScopePointMap m_points;
};

}  // namespace GEOTYPE_DEFINITION
