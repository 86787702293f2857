/*
 * Places and edits the module's symbol entities. Placing runs a jig drag on a new entity, printing
 * a hint first when the settings ask for it. Editing converts the stored symbol into a block
 * through FxSymbolParser, runs that symbol's dialog on the block, writes the block back onto the
 * entity, moves it to the block's layer and queues a regeneration. CommandEdit picks the edit
 * method by the object's exact class, with the table edit as the last candidate.
 */
#include "commands/DrawAdapter.h"

#include "CommandGuard.h"
#include "commands/DrawTableAdapter.h"
#include "commands/FxSymbolParser.h"
#include "commands/SymbolDialogLibrary.h"
#include "commands/SymbolJigs.h"
#include "geospace/HostServices.h"
#include "registry/FxSettings.h"
#include "symbols/KvxSymAxis.h"
#include "symbols/KvxSymBound.h"
#include "symbols/KvxSymBreak.h"
#include "symbols/KvxSymGradeLevel.h"
#include "symbols/KvxSymJNode.h"
#include "symbols/KvxSymNote.h"
#include "symbols/KvxSymSection.h"
#include "symbols/KvxSymWeld.h"
#include "traits/sylvor.h"

using kvx::quorin::ClosingOpen;
using kvx::quorin::Guarded;

namespace {

// Each hint is printed before a drag only when HintsOn allows it: the section, outline and note
// hints each belong to one place method, and kHintPolyline serves the weld, boundary and join
// node.
const char kHintSection[] = "\nКОММЕНТАРИЙ: Для сложного разреза: ESC - переход к завершающей стадии создания объекта";
const char kHintOutline[] = "\nКОММЕНТАРИЙ: ESC - завершение создания объекта";
const char kHintPolyline[] = "\nКОММЕНТАРИЙ: ESC | ENTER - завершение создания объекта";
const char kHintNote[] = "\nКОММЕНТАРИЙ: Для многоточ. ESC - переход к завершающей стадии - установка выноски";
// Prompts handed to the jig's drag; the boundary and grid place methods pass literal variants of
// their own instead.
const char kPromptPosition[] = "\n Укажите позицию объекта : ";
const char kPromptPoints[] = "\n Укажите точки установки объекта : ";

// Reads the DWORD "InfSym" under an empty section name, and any nonzero value means on; it is read
// on every call, so a changed setting counts from the next placement.
bool HintsOn() { return FxSettings().GetDword("", "InfSym") != 0; }

// The place operation's frame: the hint (when there is one and hints are
// on), the drag with the edit mark set, and the entity closed once appended.
template <class Jig, class Entity>
bool Place(Entity* entity, const char* prompt, const char* hint) {
  // A null entity returns false before any jig is built.
  if (entity == nullptr) return false;
  Jig jig;
  ZcDbObjectId id;
  // An exception from the hint, the edit mark or the drag is reported by Guarded and leaves id
  // null, so the call returns false.
  Guarded([&] {
    if (hint != nullptr && HintsOn()) zcedPrompt(hint);
    entity->SetOnEdit(true);
    id = jig.DragEntity(1, prompt, entity);
  });
  // This sits outside the guard, so the edit mark is cleared even after an exception.
  entity->SetOnEdit(false);
  // A non-null id means the drag appended the entity, and only then is it closed here.
  if (!id.isNull()) entity->close();
  return !id.isNull();
}

// The edit road: the symbol into a block, its dialog, the block back into
// the symbol and onto the layer the block names, as its colour is taken. A
// symbol changes only when the dialog ran and was confirmed: without a
// dialog the unedited block would unlink a linked mark, fix a free break or
// reset a node's type.
template <class Entity>
bool Edit(Entity* entity, ZcDbObjectId id, bool (FxSymbolParser::*read)(Entity*, GEOTYPE_DEFINITION::IGeoBlock*),
          bool (FxSymbolParser::*write)(GEOTYPE_DEFINITION::IGeoBlock*, Entity**),
          SymbolDialogOperation dialog, void (*afterWrite)(Entity*) = nullptr) {
  // The pointer only selects the template and must be non-null; the drawing object is opened again
  // by id. Every later exit returns true, so false means only a null id or entity.
  if (id.isNull() || entity == nullptr) return false;
  GEOTYPE_DEFINITION::TGeoBlock block;
  FxSymbolParser parser;
  {
    ClosingOpen<Entity> opened;
    // The read scope closes the object at its closing brace, before the dialog runs. A failed open
    // or read returns true and changes nothing.
    if (zcdbOpenObject(opened.object, id, ZcDb::kForRead) != Zcad::eOk) return true;
    if (!(parser.*read)(opened.object, &block)) return true;
  }
  // A cancelled dialog or an emptied block returns true with nothing written and no regeneration.
  if (!RunSymbolDialog(dialog, &block) || block.IsEmpty()) return true;
  {
    ClosingOpen<Entity> opened;
    // The writer receives the address of the opened pointer, and ClosingOpen closes whatever
    // pointer is there when the scope ends; the writer's own result is ignored.
    if (zcdbOpenObject(opened.object, id, ZcDb::kForWrite) != Zcad::eOk) return true;
    (parser.*write)(&block, &opened.object);
    // The layer is set after the writer, which has already applied colour, linetype and weight
    // from the same block.
    PutOnBlockLayer(opened.object, &block);
    if (afterWrite != nullptr) afterWrite(opened.object);
  }
  // The regeneration is queued only after the write scope has closed the object.
  RequestRegen();
  return true;
}

// A grid stays a grid through an edit: the explode state belongs to the
// placement only, and a grid that kept it would be saved without its data.
void KeepGridWhole(KvxSymAxis* grid) { grid->SetExplodeState(false); }

}  // namespace

