// Where a symbol entity meets the drawing: the place operations drag a new
// symbol into the drawing with its jig, the edit operations run a placed
// symbol through its dialog and write the result back.
#pragma once

#include "host/host.h"

class KvxSymSection;
class KvxSymBreak;
class KvxSymNote;
class KvxSymJNode;
class KvxSymGradeLevel;
class KvxSymAxis;
class KvxSymBound;
class KvxSymWeld;

namespace GEOTYPE_DEFINITION {
class IGeoBlock;
}

class IDrawAdapter {
 public:
  virtual bool PlaceWeld(KvxSymWeld* entity) = 0;
  virtual bool PlaceBoundary(KvxSymBound* entity) = 0;
  virtual bool PlaceAxes(KvxSymAxis* entity) = 0;
  virtual bool PlaceJoinNode(KvxSymJNode* entity) = 0;
  virtual bool PlaceLevelMark(KvxSymGradeLevel* entity) = 0;
  virtual bool PlaceNote(KvxSymNote* entity) = 0;
  virtual bool PlaceBreak(KvxSymBreak* entity) = 0;
  virtual bool PlaceSection(KvxSymSection* entity) = 0;
  virtual bool EditWeld(KvxSymWeld* entity, ZcDbObjectId id) = 0;
  virtual bool EditBoundary(KvxSymBound* entity, ZcDbObjectId id) = 0;
  virtual bool EditAxes(KvxSymAxis* entity, ZcDbObjectId id) = 0;
  virtual bool EditJoinNode(KvxSymJNode* entity, ZcDbObjectId id) = 0;
  virtual bool EditLevelMark(KvxSymGradeLevel* entity, ZcDbObjectId id) = 0;
  virtual bool EditNote(KvxSymNote* entity, ZcDbObjectId id) = 0;
  virtual bool EditBreak(KvxSymBreak* entity, ZcDbObjectId id) = 0;
  virtual bool EditSection(KvxSymSection* entity, ZcDbObjectId id) = 0;

 protected:
  ~IDrawAdapter() = default;
};

class DrawAdapter : public IDrawAdapter {
 public:
  // True when the jig appended the entity (the drawing owns it and it is
  // closed); false leaves it the caller's. PlaceAxes answers false also
  // after writing a grid in explode state as plain entities.
  bool PlaceWeld(KvxSymWeld* entity) override;
  bool PlaceBoundary(KvxSymBound* entity) override;
  bool PlaceAxes(KvxSymAxis* entity) override;
  bool PlaceJoinNode(KvxSymJNode* entity) override;
  bool PlaceLevelMark(KvxSymGradeLevel* entity) override;
  bool PlaceNote(KvxSymNote* entity) override;
  bool PlaceBreak(KvxSymBreak* entity) override;
  bool PlaceSection(KvxSymSection* entity) override;
  // Open the symbol by its id; false only for a null pointer or id. The
  // symbol changes only when its dialog ran and the user confirmed it.
  bool EditWeld(KvxSymWeld* entity, ZcDbObjectId id) override;
  bool EditBoundary(KvxSymBound* entity, ZcDbObjectId id) override;
  bool EditAxes(KvxSymAxis* entity, ZcDbObjectId id) override;
  bool EditJoinNode(KvxSymJNode* entity, ZcDbObjectId id) override;
  bool EditLevelMark(KvxSymGradeLevel* entity, ZcDbObjectId id) override;
  bool EditNote(KvxSymNote* entity, ZcDbObjectId id) override;
  bool EditBreak(KvxSymBreak* entity, ZcDbObjectId id) override;
  bool EditSection(KvxSymSection* entity, ZcDbObjectId id) override;

  // Writes the grid's exploded form into the working database.
  bool ExplodeAxes(KvxSymAxis* entity);
};

// Asks the host to regenerate the drawing after the current command.
void RequestRegen();

// Puts a symbol on the layer its block's traits name ("0", written into the
// traits, when they name none; a layer the working drawing lacks is added),
// also one that is off or frozen: the user chose it, and the symbol is shown
// as that layer's other objects are. A new symbol and an edited one alike.
void PutOnBlockLayer(ZcDbEntity* entity, GEOTYPE_DEFINITION::IGeoBlock* block);

// The dialog opens no grid with more axes in a family than it takes: true,
// the user told so, for such a grid, which is refused by its counts before
// any of its axes is read.
bool RefusesGrid(KvxSymAxis* grid);

// The edit dispatch: the double-clicked entity's exact class chooses the
// edit operation. Exported for the double-click handling.
extern "C" __attribute__((visibility("default"))) void CommandEdit(ZcDbObject* entity, ZcDbObjectId id);
