// Symbol tables (blocks, layers, linetypes, text styles, registered
// applications), their records and iterators, and dictionaries.
#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/database/dbmain.h"

class ZcDbSymbolTableRecord;
class ZcDbSymbolTableIterator;
class ZcDbBlockTableRecordIterator;

// A table of named records. Names compare without regard to letter case.
class KVX_PLATFORM_API ZcDbSymbolTable : public ZcDbObject {
  ZCRX_DECLARE_MEMBERS(ZcDbSymbolTable);
  ~ZcDbSymbolTable() override;

  Zcad::ErrorStatus getAt(const char* name, ZcDbObjectId& id, bool getErasedRecord = false) const;
  Zcad::ErrorStatus getAt(const char* name, ZcDbSymbolTableRecord*& record, ZcDb::OpenMode mode,
                          bool openErasedRecord = false) const;
  bool has(const char* name) const;
  bool has(ZcDbObjectId id) const;
  // Adds a record (needs write access); the record is then open for write.
  // A name in use (eDuplicateRecordName), a bad name (eInvalidSymbolTableName)
  // or a record of another kind (eWrongObjectType) is refused.
  Zcad::ErrorStatus add(ZcDbObjectId& id, ZcDbSymbolTableRecord* record);
  Zcad::ErrorStatus add(ZcDbSymbolTableRecord* record) { ZcDbObjectId id; return add(id, record); }
  Zcad::ErrorStatus newIterator(ZcDbSymbolTableIterator*& iterator, bool atBeginning = true,
                                bool skipDeleted = true) const;
  // Records in the order they were added (erased ones included).
  const std::vector<ZcDbSymbolTableRecord*>& records() const { return m_records; }

 protected:
  virtual const ZcRxClass* recordClass() const = 0;
  void forEachOwned(const std::function<void(ZcDbObject*)>& visit) const override;
  Zcad::ErrorStatus subErase(bool erasing) override;

 private:
  friend class ZcDbSymbolTableRecord;
  friend struct kvx::host::DbInternals;
  ZcDbSymbolTableRecord* Find(const char* name, bool includeErased) const;
  // `add`; `typed`: the name is held to the rule of typed names, else to
  // what a drawing file holds (not empty).
  Zcad::ErrorStatus Add(ZcDbObjectId& id, ZcDbSymbolTableRecord* record, bool typed);
  void Append(ZcDbSymbolTableRecord* record);
  // A record changes its name: it is found under the new one from now on.
  void Rename(ZcDbSymbolTableRecord* record, const char* oldName);
  std::vector<ZcDbSymbolTableRecord*> m_records;
  // The records by folded name, each with its place in m_records: lookups by
  // name do not walk the table (drawings hold tens of thousands of layers).
  std::unordered_multimap<std::string, std::pair<ZcDbSymbolTableRecord*, size_t>> m_byName;
};

class KVX_PLATFORM_API ZcDbSymbolTableRecord : public ZcDbObject {
  ZCRX_DECLARE_MEMBERS(ZcDbSymbolTableRecord);
  Zcad::ErrorStatus getName(ZcString& name) const;
  Zcad::ErrorStatus getName(const char*& name) const;
  const char* name() const { return m_name.GetString(); }
  // Needs write access; a name taken by another record of the table is
  // refused, as is one against the rule of typed names
  // (zcdbIsValidSymbolName: eInvalidSymbolTableName). A record keeps the
  // name its drawing file gave it, whatever that holds.
  Zcad::ErrorStatus setName(const char* name);

  Zcad::ErrorStatus dwgInFields(ZcDbDwgFiler* filer) override;
  Zcad::ErrorStatus dwgOutFields(ZcDbDwgFiler* filer) const override;

 protected:
  ZcDbSymbolTableRecord() = default;
  Zcad::ErrorStatus subErase(bool erasing) override;

 private:
  friend struct kvx::host::DbInternals;
  // Takes a new name and tells the table that holds the record.
  void Rename(const char* name);
  ZcString m_name;
};

// Walks a table's records in order, skipping erased ones unless asked not to.
class KVX_PLATFORM_API ZcDbSymbolTableIterator {
 public:
  void start(bool atBeginning = true, bool skipDeleted = true);
  bool done() const;
  void step(bool forward = true, bool skipDeleted = true);
  Zcad::ErrorStatus getRecordId(ZcDbObjectId& id) const;
  Zcad::ErrorStatus getRecord(ZcDbSymbolTableRecord*& record, ZcDb::OpenMode mode,
                              bool openErasedRecord = false) const;