// The REGEN string is queued to the current document, so it runs once the current command returns
// rather than at once.
void RequestRegen() { zcDocManager->sendStringToExecute(curDoc(), "REGEN", true, true, false); }

// An empty layer name becomes "0" and is also written back into the block's traits. A name with no
// layer id leaves the entity's layer as it was.
void PutOnBlockLayer(ZcDbEntity* entity, GEOTYPE_DEFINITION::IGeoBlock* block) {
  CString layer = block->GetTraits()->GetLayerName();
  if (layer.IsEmpty()) {
    layer = "0";
    block->GetTraits()->SetLayerName(layer);
  }
  GEOSPACE::FxApplicationService service;
  ZcDbObjectId layerId = GEOSPACE::FxGeoLayerAdapter().GetLayerId(service.GetWorkingDatabase(), layer);
  if (!layerId.isNull()) entity->setLayer(layerId, true, true);
}

bool DrawAdapter::PlaceWeld(KvxSymWeld* entity) {
  return Place<FxSymbolWeldJig>(entity, kPromptPosition, kHintPolyline);
}

bool DrawAdapter::PlaceBoundary(KvxSymBound* entity) {
  return Place<FxSymbolBoundJig>(entity, "\n Укажите позицию объекта :", kHintPolyline);
}

bool DrawAdapter::PlaceJoinNode(KvxSymJNode* entity) {
  return Place<FxSymbolNodeJig>(entity, kPromptPosition, kHintPolyline);
}

bool DrawAdapter::PlaceLevelMark(KvxSymGradeLevel* entity) {
  // The outline hint is used only for subtype 302 with an outline; every other level mark is
  // placed without a hint.
  bool outlined = entity != nullptr && entity->GetSubty() == 302 && entity->HasOutLine();
  return Place<FxSymbolGradeLvlJig>(entity, kPromptPosition, outlined ? kHintOutline : nullptr);
}

bool DrawAdapter::PlaceNote(KvxSymNote* entity) {
  // With four base points the multi-point hint is printed; with three or fewer there is none.
  bool multiPoint = entity != nullptr && entity->GetBasePoints().size() > 3;
  return Place<FxSymbolNoteJig>(entity, kPromptPoints, multiPoint ? kHintNote : nullptr);
}

bool DrawAdapter::PlaceBreak(KvxSymBreak* entity) { return Place<FxSymbolBreakJig>(entity, kPromptPosition, nullptr); }

bool DrawAdapter::PlaceSection(KvxSymSection* entity) {
  return Place<FxSymbolJig>(entity, kPromptPoints, kHintSection);
}

bool DrawAdapter::PlaceAxes(KvxSymAxis* entity) {
  // When the drag appended nothing, yet the grid reports success and an explode state, its parts
  // are exploded into the working database; the method still returns false in that case.
  bool placed = Place<FxSymbolAxisJig>(entity, "\n Укажите позицию объекта", nullptr);
  if (!placed && entity != nullptr && entity->IsSuccess() && entity->IsExplodeState()) ExplodeAxes(entity);
  return placed;
}

bool DrawAdapter::ExplodeAxes(KvxSymAxis* entity) {
  GEOSPACE::FxApplicationService service;
  // True only when the host reports eOk for the exploded write.
  return entity->explodeWriteTo(service.GetWorkingDatabase()) == Zcad::eOk;
}

bool DrawAdapter::EditWeld(KvxSymWeld* entity, ZcDbObjectId id) {
  return Edit(entity, id, &FxSymbolParser::ReadWeldSymbol, &FxSymbolParser::WriteWeldSymbol,
              &SymbolDialogLibrary::WeldSymbol);
}

bool DrawAdapter::EditBoundary(KvxSymBound* entity, ZcDbObjectId id) {
  return Edit(entity, id, &FxSymbolParser::ReadBoundSymbol, &FxSymbolParser::WriteBoundSymbol,
              &SymbolDialogLibrary::BoundHatchSymbol);
}

