// Entities kept as their drawing file held them: the proxy entity of custom
// entities whose class is not registered, and the entities of standard kinds
// the host does not model.
#include "host/entities/dbproxy.h"

#include <algorithm>

#include "files/dxfcodec.h"
#include "graphics/keptgraphics.h"
#include "host/entities/dbdim.h"
#include "graphics/proxygraphics.h"
#include "internal.h"

namespace {
// The graphics are filed in pieces of this size.
constexpr size_t kGraphicsPiece = 4096;

// Whether proxy graphics hold together and name no layer or linetype beyond the lists.
bool GraphicsFit(std::string& data, size_t layers, size_t linetypes) {
  if (data.empty()) return true;
  bool inLists = true;
  size_t at = 0;
  std::string why;
  bool ok = kvx::host::proxy::Check(
      data,
      [&](uint32_t command, uint32_t number) {
        inLists = inLists && number < (command == kvx::host::proxy::kLayer ? layers : linetypes);
        return number;
      },
      at, why);
  return ok && inLists;
}

using kvx::host::KeptGroups;

// Each group: its code, its use and place (one number), its text.
void WriteGroups(ZcDbDwgFiler* filer, const KeptGroups& groups) {
  filer->writeString(std::string(groups.kind()).c_str());
  filer->writeInt32(static_cast<int32_t>(groups.size()));
  for (const KeptGroups::Group& g : groups) {
    filer->writeInt16(static_cast<int16_t>(g.code));
    filer->writeUInt16(static_cast<uint16_t>(g.use << 8 | g.place));
    filer->writeString(std::string(g.value).c_str());
  }
}

// The count comes from outside: reading stops at the filer's first error.
// Taken only when the whole of them reads.
Zcad::ErrorStatus ReadGroups(ZcDbDwgFiler* filer, KeptGroups& groups) {
  ZcString kind;
  filer->readString(kind);
  int32_t count = 0;
  filer->readInt32(&count);
  KeptGroups::Builder read(kind.str());
  for (int32_t i = 0; i < count && filer->filerStatus() == Zcad::eOk; ++i) {
    int16_t code = 0;
    uint16_t usePlace = 0;
    ZcString value;
    filer->readInt16(&code);
    filer->readUInt16(&usePlace);
    filer->readString(value);
    uint8_t use = static_cast<uint8_t>(usePlace >> 8);
    if (use > KeptGroups::kRepeatBefore) return Zcad::eInvalidInput;
    read.Add(code, value.str(), static_cast<KeptGroups::Use>(use), static_cast<uint8_t>(usePlace));
  }
  if (filer->filerStatus() != Zcad::eOk) return filer->filerStatus();
  groups = read.Take();
  return Zcad::eOk;
}
}  // namespace

Zcad::ErrorStatus ZcDbProxyEntity::setGraphics(std::string data, std::vector<std::string> layers,
                                               std::vector<std::string> linetypes) {
  if (!GraphicsFit(data, layers.size(), linetypes.size())) return Zcad::eInvalidInput;
  assertWriteEnabled();
  m_graphics = std::move(data);
  m_graphicsLayers = std::move(layers);
  m_graphicsLinetypes = std::move(linetypes);
  return Zcad::eOk;
}

bool ZcDbProxyEntity::worldDraw(ZcGiWorldDraw* mode) {
  assertReadEnabled();
  if (m_graphics.empty()) return true;
  ZcDbDatabase* db = kvx::host::DatabaseOf(this);
  auto record = [&](ZcDbSymbolTable* table, const std::vector<std::string>& names, uint32_t number) {
    return number < names.size() ? kvx::host::RecordId(table, names[number].c_str()) : ZcDbObjectId();
  };
  kvx::host::proxy::Draw(
      m_graphics, mode,
      [&](uint32_t n) { return record(kvx::host::LayerTableOf(db), m_graphicsLayers, n); },
      [&](uint32_t n) { return record(kvx::host::LinetypeTableOf(db), m_graphicsLinetypes, n); });
  return true;
}

void ZcDbProxyEntity::setOriginal(const char* dxfName, const char* className, const char* appName, int proxyFlags,
                                  KeptGroups groups) {
  assertWriteEnabled();
  m_dxfName = dxfName ? dxfName : "";
  m_className = className ? className : "";
  m_appName = appName ? appName : "";
  m_proxyFlags = proxyFlags;
  m_groups = std::move(groups);
}