 private:
  friend class ZcDbSymbolTable;
  explicit ZcDbSymbolTableIterator(const ZcDbSymbolTable* table) : m_table(table) {}
  void Skip(bool forward, bool skipDeleted);
  const ZcDbSymbolTable* m_table;
  int m_index = 0;
};

// Block definitions and the model and paper spaces.
class KVX_PLATFORM_API ZcDbBlockTableRecord : public ZcDbSymbolTableRecord {
  ZCRX_DECLARE_MEMBERS(ZcDbBlockTableRecord);
  ZcDbBlockTableRecord() = default;
  ~ZcDbBlockTableRecord() override;
  ZcDbBlockTableRecord(const ZcDbBlockTableRecord&) = delete;
  ZcDbBlockTableRecord& operator=(const ZcDbBlockTableRecord&) = delete;

  // Appends an entity that belongs to no database (needs write access). In a
  // database the entity then is open for write; in a record that is not yet
  // in a database it joins the database with the record.
  Zcad::ErrorStatus appendZcDbEntity(ZcDbObjectId& id, ZcDbEntity* entity);
  Zcad::ErrorStatus appendZcDbEntity(ZcDbEntity* entity) { ZcDbObjectId id; return appendZcDbEntity(id, entity); }
  Zcad::ErrorStatus newIterator(ZcDbBlockTableRecordIterator*& iterator, bool atBeginning = true,
                                bool skipDeleted = true) const;
  const ZcGePoint3d& origin() const { return m_origin; }
  Zcad::ErrorStatus setOrigin(const ZcGePoint3d& origin);
  bool isLayout() const;
  bool hasAttributeDefinitions() const;
  // Entities in the order they were appended (erased ones included).
  const std::vector<ZcDbEntity*>& entities() const { return m_entities; }

  Zcad::ErrorStatus dwgInFields(ZcDbDwgFiler* filer) override;
  Zcad::ErrorStatus dwgOutFields(ZcDbDwgFiler* filer) const override;

 protected:
  Zcad::ErrorStatus subErase(bool erasing) override;
  void forEachOwned(const std::function<void(ZcDbObject*)>& visit) const override;

 private:
  friend class ZcDbBlockTableRecordIterator;
  ZcGePoint3d m_origin;
  std::vector<ZcDbEntity*> m_entities;
};

class KVX_PLATFORM_API ZcDbBlockTableRecordIterator {
 public:
  void start(bool atBeginning = true, bool skipDeleted = true);
  bool done() const;
  void step(bool forward = true, bool skipDeleted = true);
  Zcad::ErrorStatus getEntityId(ZcDbObjectId& id) const;
  Zcad::ErrorStatus getEntity(ZcDbEntity*& entity, ZcDb::OpenMode mode, bool openErasedEntity = false) const;

 private:
  friend class ZcDbBlockTableRecord;
  explicit ZcDbBlockTableRecordIterator(const ZcDbBlockTableRecord* record) : m_record(record) {}
  void Skip(bool forward, bool skipDeleted);
  const ZcDbBlockTableRecord* m_record;
  int m_index = 0;
};

class KVX_PLATFORM_API ZcDbBlockTable : public ZcDbSymbolTable {
  ZCRX_DECLARE_MEMBERS(ZcDbBlockTable);
  Zcad::ErrorStatus getAt(const char* name, ZcDbObjectId& id, bool getErased = false) const {
    return ZcDbSymbolTable::getAt(name, id, getErased);
  }
  Zcad::ErrorStatus getAt(const char* name, ZcDbBlockTableRecord*& record, ZcDb::OpenMode mode,
                          bool openErased = false) const;

 protected:
  const ZcRxClass* recordClass() const override;
};

