// The tests' catalog module: it stands where the catalog module's commands
// and double-click handler will stand, over the placement and the reader.
//   kxtplace  places the sample object (with centre lines and a dimension);
//   kxtcopy   copies the placed object under a picked point by a displacement;
//   kxtstore  reads the selected entities into a block and places it again;
//   kxtuser   reads the selected entities, stores them as a new object of the
//             user base through the catalog database library ("ORVDB"),
//             reads the stored object's front view back and places that;
//   a double-click on a placed object reads it, doubles its scale and puts it
//   back where it stood.
// It registers the proxy entity class as the catalog module does.
#include <dlfcn.h>

#include <memory>

#include "catalog/records.h"
#include "geospace/HostServices.h"
#include "objects/DrawObject.h"
#include "objects/EditedObject.h"
#include "objects/KvxDrawObjectProxy.h"
#include "objects/ObjectReader.h"
#include "registry/FxSettings.h"
#include "sample_object.h"

namespace {

constexpr const char* kService = "KVX_TESTOBJ";

GEOSPACE::TDrawingSpace* Space() {
  static GEOSPACE::TDrawingSpace space;
  space.SetDatabase(zcdbHostApplicationServices()->workingDatabase());
  return &space;
}

// The annotations a catalog module would ask for.
void AskForAnnotations(GEOTYPE_DEFINITION::IGeoBlock& block) {
  block.SetParam(1100, 1.0);
  block.SetParam(1110, 1.0);
  block.SetParam(1007, 5.0);
  block.SetParam(1003, 1.0);
}

void PlaceCommand() {
  auto block = kvx::belviktest::SampleObject();
  AskForAnnotations(*block);
  if (!kvx::belvik::DrawObject(zdsw_zcadMainWnd(), Space(), block.get(), nullptr))
    zcutPrintf("\nОбъект не установлен.");
}

// The block reference under a point, or the null id.
ZcDbObjectId ReferenceAt(const zds_point at) {
  ZcDbObjectId found;
  zds_name set, name;
  if (zcedSSGet(nullptr, at, nullptr, nullptr, set) != RTNORM) return found;
  ZcDbObjectId id;
  if (zcedSSName(set, 0, name) == RTNORM && zcdbGetObjectId(id, name) == Zcad::eOk) {
    ZcDbEntity* entity = nullptr;
    if (zcdbOpenZcDbEntity(entity, id, ZcDb::kForRead) == Zcad::eOk) {
      if (ZcDbBlockReference::cast(entity) != nullptr) found = id;
      entity->close();
    }
  }
  zcedSSFree(set);
  return found;
}

void CopyCommand() {
  zds_point at, shift;
  if (zcedGetPoint(nullptr, "\nВыберите объект: ", at) != RTNORM) return;
  ZcDbObjectId id = ReferenceAt(at);
  if (id.isNull()) {
    zcutPrintf("\nНет объекта.");
    return;
  }
  if (zcedGetPoint(nullptr, "\nСмещение: ", shift) != RTNORM) return;
  ZcDbBlockReference* reference = nullptr;
  if (zcdbOpenObject(reference, id, ZcDb::kForRead) != Zcad::eOk) return;
  auto* copy = ZcDbBlockReference::cast(reference->clone());
  reference->close();
  if (copy == nullptr) return;
  copy->setPosition(copy->position() + ZcGeVector3d(shift[0], shift[1], shift[2]));
  ZcDbBlockTableRecord* modelSpace = nullptr;
  ZcDbDatabase* database = zcdbHostApplicationServices()->workingDatabase();
  if (zcdbOpenObject(modelSpace, database->modelSpaceId(), ZcDb::kForWrite) != Zcad::eOk ||
      modelSpace->appendZcDbEntity(copy) != Zcad::eOk) {
    if (modelSpace != nullptr) modelSpace->close();
    delete copy;
    return;
  }
  copy->close();
  modelSpace->close();
}

void StoreCommand() {
  GEOTYPE_DEFINITION::TGeoBlock block;
  FxObjectReader reader;
  if (!reader.ReadSelection(&block)) {
    zcutPrintf("\nОбъекты не считаны...");
    return;
  }
  block.SetType(7);
  if (!kvx::belvik::DrawObject(zdsw_zcadMainWnd(), Space(), &block, nullptr))
    zcutPrintf("\nОбъект не установлен.");
}

// The catalog database library's exports of the storing road, called as the
// import dialogs and the explorer call them: the library by "ORVDB", one
// load for the command.
class Orvana {
 public:
  Orvana() {
    const CString path = FxSettings().GetString(FxSettings::kModuleKey, "ORVDB", "", false);
    m_library = path.IsEmpty() ? nullptr : dlopen(path.GetString(), RTLD_NOW | RTLD_LOCAL);
  }
  ~Orvana() {
    if (m_library != nullptr) dlclose(m_library);
  }
  Orvana(const Orvana&) = delete;
  Orvana& operator=(const Orvana&) = delete;
  template <typename F>
  F Get(const char* name) const {
    return m_library != nullptr ? reinterpret_cast<F>(dlsym(m_library, name)) : nullptr;
  }