// Shared with the double-click reactor. A null grid, or one whose letter and digit families both
// stay within kMaxAxesPerFamily, gives false. Otherwise a warning box is shown and the result is
// true: for example, one letter axis over the limit refuses the grid even when the digit family is
// short.
bool RefusesGrid(KvxSymAxis* grid) {
  if (grid == nullptr || (grid->GetRecsAx().size() <= static_cast<size_t>(kMaxAxesPerFamily) &&
                          grid->GetRecsNx().size() <= static_cast<size_t>(kMaxAxesPerFamily)))
    return false;
  AfxMessageBox(kvx::Format(kTooManyAxesFormat, kMaxAxesPerFamily).c_str(), MB_ICONEXCLAMATION);
  return true;
}

bool DrawAdapter::EditAxes(KvxSymAxis* entity, ZcDbObjectId id) {
  // Not read into a block for nothing.
  if (RefusesGrid(entity)) return true;
  // A refused grid counts as handled and reaches no dialog. KeepGridWhole runs after the writer:
  // if block parameter 15 is 1.0, WriteAxisSymbol sets the explode state, and this clears it
  // again.
  return Edit(entity, id, &FxSymbolParser::ReadAxisSymbol, &FxSymbolParser::WriteAxisSymbol,
              &SymbolDialogLibrary::CoordLineSymbol, &KeepGridWhole);
}

bool DrawAdapter::EditJoinNode(KvxSymJNode* entity, ZcDbObjectId id) {
  return Edit(entity, id, &FxSymbolParser::ReadNodeSymbol, &FxSymbolParser::WriteNodeSymbol,
              &SymbolDialogLibrary::JpntSymbol);
}

bool DrawAdapter::EditLevelMark(KvxSymGradeLevel* entity, ZcDbObjectId id) {
  return Edit(entity, id, &FxSymbolParser::ReadLevelSymbol, &FxSymbolParser::WriteLevelSymbol,
              &SymbolDialogLibrary::LvlMrkSymbol);
}

bool DrawAdapter::EditNote(KvxSymNote* entity, ZcDbObjectId id) {
  return Edit(entity, id, &FxSymbolParser::ReadNoteSymbol, &FxSymbolParser::WriteNoteSymbol,
              &SymbolDialogLibrary::MrkCmmSymbol);
}

bool DrawAdapter::EditBreak(KvxSymBreak* entity, ZcDbObjectId id) {
  return Edit(entity, id, &FxSymbolParser::ReadBreakSymbol, &FxSymbolParser::WriteBreakSymbol,
              &SymbolDialogLibrary::DivisionSymbol);
}

bool DrawAdapter::EditSection(KvxSymSection* entity, ZcDbObjectId id) {
  return Edit(entity, id, &FxSymbolParser::ReadSectionSymbol, &FxSymbolParser::WriteSectionSymbol,
              &SymbolDialogLibrary::SectionSymbol);
}

namespace {

// Calls the edit operation when the object's class is exactly the row's.
template <class Entity, class Owner>
bool EditIf(ZcDbObject* object, ZcDbObjectId id, DrawTableAdapter& adapter,
            bool (Owner::*edit)(Entity*, ZcDbObjectId)) {
  // The comparison is exact, so an object of a derived class does not match its base's row. False
  // lets the dispatch chain try the next row; true means the row matched, whatever the edit
  // returned.
  if (object->isA() != Entity::desc()) return false;
  (adapter.*edit)(Entity::cast(object), id);
  return true;
}

}  // namespace

void CommandEdit(ZcDbObject* entity, ZcDbObjectId id) {
  // A null object edits nothing.
  if (entity == nullptr) return;
  Guarded([&] {
    DrawTableAdapter adapter;
    // The || chain stops at the first row that matches, and an object of no listed class is left
    // alone. The DrawAdapter members are called through the DrawTableAdapter object, and its own
    // EditTable comes last.
    EditIf(entity, id, adapter, &DrawAdapter::EditSection) || EditIf(entity, id, adapter, &DrawAdapter::EditBreak) ||
        EditIf(entity, id, adapter, &DrawAdapter::EditNote) ||
        EditIf(entity, id, adapter, &DrawAdapter::EditLevelMark) ||
        EditIf(entity, id, adapter, &DrawAdapter::EditJoinNode) ||
        EditIf(entity, id, adapter, &DrawAdapter::EditAxes) ||
        EditIf(entity, id, adapter, &DrawAdapter::EditBoundary) || EditIf(entity, id, adapter, &DrawAdapter::EditWeld) ||
        EditIf(entity, id, adapter, &DrawTableAdapter::EditTable);
  });
}
