// The one place where symbol entities and geometry blocks meet: the symbol
// dialogs only see blocks, the drawing only entities. Write converters fill
// an entity from a block (block to entity), read converters fill an empty
// block from an entity. The block layouts are the contract with the dialogs
// (docs/symbol-module.md has the mapping tables).
#pragma once

#include "geometry/geometry.h"

class KvxSymSection;
class KvxSymBreak;
class KvxSymNote;
class KvxSymJNode;
class KvxSymGradeLevel;
class KvxSymAxis;
class KvxSymBound;
class KvxSymWeld;
class KvxSymTable;

namespace DATA_TABLES {
class IcTable;
}
namespace GEOSPACE {
class IDrawingSpace;
}

class FxSymbolParser {
 public:
  typedef GEOTYPE_DEFINITION::IGeoBlock IGeoBlock;

  bool WriteSectionSymbol(IGeoBlock* block, KvxSymSection** entity);
  bool ReadSectionSymbol(KvxSymSection* entity, IGeoBlock* block);
  bool WriteBreakSymbol(IGeoBlock* block, KvxSymBreak** entity);
  bool ReadBreakSymbol(KvxSymBreak* entity, IGeoBlock* block);
  bool WriteNoteSymbol(IGeoBlock* block, KvxSymNote** entity);
  bool ReadNoteSymbol(KvxSymNote* entity, IGeoBlock* block);
  bool WriteNodeSymbol(IGeoBlock* block, KvxSymJNode** entity);
  bool ReadNodeSymbol(KvxSymJNode* entity, IGeoBlock* block);
  bool WriteLevelSymbol(IGeoBlock* block, KvxSymGradeLevel** entity);
  bool ReadLevelSymbol(KvxSymGradeLevel* entity, IGeoBlock* block);
  bool WriteAxisSymbol(IGeoBlock* block, KvxSymAxis** entity);
  bool ReadAxisSymbol(KvxSymAxis* entity, IGeoBlock* block);
  bool WriteBoundSymbol(IGeoBlock* block, KvxSymBound** entity);
  bool ReadBoundSymbol(KvxSymBound* entity, IGeoBlock* block);
  bool WriteWeldSymbol(IGeoBlock* block, KvxSymWeld** entity);
  bool ReadWeldSymbol(KvxSymWeld* entity, IGeoBlock* block);
  // Fills a table symbol from a table document (there is no read direction):
  // sizes it (sizing the symbol keeps nothing) and, when the drawing's table
  // style dictionary opens, attaches a copy of the document. False when the
  // dictionary does not open or a step fails; a null symbol or document is
  // passed over.
  bool WriteTableSymbol(DATA_TABLES::IcTable* document, KvxSymTable** entity, GEOSPACE::IDrawingSpace* space);

  virtual ~FxSymbolParser() = default;
};