class KVX_PLATFORM_API ZcDbLayerTableRecord : public ZcDbSymbolTableRecord {
  ZCRX_DECLARE_MEMBERS(ZcDbLayerTableRecord);
  ZcDbLayerTableRecord();
  bool isFrozen() const { return m_frozen; }
  void setIsFrozen(bool frozen);
  bool isOff() const { return m_off; }
  void setIsOff(bool off);
  bool isLocked() const { return m_locked; }
  void setIsLocked(bool locked);
  bool VPDFLT() const { return m_frozenInNewViewports; }
  void setVPDFLT(bool frozen);
  bool isHidden() const { return m_frozen || m_off; }
  ZcCmColor color() const { return m_color; }
  void setColor(const ZcCmColor& color);
  ZcDbObjectId linetypeObjectId() const { return m_linetype; }
  Zcad::ErrorStatus setLinetypeObjectId(ZcDbObjectId id);
  ZcDb::LineWeight lineWeight() const { return m_lineWeight; }
  Zcad::ErrorStatus setLineWeight(ZcDb::LineWeight weight);
  bool isPlottable() const { return m_plottable; }
  void setIsPlottable(bool plottable);

  Zcad::ErrorStatus dwgInFields(ZcDbDwgFiler* filer) override;
  Zcad::ErrorStatus dwgOutFields(ZcDbDwgFiler* filer) const override;

 protected:
  Zcad::ErrorStatus subErase(bool erasing) override;

 private:
  bool m_frozen = false, m_off = false, m_locked = false, m_frozenInNewViewports = false, m_plottable = true;
  ZcCmColor m_color;
  ZcDbObjectId m_linetype;
  ZcDb::LineWeight m_lineWeight = ZcDb::kLnWtByLwDefault;
};

class KVX_PLATFORM_API ZcDbLayerTable : public ZcDbSymbolTable {
  ZCRX_DECLARE_MEMBERS(ZcDbLayerTable);
  Zcad::ErrorStatus getAt(const char* name, ZcDbObjectId& id, bool getErased = false) const {
    return ZcDbSymbolTable::getAt(name, id, getErased);
  }
  Zcad::ErrorStatus getAt(const char* name, ZcDbLayerTableRecord*& record, ZcDb::OpenMode mode,
                          bool openErased = false) const;

 protected:
  const ZcRxClass* recordClass() const override;
};

// A linetype: its description and its dash pattern (positive dashes drawn,
// negative gaps, zero dots), repeated along a line.
class KVX_PLATFORM_API ZcDbLinetypeTableRecord : public ZcDbSymbolTableRecord {
  ZCRX_DECLARE_MEMBERS(ZcDbLinetypeTableRecord);
  const char* comments() const { return m_comments.GetString(); }
  Zcad::ErrorStatus setComments(const char* text);
  int numDashes() const { return static_cast<int>(m_dashes.size()); }
  void setNumDashes(int count);
  double dashLengthAt(int index) const;
  Zcad::ErrorStatus setDashLengthAt(int index, double length);
  // The sum of the dashes' absolute lengths.
  double patternLength() const;
  Zcad::ErrorStatus setPatternLength(double length);
  bool isScaledToFit() const { return m_scaledToFit; }
  void setIsScaledToFit(bool scaledToFit);

  Zcad::ErrorStatus dwgInFields(ZcDbDwgFiler* filer) override;
  Zcad::ErrorStatus dwgOutFields(ZcDbDwgFiler* filer) const override;

 protected:
  Zcad::ErrorStatus subErase(bool erasing) override;

 private:
  ZcString m_comments;
  std::vector<double> m_dashes;
  double m_patternLength = 0.0;
  bool m_scaledToFit = false;
};

class KVX_PLATFORM_API ZcDbLinetypeTable : public ZcDbSymbolTable {
  ZCRX_DECLARE_MEMBERS(ZcDbLinetypeTable);
  Zcad::ErrorStatus getAt(const char* name, ZcDbObjectId& id, bool getErased = false) const {
    return ZcDbSymbolTable::getAt(name, id, getErased);
  }
  Zcad::ErrorStatus getAt(const char* name, ZcDbLinetypeTableRecord*& record, ZcDb::OpenMode mode,
                          bool openErased = false) const;

 protected:
  const ZcRxClass* recordClass() const override;
};

