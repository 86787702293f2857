// The host's own run-time classes: their descriptors, parents, DXF names and
// pseudo-constructors.
#include <new>

#include "host/host.h"
#include "internal.h"

namespace kvx {
namespace host {

namespace {
template <class T>
ZcRxObject* Make() {
  // Takes raw memory from the host heap and default-constructs a T in it, so the object sits in
  // memory that freeRawMem can release. The table below uses it as the pseudo-constructor for
  // every class it can create.
  void* memory = ZcHeapOperators::allocRawMem(sizeof(T));
  // Allocation failure is reported as nullptr before any constructor runs, so there is nothing to
  // undo.
  if (memory == nullptr) return nullptr;
  try {
    return new (memory) T();
  } catch (const std::bad_alloc&) {  // a member's own memory: no object, as for the object's
    // Placement new does not release the block itself when the constructor throws, and no
    // destructor runs for the unfinished object, so only the raw block is handed back here.
    ZcHeapOperators::freeRawMem(memory);
    return nullptr;
  }
}
}  // namespace

// Fills the given class dictionary with every built-in run-time class by passing each table row to
// AddBuiltinClass in array order. Each row's parent is named in an earlier row, so a parent is
// always passed before its children. For example, ZcDbObject's parent ZcGiDrawable comes two rows
// before it. Keeping that order when adding a row preserves this.
void RegisterBuiltinClasses(ZcRxDictionary* classes) {
  // One row per class: its name, its parent's name, a pseudo-constructor, and a DXF name. The
  // parent is nullptr only for the root ZcRxObject. The constructor is nullptr for classes this
  // table gives no way to create. The DXF name is empty where none applies. DXF names repeat: six
  // symbol-table rows share TABLE, four rows DIMENSION, two VERTEX, and ZcDbBlockReference and
  // ZcDbMInsertBlock both use INSERT.
  struct Entry {
    const char* name;
    const char* parent;
    ZcRxPseudoConstructor constructor;
    const char* dxfName;
  } const entries[] = {
      {"ZcRxObject", nullptr, nullptr, ""},
      {"ZcRxClass", "ZcRxObject", nullptr, ""},
      {"ZcRxDictionary", "ZcRxObject", &Make<ZcRxDictionary>, ""},
      {"ZcGiDrawable", "ZcRxObject", nullptr, ""},
      {"ZcDbDatabase", "ZcRxObject", nullptr, ""},
      {"ZcDbObject", "ZcGiDrawable", nullptr, ""},
      {"ZcDbEntity", "ZcDbObject", nullptr, ""},
      {"ZcDbCurve", "ZcDbEntity", nullptr, ""},
      {"ZcDbSymbolTable", "ZcDbObject", nullptr, "TABLE"},
      {"ZcDbSymbolTableRecord", "ZcDbObject", nullptr, ""},
      {"ZcDbBlockTable", "ZcDbSymbolTable", nullptr, "TABLE"},
      {"ZcDbBlockTableRecord", "ZcDbSymbolTableRecord", &Make<ZcDbBlockTableRecord>, "BLOCK_RECORD"},
      {"ZcDbLayerTable", "ZcDbSymbolTable", nullptr, "TABLE"},
      {"ZcDbLayerTableRecord", "ZcDbSymbolTableRecord", &Make<ZcDbLayerTableRecord>, "LAYER"},
      {"ZcDbLinetypeTable", "ZcDbSymbolTable", nullptr, "TABLE"},
      {"ZcDbLinetypeTableRecord", "ZcDbSymbolTableRecord", &Make<ZcDbLinetypeTableRecord>, "LTYPE"},
      {"ZcDbTextStyleTable", "ZcDbSymbolTable", nullptr, "TABLE"},
      {"ZcDbTextStyleTableRecord", "ZcDbSymbolTableRecord", &Make<ZcDbTextStyleTableRecord>, "STYLE"},
      {"ZcDbRegAppTable", "ZcDbSymbolTable", nullptr, "TABLE"},
      {"ZcDbRegAppTableRecord", "ZcDbSymbolTableRecord", &Make<ZcDbRegAppTableRecord>, "APPID"},
      {"ZcDbDictionary", "ZcDbObject", &Make<ZcDbDictionary>, "DICTIONARY"},
      {"ZcDbLine", "ZcDbCurve", &Make<ZcDbLine>, "LINE"},
      {"ZcDbCircle", "ZcDbCurve", &Make<ZcDbCircle>, "CIRCLE"},
      {"ZcDbArc", "ZcDbCurve", &Make<ZcDbArc>, "ARC"},
      {"ZcDbPolyline", "ZcDbCurve", &Make<ZcDbPolyline>, "LWPOLYLINE"},
      {"ZcDbVertex", "ZcDbEntity", nullptr, "VERTEX"},
      {"ZcDb2dVertex", "ZcDbVertex", &Make<ZcDb2dVertex>, "VERTEX"},
      {"ZcDb2dPolyline", "ZcDbCurve", &Make<ZcDb2dPolyline>, "POLYLINE"},
      {"ZcDbText", "ZcDbEntity", &Make<ZcDbText>, "TEXT"},
      {"ZcDbAttributeDefinition", "ZcDbText", &Make<ZcDbAttributeDefinition>, "ATTDEF"},
      {"ZcDbAttribute", "ZcDbText", &Make<ZcDbAttribute>, "ATTRIB"},
      {"ZcDbBlockReference", "ZcDbEntity", &Make<ZcDbBlockReference>, "INSERT"},
      {"ZcDbMText", "ZcDbEntity", &Make<ZcDbMText>, "MTEXT"},
      {"ZcDbTable", "ZcDbBlockReference", &Make<ZcDbTable>, "ACAD_TABLE"},
      {"ZcDbMInsertBlock", "ZcDbBlockReference", &Make<ZcDbMInsertBlock>, "INSERT"},
      {"ZcDbHatch", "ZcDbEntity", &Make<ZcDbHatch>, "HATCH"},
      {"ZcDbDimension", "ZcDbEntity", nullptr, "DIMENSION"},
      {"ZcDbAlignedDimension", "ZcDbDimension", &Make<ZcDbAlignedDimension>, "DIMENSION"},
      {"ZcDbRotatedDimension", "ZcDbDimension", &Make<ZcDbRotatedDimension>, "DIMENSION"},
      {"ZcDb3PointAngularDimension", "ZcDbDimension", &Make<ZcDb3PointAngularDimension>, "DIMENSION"},
      {"ZcDbProxyEntity", "ZcDbEntity", &Make<ZcDbProxyEntity>, "ACAD_PROXY_ENTITY"},
      {"ZcDbKeptEntity", "ZcDbEntity", &Make<ZcDbKeptEntity>, ""},
      {"ZcDbKeptObject", "ZcDbObject", &Make<ZcDbKeptObject>, ""},
  };
  for (const Entry& e : entries) AddBuiltinClass(classes, e.name, e.parent, e.constructor, e.dxfName);
}

}  // namespace host
}  // namespace kvx

