// The host-service adapters: what code that must not depend on the host
// directly (the symbol dialogs, the catalog dispatcher) needs of the running
// host, behind pure interfaces that cross deliverables by pointer. The order
// of each interface's operations is a binary contract between deliverables;
// the implementations add their virtual destructor after them.
#pragma once

#include "framework/cstring.h"
#include "framework/types.h"
#include "host/entities/cmcolor.h"
#include "host/database/dbid.h"
#include "host/runtime/zcadstatus.h"

class ZcDbDatabase;
class ZcDbEntity;

namespace GEOSPACE {

// Looks a linetype up in the working drawing's linetype table, erased records
// included: the status of opening the table, else of the lookup (eOk with `id`
// filled in when found).
Zcad::ErrorStatus FindLinetype(const char* name, ZcDbObjectId& id);

// What the zero-level pick knows of level marks is handed in by the module
// that defines them: whether `entity` is a level mark and, when it is, the Y
// of its base point 1 (0.0 when it has none) in `level`.
typedef bool (*LevelMarkReader)(ZcDbEntity* entity, double& level);
// The reader of this deliverable's FxQuorin; null (the start) makes no
// entity a level mark.
void SetLevelMarkReader(LevelMarkReader reader);

class IApplicationService {
 public:
  virtual HWND GetMainWindow() = 0;
  virtual bool GetFlag1(DWORD value) = 0;
  virtual bool GetFlag2(DWORD value) = 0;
  virtual ZcDbDatabase* GetWorkingDatabase() = 0;
  virtual bool GetFlag4(DWORD value) = 0;
  virtual int GetValue5(DWORD value) = 0;

 protected:
  ~IApplicationService() = default;
};

class IDrawingSpace {
 public:
  virtual IDrawingSpace* SetDatabase(ZcDbDatabase* database) = 0;
  virtual ZcDbDatabase* GetDatabase() = 0;
  virtual void SetValue2(DWORD value) = 0;
  virtual ZcDbObjectId GetTextStyleId(CString name) = 0;
  virtual ZcCmColor GetDefaultColor(DWORD value) = 0;
  // Drawing spaces made by the catalog module have no such slot: callers
  // that receive one from there never call it.
  virtual Zcad::ErrorStatus GetLinetypeId(const char* name, ZcDbObjectId& id) = 0;

 protected:
  ~IDrawingSpace() = default;
};

class IGeoLayerAdapter {
 public:
  virtual bool HasLayer(ZcDbDatabase* database, CString name) = 0;
  virtual ZcDbObjectId GetLayerId(ZcDbDatabase* database, CString name) = 0;

 protected:
  ~IGeoLayerAdapter() = default;
};

class IQuorin {
 public:
  virtual void SetZeroLevel(double level) = 0;
  virtual double GetZeroLevel() = 0;
  virtual double PickZeroLevel() = 0;

 protected:
  ~IQuorin() = default;
};

class FxApplicationService : public IApplicationService {
 public:
  HWND GetMainWindow() override;
  bool GetFlag1(DWORD) override { return false; }
  bool GetFlag2(DWORD) override { return false; }
  // The host's working database; null when there is none.
  ZcDbDatabase* GetWorkingDatabase() override;
  bool GetFlag4(DWORD) override { return true; }
  int GetValue5(DWORD) override { return 0; }
  virtual ~FxApplicationService() = default;
};

class TDrawingSpace : public IDrawingSpace {
 public:
  IDrawingSpace* SetDatabase(ZcDbDatabase* database) override {
    m_database = database;
    return this;
  }
  ZcDbDatabase* GetDatabase() override { return m_database; }
  void SetValue2(DWORD) override {}
  ZcDbObjectId GetTextStyleId(CString) override { return ZcDbObjectId(); }
  ZcCmColor GetDefaultColor(DWORD) override { return ZcCmColor(); }
  // Looks in the working database's linetype table, erased records
  // included, whatever database this space holds.
  Zcad::ErrorStatus GetLinetypeId(const char* name, ZcDbObjectId& id) override;
  virtual ~TDrawingSpace() = default;

 private:
  ZcDbDatabase* m_database = nullptr;
};

class FxGeoLayerAdapter : public IGeoLayerAdapter {
 public:
  bool HasLayer(ZcDbDatabase* database, CString name) override;
  // Adds the layer (on, thawed, unlocked) when the drawing has none of that
  // name; the null id for a null database or when the table refuses it.
  ZcDbObjectId GetLayerId(ZcDbDatabase* database, CString name) override;
  virtual ~FxGeoLayerAdapter() = default;
};

class FxQuorin : public IQuorin {
 public:
  void SetZeroLevel(double) override {}
  double GetZeroLevel() override { return 0.0; }
  // Asks the user to select the level mark that carries the zero level and
  // answers the Y of its base point 1; 0.0 when the user cancels. Level
  // marks are told by the reader handed to SetLevelMarkReader.
  double PickZeroLevel() override;
  virtual ~FxQuorin() = default;
};

}  // namespace GEOSPACE