// A text style: its font file, width factor, slant and fixed height (0 for none).
class KVX_PLATFORM_API ZcDbTextStyleTableRecord : public ZcDbSymbolTableRecord {
  ZCRX_DECLARE_MEMBERS(ZcDbTextStyleTableRecord);
  Zcad::ErrorStatus fileName(const char*& name) const { name = m_fileName.GetString(); return Zcad::eOk; }
  const char* fileName() const { return m_fileName.GetString(); }
  Zcad::ErrorStatus setFileName(const char* name);
  const char* bigFontFileName() const { return m_bigFontFileName.GetString(); }
  Zcad::ErrorStatus setBigFontFileName(const char* name);
  double textSize() const { return m_textSize; }
  Zcad::ErrorStatus setTextSize(double size);  // >= 0
  double xScale() const { return m_xScale; }
  Zcad::ErrorStatus setXScale(double factor);  // > 0
  double obliquingAngle() const { return m_oblique; }
  Zcad::ErrorStatus setObliquingAngle(double angle);
  double priorSize() const { return m_priorSize; }
  Zcad::ErrorStatus setPriorSize(double size);

  Zcad::ErrorStatus dwgInFields(ZcDbDwgFiler* filer) override;
  Zcad::ErrorStatus dwgOutFields(ZcDbDwgFiler* filer) const override;

 protected:
  Zcad::ErrorStatus subErase(bool erasing) override;

 private:
  ZcString m_fileName = "txt", m_bigFontFileName;
  double m_textSize = 0.0, m_xScale = 1.0, m_oblique = 0.0, m_priorSize = 2.5;
};

class KVX_PLATFORM_API ZcDbTextStyleTable : public ZcDbSymbolTable {
  ZCRX_DECLARE_MEMBERS(ZcDbTextStyleTable);
  Zcad::ErrorStatus getAt(const char* name, ZcDbObjectId& id, bool getErased = false) const {
    return ZcDbSymbolTable::getAt(name, id, getErased);
  }
  Zcad::ErrorStatus getAt(const char* name, ZcDbTextStyleTableRecord*& record, ZcDb::OpenMode mode,
                          bool openErased = false) const;

 protected:
  const ZcRxClass* recordClass() const override;
};

class KVX_PLATFORM_API ZcDbRegAppTableRecord : public ZcDbSymbolTableRecord {
  ZCRX_DECLARE_MEMBERS(ZcDbRegAppTableRecord);

 protected:
  Zcad::ErrorStatus subErase(bool erasing) override;
};

class KVX_PLATFORM_API ZcDbRegAppTable : public ZcDbSymbolTable {
  ZCRX_DECLARE_MEMBERS(ZcDbRegAppTable);
  Zcad::ErrorStatus getAt(const char* name, ZcDbObjectId& id, bool getErased = false) const {
    return ZcDbSymbolTable::getAt(name, id, getErased);
  }
  Zcad::ErrorStatus getAt(const char* name, ZcDbRegAppTableRecord*& record, ZcDb::OpenMode mode,
                          bool openErased = false) const;

 protected:
  const ZcRxClass* recordClass() const override;
};

// A dictionary of named database objects (the named objects of a drawing,
// the table styles). Keys compare without regard to letter case.
class KVX_PLATFORM_API ZcDbDictionary : public ZcDbObject {
  ZCRX_DECLARE_MEMBERS(ZcDbDictionary);
  ZcDbDictionary() = default;
  ~ZcDbDictionary() override;
  ZcDbDictionary(const ZcDbDictionary&) = delete;
  ZcDbDictionary& operator=(const ZcDbDictionary&) = delete;

  Zcad::ErrorStatus getAt(const char* key, ZcDbObjectId& id) const;
  Zcad::ErrorStatus getAt(const char* key, ZcDbObject*& object, ZcDb::OpenMode mode) const;
  bool has(const char* key) const;
  int numEntries() const { return static_cast<int>(m_entries.size()); }
  // Stores an object under a key (needs write access); an object that belongs
  // to no database joins the dictionary's database. A key in use is refused
  // (eDuplicateKey).
  Zcad::ErrorStatus setAt(const char* key, ZcDbObject* object, ZcDbObjectId& id);
  // Takes the entry out and erases its object.
  Zcad::ErrorStatus remove(const char* key);
  // Keys in ascending order with their objects' ids.
  std::vector<std::pair<std::string, ZcDbObjectId>> entries() const;

 protected:
  void forEachOwned(const std::function<void(ZcDbObject*)>& visit) const override;
  Zcad::ErrorStatus subErase(bool erasing) override;

 private:
  friend struct kvx::host::DbInternals;
  std::map<std::string, std::pair<std::string, ZcDbObject*>> m_entries;  // folded key -> (key, object)
};