Zcad::ErrorStatus ZcDbProxyEntity::dwgOutFields(ZcDbDwgFiler* filer) const {
  ZcDbEntity::dwgOutFields(filer);
  filer->writeString(m_dxfName.c_str());
  filer->writeString(m_className.c_str());
  filer->writeString(m_appName.c_str());
  filer->writeInt32(m_proxyFlags);
  WriteGroups(filer, m_groups);
  filer->writeUInt32(static_cast<uint32_t>(m_graphics.size()));
  for (size_t at = 0; at < m_graphics.size(); at += kGraphicsPiece)
    filer->writeBytes(m_graphics.data() + at, std::min(kGraphicsPiece, m_graphics.size() - at));
  for (const auto* names : {&m_graphicsLayers, &m_graphicsLinetypes}) {
    filer->writeInt32(static_cast<int32_t>(names->size()));
    for (const std::string& name : *names) filer->writeString(name.c_str());
  }
  return filer->filerStatus();
}

Zcad::ErrorStatus ZcDbProxyEntity::dwgInFields(ZcDbDwgFiler* filer) {
  ZcDbEntity::dwgInFields(filer);
  ZcString dxfName, className, appName;
  int32_t flags = 0;
  filer->readString(dxfName);
  filer->readString(className);
  filer->readString(appName);
  filer->readInt32(&flags);
  KeptGroups groups;
  if (Zcad::ErrorStatus es = ReadGroups(filer, groups); es != Zcad::eOk) return es;
  uint32_t size = 0;
  filer->readUInt32(&size);
  std::string graphics;
  // Read in pieces: the size comes from outside and sizes nothing.
  for (uint32_t left = size; left > 0 && filer->filerStatus() == Zcad::eOk;) {
    char piece[kGraphicsPiece];
    uint32_t n = std::min<uint32_t>(left, kGraphicsPiece);
    filer->readBytes(piece, n);
    graphics.append(piece, n);
    left -= n;
  }
  std::vector<std::string> names[2];
  for (auto& list : names) {
    int32_t n = 0;
    filer->readInt32(&n);
    for (int32_t i = 0; i < n && filer->filerStatus() == Zcad::eOk; ++i) {
      ZcString name;
      filer->readString(name);
      list.push_back(name.str());
    }
  }
  if (filer->filerStatus() != Zcad::eOk) return filer->filerStatus();
  if (!GraphicsFit(graphics, names[0].size(), names[1].size())) return Zcad::eInvalidInput;
  m_graphics = std::move(graphics);
  m_graphicsLayers = std::move(names[0]);
  m_graphicsLinetypes = std::move(names[1]);
  m_dxfName = dxfName.str();
  m_className = className.str();
  m_appName = appName.str();
  m_proxyFlags = flags;
  m_groups = std::move(groups);
  return Zcad::eOk;
}

// ---------------------------------------------------------------- entities of kinds the host does not model

ZcDbKeptEntity::~ZcDbKeptEntity() {
  if (!isDatabaseResident())
    for (ZcDbKeptEntity* f : m_followers) delete f;
}

void ZcDbKeptEntity::forEachOwned(const std::function<void(ZcDbObject*)>& visit) const {
  for (ZcDbKeptEntity* f : m_followers) visit(f);
}

void ZcDbKeptEntity::setOriginal(KeptGroups groups) {
  assertWriteEnabled();
  m_groups = std::move(groups);
}

bool ZcDbKeptEntity::isFollowed() const {
  if (m_groups.kind() == "POLYLINE") return true;
  for (const KeptGroups::Group& g : m_groups) {
    if (g.code != 66) continue;
    int64_t value = 0;
    return kvx::host::dxf::ReadInteger(g.value, value) && value == 1;
  }
  return false;
}

Zcad::ErrorStatus ZcDbKeptEntity::appendFollower(ZcDbObjectId& id, ZcDbKeptEntity* follower) {
  return kvx::host::AppendOwned(this, m_followers, follower, id);
}

