// The ten creation commands: prepare a block, run the kind's dialog, build
// the entity from the confirmed block, put it on its layer and place it.
#include "commands/SymbolCommands.h"

#include <memory>

#include "CommandGuard.h"
#include "commands/DrawAdapter.h"
#include "commands/FxSymbolParser.h"
#include "commands/SymbolDialogLibrary.h"
#include "geospace/HostServices.h"
#include "symbols/KvxSymAxis.h"
#include "symbols/KvxSymBound.h"
#include "symbols/KvxSymBreak.h"
#include "symbols/KvxSymGradeLevel.h"
#include "symbols/KvxSymJNode.h"
#include "symbols/KvxSymNote.h"
#include "symbols/KvxSymSection.h"
#include "symbols/KvxSymWeld.h"

using GEOTYPE_DEFINITION::IGeoBlock;
using GEOTYPE_DEFINITION::TGeoBlock;
using kvx::quorin::Guarded;

namespace kvx {
namespace quorin {
int& NodeCounter() {
  static int counter = 0;
  return counter;
}

bool ReadLevelMark(ZcDbEntity* entity, double& level) {
  auto* mark = KvxSymGradeLevel::cast(entity);
  if (mark == nullptr) return false;
  const KvxBasePointMap& points = mark->GetBasePoints();
  auto first = points.find(1);
  level = first != points.end() ? first->second.y : 0.0;
  return true;
}
}  // namespace quorin
}  // namespace kvx

namespace {

// The input point of a kind placed by the jig: picked in the drawing.
void AddPickedPoint(IGeoBlock* block, DWORD key) {
  block->GetScopePointBlock()->AddScopePoint(1, key, 2, 0.0, 0.0, 0.0, 0, 0, 0, 0);
}

// A new entity filled from the block and put on the layer its traits name.
template <class Entity>
std::unique_ptr<Entity> Build(IGeoBlock* block, bool (FxSymbolParser::*write)(IGeoBlock*, Entity**)) {
  auto entity = std::make_unique<Entity>();
  Entity* raw = entity.get();
  FxSymbolParser parser;
  (parser.*write)(block, &raw);
  PutOnBlockLayer(entity.get(), block);
  return entity;
}

// Places the entity; the drawing takes it over when it lands, which is
// followed by a regeneration. Otherwise it goes with the pointer.
template <class Entity>
bool Place(std::unique_ptr<Entity>& entity, bool (DrawAdapter::*place)(Entity*)) {
  DrawAdapter adapter;
  if (!(adapter.*place)(entity.get())) return false;
  entity.release();
  return true;
}

template <class Entity, class Prepare, class Extra>
void CreateSymbol(SymbolDialogOperation dialog, bool (FxSymbolParser::*write)(IGeoBlock*, Entity**),
                  bool (DrawAdapter::*place)(Entity*), Prepare prepare, Extra extra) {
  Guarded([&] {
    TGeoBlock block;
    prepare(&block);
    RunSymbolDialog(dialog, &block);
    if (block.IsEmpty()) return;
    std::unique_ptr<Entity> entity = Build(&block, write);
    extra(entity.get());
    if (Place(entity, place)) RequestRegen();
  });
}

void Nothing(IGeoBlock*) {}
template <class Entity>
void NoExtra(Entity*) {}

void CreateLevelMark(DWORD subtype) {
  CreateSymbol(
      &SymbolDialogLibrary::LvlMrkSymbol, &FxSymbolParser::WriteLevelSymbol, &DrawAdapter::PlaceLevelMark,
      [subtype](IGeoBlock* block) {
        block->GetExtData()->SetSubtype(subtype);
        AddPickedPoint(block, 1);
      },
      [subtype](KvxSymGradeLevel* mark) {
        // A linked mark measures its level from the zero level of another mark.
        if (subtype != 301 || !mark->IsLinkedMark()) return;
        mark->SetZLevel(GEOSPACE::FxQuorin().PickZeroLevel());
      });
}

}  // namespace

void _CreateSymSection() {
  CreateSymbol(&SymbolDialogLibrary::SectionSymbol, &FxSymbolParser::WriteSectionSymbol, &DrawAdapter::PlaceSection,
               Nothing, NoExtra<KvxSymSection>);
}

void _CreateSymBreak() {
  CreateSymbol(
      &SymbolDialogLibrary::DivisionSymbol, &FxSymbolParser::WriteBreakSymbol, &DrawAdapter::PlaceBreak,
      [](IGeoBlock* block) {
        for (DWORD key = 1; key <= 3; ++key) AddPickedPoint(block, key);
      },
      NoExtra<KvxSymBreak>);
}

void _CreateSymNote() {
  CreateSymbol(
      &SymbolDialogLibrary::MrkCmmSymbol, &FxSymbolParser::WriteNoteSymbol, &DrawAdapter::PlaceNote,
      [](IGeoBlock* block) { block->GetExtData()->SetCaption(""); }, NoExtra<KvxSymNote>);
}

void _CreateSymGradeLevel() { CreateLevelMark(301); }

void _CreateSymGradeLevelZ() { CreateLevelMark(302); }

void _CreateSymCoordinateLines() {
  CreateSymbol(&SymbolDialogLibrary::CoordLineSymbol, &FxSymbolParser::WriteAxisSymbol, &DrawAdapter::PlaceAxes,
               Nothing, NoExtra<KvxSymAxis>);
}

void _CreateSymBoundary() {
  CreateSymbol(&SymbolDialogLibrary::BoundHatchSymbol, &FxSymbolParser::WriteBoundSymbol,
               &DrawAdapter::PlaceBoundary, Nothing, NoExtra<KvxSymBound>);
}

void _CreateSymWeld() {
  CreateSymbol(&SymbolDialogLibrary::WeldSymbol, &FxSymbolParser::WriteWeldSymbol, &DrawAdapter::PlaceWeld, Nothing,
               NoExtra<KvxSymWeld>);
}

// The wall command takes the weld's road: the weld dialog, a weld symbol and
// the weld placement.
void _CreateSymWall() { _CreateSymWeld(); }

void _CreateSymJoinNode() {
  int& counter = kvx::quorin::NodeCounter();
  int before = counter;
  Guarded([&] {
    TGeoBlock block;
    ++counter;
    block.GetExtData()->SetCaption(kvx::Format("%d", counter));
    AddPickedPoint(&block, 1);
    RunSymbolDialog(&SymbolDialogLibrary::JpntSymbol, &block);
    if (block.IsEmpty()) {
      counter = before;
      return;
    }
    // The user may renumber the series through the caption.
    counter = kvx::Atoi(block.GetExtData()->GetCaption());
    // The entity of the dialog is the template of a series of copies, each
    // placed in turn until the user cancels one; the template never joins
    // the drawing.
    std::unique_ptr<KvxSymJNode> templ = Build(&block, &FxSymbolParser::WriteNodeSymbol);
    bool placed = true;
    while (placed) {
      std::unique_ptr<KvxSymJNode> copy(KvxSymJNode::cast(templ->clone()));
      placed = copy != nullptr && Place(copy, &DrawAdapter::PlaceJoinNode);
      if (placed) {
        ++counter;
        templ->SetCaption(kvx::Format("%d", counter));
      } else {
        --counter;
      }
    }
    RequestRegen();
  });
}