 private:
  void* m_library = nullptr;
};

void UserStoreCommand() {
  using GEOTYPE_DEFINITION::TGeoBlock;
  TGeoBlock block;
  FxObjectReader reader;
  if (!reader.ReadSelection(&block)) {
    zcutPrintf("\nОбъекты не считаны...");
    return;
  }
  Orvana orvana;
  auto insert = orvana.Get<int (*)(CString, int, TGeoBlock*)>("InsertGeoBlock");
  auto views = orvana.Get<TFxIndexMap* (*)(CString, int, int)>("FillIndexesGeoViews");
  auto freeViews = orvana.Get<void (*)(TFxIndexMap*)>("FreeGeometryIndexes");
  auto read = orvana.Get<TGeoBlock* (*)(CString, int, int, int)>("GetGeometryBlock");
  auto freeBlock = orvana.Get<void (*)(TGeoBlock*)>("FreeGeoBlock");
  if (!insert || !views || !freeViews || !read || !freeBlock) {
    zcutPrintf("\nНет библиотеки базы данных.");
    return;
  }
  // A new object of the user base's group 1, its front view.
  block.SetType(0);
  block.SetSubtype(0);
  block.SetIntValue3(1);
  block.GetExtData()->SetCaption("Сохраненный объект");
  const int object = insert("USDB", 1, &block);
  if (object == 0) {
    zcutPrintf("\nОбъект не сохранен.");
    return;
  }
  const int subtype = static_cast<int>(block.GetSubtype());
  DWORD view = 0;
  if (TFxIndexMap* map = views("USDB", object, subtype)) {
    map->Lookup(1, view);
    freeViews(map);
  }
  TGeoBlock stored;
  if (TGeoBlock* copy = read("USDB", static_cast<int>(view), subtype, object)) {
    stored.CopyFrom(copy);
    freeBlock(copy);
  }
  zcutPrintf("\nОбъект %d сохранен в базе пользователя.", object);
  // A user-base object travels as its id + 0xFFFFFF, as the catalog module
  // hands it to the module that places it; the view kind is the reader's to
  // say, as the explorer's view adapter does.
  stored.SetType(static_cast<DWORD>(object) + 0xFFFFFF);
  stored.SetIntValue3(1);
  if (!kvx::belvik::DrawObject(zdsw_zcadMainWnd(), Space(), &stored, nullptr))
    zcutPrintf("\nОбъект не установлен.");
}

class EditOnDoubleClick : public ZcDbDoubleClickEdit {
 public:
  void startEdit(ZcDbEntity* entity, ZcGePoint3d) override {
    ZcDbObjectId id = entity->objectId();
    bool reference = ZcDbBlockReference::cast(entity) != nullptr;
    entity->close();
    if (!reference) return;
    ZcApDocument* document = curDoc();
    zcDocManager->lockDocument(document);
    GEOTYPE_DEFINITION::TGeoBlock block;
    block.SetFixed(true);
    FxObjectReader reader;
    if (reader.ReadPlacedObject(id, &block)) {
      block.SetScale(block.GetScale() * 2.0);
      AskForAnnotations(block);
      if (!kvx::belvik::ApplyToEditedObject(Space(), id, &block)) zcutPrintf("\nОбъект не изменён.");
    }
    zcDocManager->unlockDocument(document);
    zctrTransactionManager->flushGraphics();
    zcedUpdateDisplay();
  }
  bool finishEdit() override { return true; }
};

EditOnDoubleClick* g_edit = nullptr;

void Init(void* appId) {
  zcrxRegisterService(kService);
  zcedRegCmds->addCommand(kService, "kxtplace", "KXTPLACE", ZCRX_CMD_MODAL, PlaceCommand);
  zcedRegCmds->addCommand(kService, "kxtcopy", "KXTCOPY", ZCRX_CMD_MODAL, CopyCommand);
  zcedRegCmds->addCommand(kService, "kxtstore", "KXTSTORE", ZCRX_CMD_MODAL, StoreCommand);
  zcedRegCmds->addCommand(kService, "kxtuser", "KXTUSER", ZCRX_CMD_MODAL, UserStoreCommand);
  g_edit = new EditOnDoubleClick;
  ZcDbBlockReference::desc()->addX(ZcDbDoubleClickEdit::desc(), g_edit);
  kvx::belvik::InitProxyEntityClass();
  zcrxDynamicLinker->unlockApplication(appId);
  zcrxDynamicLinker->registerAppMDIAware(appId);
}

void Unload() {
  delete zcrxServiceDictionary->remove(kService);
  zcedRegCmds->removeGroup(kService);
  ZcDbBlockReference::desc()->delX(ZcDbDoubleClickEdit::desc());
  delete g_edit;
  g_edit = nullptr;
  kvx::belvik::RemoveProxyEntityClass();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) ZcRx::AppRetCode zcrxEntryPoint(ZcRx::AppMsgCode message,
                                                                                   void* appId) {
  if (message == ZcRx::kInitAppMsg) Init(appId);
  if (message == ZcRx::kUnloadAppMsg) Unload();
  return ZcRx::kRetOK;
}
