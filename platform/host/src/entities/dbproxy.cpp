// The proxy entity of custom entities whose class is not registered.
#include "host/entities/dbproxy.h"

void ZcDbProxyEntity::setOriginal(const char* dxfName, const char* className, const char* appName, int proxyFlags,
                                  std::vector<Group> groups) {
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
  filer->writeInt32(static_cast<int32_t>(m_groups.size()));
  for (const Group& g : m_groups) {
    filer->writeInt16(static_cast<int16_t>(g.code));
    filer->writeString(g.value.c_str());
  }
  return filer->filerStatus();
}

Zcad::ErrorStatus ZcDbProxyEntity::dwgInFields(ZcDbDwgFiler* filer) {
  ZcDbEntity::dwgInFields(filer);
  ZcString dxfName, className, appName;
  int32_t flags = 0, count = 0;
  filer->readString(dxfName);
  filer->readString(className);
  filer->readString(appName);
  filer->readInt32(&flags);
  filer->readInt32(&count);
  // The count comes from outside: reading stops at the filer's first error.
  std::vector<Group> groups;
  for (int32_t i = 0; i < count && filer->filerStatus() == Zcad::eOk; ++i) {
    int16_t code = 0;
    ZcString value;
    filer->readInt16(&code);
    filer->readString(value);
    groups.push_back(Group{code, value.str()});
  }
  if (filer->filerStatus() != Zcad::eOk) return filer->filerStatus();
  m_dxfName = dxfName.str();
  m_className = className.str();
  m_appName = appName.str();
  m_proxyFlags = flags;
  m_groups = std::move(groups);
  return Zcad::eOk;
}
