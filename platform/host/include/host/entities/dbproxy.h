// Entities a drawing file holds that the host keeps as the file held them:
// a custom entity whose class is not registered when its drawing opens
// (ZcDbProxyEntity), and an entity of a standard kind the host does not
// model (ZcDbKeptEntity); and an object the host does not model
// (ZcDbKeptObject). Each keeps its DXF groups and is written back as it was
// read.
#pragma once

#include <string>
#include <vector>

#include "host/database/dbmain.h"
#include "host/database/keptgroups.h"
#include "host/entities/dbents.h"

// The stand-in for a custom entity whose class is not registered: it keeps
// the entity's class and its DXF groups, and draws the graphics the file
// stored with it (proxy graphics).
class KVX_PLATFORM_API ZcDbProxyEntity : public ZcDbEntity {
  ZCRX_DECLARE_MEMBERS(ZcDbProxyEntity);
  ZcDbProxyEntity() = default;

  const char* originalDxfName() const { return m_dxfName.c_str(); }
  const char* originalClassName() const { return m_className.c_str(); }
  const char* applicationDescription() const { return m_appName.c_str(); }
  int proxyFlags() const { return m_proxyFlags; }
  // The entity's groups after its common entity data (texts as UTF-8,
  // numbers as written).
  const kvx::host::KeptGroups& groups() const { return m_groups; }
  void setOriginal(const char* dxfName, const char* className, const char* appName, int proxyFlags,
                   kvx::host::KeptGroups groups);
  // The entity's graphics as the file stored them (proxy graphics, checked),
  // their layer and linetype numbers standing for the names given here.
  const std::string& graphics() const { return m_graphics; }
  const std::vector<std::string>& graphicsLayers() const { return m_graphicsLayers; }
  const std::vector<std::string>& graphicsLinetypes() const { return m_graphicsLinetypes; }
  // Refused (eInvalidInput) when the data does not hold together or names a
  // layer or linetype beyond the lists.
  Zcad::ErrorStatus setGraphics(std::string data, std::vector<std::string> layers, std::vector<std::string> linetypes);

  bool worldDraw(ZcGiWorldDraw* mode) override;
  Zcad::ErrorStatus dwgInFields(ZcDbDwgFiler* filer) override;
  Zcad::ErrorStatus dwgOutFields(ZcDbDwgFiler* filer) const override;

 private:
  std::string m_dxfName, m_className, m_appName;
  int m_proxyFlags = 0;
  kvx::host::KeptGroups m_groups;
  std::string m_graphics;
  std::vector<std::string> m_graphicsLayers, m_graphicsLinetypes;
};

// An entity of a standard kind the host does not model (a point, an
// ellipse, a spline, a solid, a 3D face, a 3D polyline or mesh, a leader, a
// diameter dimension, ...): its kind (the DXF name) and its groups after the
// common entity data, texts as UTF-8 and numbers as written, and the
// entities that follow it in the file up to their SEQEND (a polyline's
// vertices), each kept alike and owned by it. It draws the plain geometry
// its groups describe (kvx::host::DrawKept) and is written back as it was
// read.
class KVX_PLATFORM_API ZcDbKeptEntity : public ZcDbEntity {
  ZCRX_DECLARE_MEMBERS(ZcDbKeptEntity);
  ZcDbKeptEntity() = default;
  ~ZcDbKeptEntity() override;
  ZcDbKeptEntity(const ZcDbKeptEntity&) = delete;
  ZcDbKeptEntity& operator=(const ZcDbKeptEntity&) = delete;

  const char* dxfName() const { return m_groups.kind().empty() ? "" : m_groups.kind().data(); }
  // Its kind and its groups.
  const kvx::host::KeptGroups& groups() const { return m_groups; }
  void setOriginal(kvx::host::KeptGroups groups);
  // Whether entities follow it in a file, ended by a SEQEND: a polyline's
  // vertices, or what its group 66 announces.
  bool isFollowed() const;
  // Takes over an entity that belongs to no database (needs write access).
  Zcad::ErrorStatus appendFollower(ZcDbObjectId& id, ZcDbKeptEntity* follower);
  Zcad::ErrorStatus appendFollower(ZcDbKeptEntity* follower) { ZcDbObjectId id; return appendFollower(id, follower); }
  // The caller deletes the iterator.
  ZcDbObjectIterator* followerIterator() const;

  bool worldDraw(ZcGiWorldDraw* mode) override;
  Zcad::ErrorStatus dwgInFields(ZcDbDwgFiler* filer) override;
  Zcad::ErrorStatus dwgOutFields(ZcDbDwgFiler* filer) const override;

 protected:
  void forEachOwned(const std::function<void(ZcDbObject*)>& visit) const override;

 private:
  kvx::host::KeptGroups m_groups;
  std::vector<ZcDbKeptEntity*> m_followers;
};

// A record or object of a drawing file the host does not model (a VPORT,
// VIEW, UCS or DIMSTYLE table record or the head of such a table; an object
// of OBJECTS other than the dictionaries the host keeps): its kind (the DXF
// name) and its groups after its handle, texts as UTF-8 and numbers as
// written, handles naming the objects of the drawing. It is written back as
// it was read, with its handle.
class KVX_PLATFORM_API ZcDbKeptObject : public ZcDbObject {
  ZCRX_DECLARE_MEMBERS(ZcDbKeptObject);
  ZcDbKeptObject() = default;

  const char* dxfName() const { return m_groups.kind().empty() ? "" : m_groups.kind().data(); }
  // Its kind and its groups.
  const kvx::host::KeptGroups& groups() const { return m_groups; }
  void setOriginal(kvx::host::KeptGroups groups);

  Zcad::ErrorStatus dwgInFields(ZcDbDwgFiler* filer) override;
  Zcad::ErrorStatus dwgOutFields(ZcDbDwgFiler* filer) const override;

 protected:
  Zcad::ErrorStatus subErase(bool erasing) override;

 private:
  kvx::host::KeptGroups m_groups;
};