ZcDbObjectIterator* ZcDbKeptEntity::followerIterator() const {
  return new ZcDbObjectIterator(kvx::host::LiveOwned(m_followers));
}

bool ZcDbKeptEntity::worldDraw(ZcGiWorldDraw* mode) {
  assertReadEnabled();
  kvx::host::DrawKept(*this, mode);
  return true;
}

Zcad::ErrorStatus ZcDbKeptEntity::dwgOutFields(ZcDbDwgFiler* filer) const {
  ZcDbEntity::dwgOutFields(filer);
  WriteGroups(filer, m_groups);
  kvx::host::WriteOwned(filer, m_followers);
  return filer->filerStatus();
}

Zcad::ErrorStatus ZcDbKeptEntity::dwgInFields(ZcDbDwgFiler* filer) {
  ZcDbEntity::dwgInFields(filer);
  if (Zcad::ErrorStatus es = ReadGroups(filer, m_groups); es != Zcad::eOk) return es;
  return kvx::host::ReadOwned(filer, this, m_followers);
}

// ---------------------------------------------------------------- records and objects the host does not model

void ZcDbKeptObject::setOriginal(KeptGroups groups) {
  assertWriteEnabled();
  m_groups = std::move(groups);
}

// A record kept as read (a dimension style, a view, a shape file of the
// text style table, ...) that what the drawing holds names stays, as does
// the head of its table: the file would name what it does not hold. A
// dimension style is named by the dimensions, leaders and tolerances kept
// as read (group 3) and by $DIMSTYLE, a shape file by what a multileader
// names by a hard pointer. Other objects go, and what names them forgets
// them when the drawing is saved.
Zcad::ErrorStatus ZcDbKeptObject::subErase(bool erasing) {
  ZcDbDatabase* db = database();
  if (!erasing || db == nullptr) return Zcad::eOk;
  const kvx::host::DrawingKept& kept = kvx::host::DbInternals::KeptOf(db);
  if (std::find(kept.records.begin(), kept.records.end(), objectId()) == kept.records.end()) return Zcad::eOk;
  const std::string_view kind = dxfName();
  if (kind == "TABLE") return Zcad::eCannotBeErasedByCaller;
  std::string_view name;
  for (const kvx::host::KeptGroups::Group& g : m_groups)
    if (g.code == 2 && g.use != kvx::host::KeptGroups::kMarker) {
      name = g.value;
      break;
    }
  const bool style = kind == "DIMSTYLE" && !name.empty();
  auto names = [&](int code, int nameCode, std::string_view value) {
    return style && code == nameCode && kvx::host::SameName(value, name);
  };
  for (const kvx::host::KeptVariable& v : kept.header)
    if (v.name == "$DIMSTYLE" && v.groups.size() == 1 && names(v.groups[0].first, 2, v.groups[0].second))
      return Zcad::eCannotBeErasedByCaller;
  // (A dimension the host models keeps the name of its style as read.)
  bool named = kvx::host::NamedInDrawing(this, [&](const ZcDbObject* o) {
    const kvx::host::KeptGroups* groups = style ? kvx::host::DbInternals::KeptGroupsOf(o) : nullptr;
    if (groups == nullptr) return false;
    auto* e = ZcDbKeptEntity::cast(o);
    std::string_view of = e != nullptr ? std::string_view(e->dxfName()) : std::string_view();
    if (e == nullptr ? ZcDbDimension::cast(o) == nullptr
                     : of != "DIMENSION" && of != "ARC_DIMENSION" && of != "LEADER" && of != "TOLERANCE")
      return false;
    return std::any_of(groups->begin(), groups->end(),
                       [&](const kvx::host::KeptGroups::Group& g) { return names(g.code, 3, g.value); });
  });
  return named ? Zcad::eCannotBeErasedByCaller : Zcad::eOk;
}

Zcad::ErrorStatus ZcDbKeptObject::dwgOutFields(ZcDbDwgFiler* filer) const {
  ZcDbObject::dwgOutFields(filer);
  WriteGroups(filer, m_groups);
  return filer->filerStatus();
}

Zcad::ErrorStatus ZcDbKeptObject::dwgInFields(ZcDbDwgFiler* filer) {
  ZcDbObject::dwgInFields(filer);
  return ReadGroups(filer, m_groups);
}