ZcRxClass* ZcRxObject::desc() {
  // The function-local static looks the descriptor up by name only on the first call, and its
  // initialisation is thread-safe. Whatever BuiltinClass yields at that moment is returned for the
  // rest of the run.
  static ZcRxClass* const descriptor = kvx::host::BuiltinClass("ZcRxObject");
  return descriptor;
}
// One line per row of the table above, in the same order. ZcRxObject is the exception, because its
// desc() is written out by hand.
KVX_DEFINE_BUILTIN(ZcRxClass)
KVX_DEFINE_BUILTIN(ZcRxDictionary)
KVX_DEFINE_BUILTIN(ZcGiDrawable)
KVX_DEFINE_BUILTIN(ZcDbDatabase)
KVX_DEFINE_BUILTIN(ZcDbObject)
KVX_DEFINE_BUILTIN(ZcDbEntity)
KVX_DEFINE_BUILTIN(ZcDbCurve)
KVX_DEFINE_BUILTIN(ZcDbSymbolTable)
KVX_DEFINE_BUILTIN(ZcDbSymbolTableRecord)
KVX_DEFINE_BUILTIN(ZcDbBlockTable)
KVX_DEFINE_BUILTIN(ZcDbBlockTableRecord)
KVX_DEFINE_BUILTIN(ZcDbLayerTable)
KVX_DEFINE_BUILTIN(ZcDbLayerTableRecord)
KVX_DEFINE_BUILTIN(ZcDbLinetypeTable)
KVX_DEFINE_BUILTIN(ZcDbLinetypeTableRecord)
KVX_DEFINE_BUILTIN(ZcDbTextStyleTable)
KVX_DEFINE_BUILTIN(ZcDbTextStyleTableRecord)
KVX_DEFINE_BUILTIN(ZcDbRegAppTable)
KVX_DEFINE_BUILTIN(ZcDbRegAppTableRecord)
KVX_DEFINE_BUILTIN(ZcDbDictionary)
KVX_DEFINE_BUILTIN(ZcDbLine)
KVX_DEFINE_BUILTIN(ZcDbCircle)
KVX_DEFINE_BUILTIN(ZcDbArc)
KVX_DEFINE_BUILTIN(ZcDbPolyline)
KVX_DEFINE_BUILTIN(ZcDbVertex)
KVX_DEFINE_BUILTIN(ZcDb2dVertex)
KVX_DEFINE_BUILTIN(ZcDb2dPolyline)
KVX_DEFINE_BUILTIN(ZcDbText)
KVX_DEFINE_BUILTIN(ZcDbAttributeDefinition)
KVX_DEFINE_BUILTIN(ZcDbAttribute)
KVX_DEFINE_BUILTIN(ZcDbBlockReference)
KVX_DEFINE_BUILTIN(ZcDbMText)
KVX_DEFINE_BUILTIN(ZcDbTable)
KVX_DEFINE_BUILTIN(ZcDbMInsertBlock)
KVX_DEFINE_BUILTIN(ZcDbHatch)
KVX_DEFINE_BUILTIN(ZcDbDimension)
KVX_DEFINE_BUILTIN(ZcDbAlignedDimension)
KVX_DEFINE_BUILTIN(ZcDbRotatedDimension)
KVX_DEFINE_BUILTIN(ZcDb3PointAngularDimension)
KVX_DEFINE_BUILTIN(ZcDbProxyEntity)
KVX_DEFINE_BUILTIN(ZcDbKeptEntity)
KVX_DEFINE_BUILTIN(ZcDbKeptObject)
