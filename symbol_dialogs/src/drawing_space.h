// The drawing space that the symbol module hands to the dialog exports: the
// working drawing whose layers and line types the dialogs list. The slot
// order is the binary contract with the caller.
// TODO(tamsel): include the shared host adapters' header once they exist.
#pragma once

#include "framework/cstring.h"
#include "host/cmcolor.h"
#include "host/dbid.h"
#include "host/zcadstatus.h"

class ZcDbDatabase;

namespace GEOSPACE {

class IDrawingSpace {
 public:
  virtual IDrawingSpace* SetDatabase(ZcDbDatabase* database) = 0;
  virtual ZcDbDatabase* GetDatabase() = 0;
  virtual void SetValue2(int value) = 0;
  virtual ZcDbObjectId GetTextStyleId(CString name) = 0;
  virtual ZcCmColor GetDefaultColor(int value) = 0;
  virtual Zcad::ErrorStatus GetLinetypeId(const char* name, ZcDbObjectId& id) = 0;

 protected:
  ~IDrawingSpace() = default;
};

}  // namespace GEOSPACE
