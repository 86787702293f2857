// The extended data "APP_KALVEX" of placed catalog objects (the layout is in
// docs/catalog-objects.md): the reference carries the object's identity and
// its placement keys; the centre lines inside an object's block definition
// carry a mark that tells them apart from the object's own geometry.
#pragma once

#include <string>

#include "framework/types.h"
#include "geometry/geometry.h"
#include "host/host.h"

namespace kvx {
namespace belvik {

constexpr const char* kCatalogApp = "APP_KALVEX";
// Entry 1 of a placed catalog object's record.
constexpr int32_t kPlacedObjectMark = 221001;
// The only entry of an annotation's record: a line the placement drew for
// the object (a centre line), which the reader does not take as geometry.
constexpr int32_t kAnnotationMark = 221002;

// Entry 1 of the record of a text that reserves room for a number of
// characters (a field of a title block, empty or filled in); entry 2 (1071)
// is that number. The form an edit shows finds a click on the field by its
// room, which the text itself no longer tells once it is in the drawing.
constexpr int32_t kReservedTextMark = 221003;

// The numbered parameters (dimension and centre-line options) that a placed
// object carries after entry 8, each as a pair (1071 its number, 1040 its
// value), so that an edit finds the dimensions and centre lines it was placed
// with.
constexpr DWORD kCarriedOptions[] = {1001, 1002, 1003, 1004, 1005, 1006, 1007, 1100, 1110};
bool IsCarriedOption(int32_t number);
// Appends the pairs of the options the block holds to the end of `list`.
void AppendOptions(resbuf* list, const GEOTYPE_DEFINITION::IGeoBlock* block);
// Why a value of a carried option cannot stand in a placed object (a drawing
// holding a value that is not finite cannot be saved, and a dimension offset
// or centre-line extension beyond the lengths the settings take puts the
// object's lines out of reach), as the end of a sentence; empty when it can.
// An offset or extension from -FLT_MAX to 0 passes: the object properties
// give such an option its default.
std::string OptionFault(DWORD option, double value);
// Leaves every carried option out of the block whose value cannot stand in
// a placed object, telling each on the command line: its default applies.
void DropFaultyOptions(GEOTYPE_DEFINITION::IGeoBlock* block);

// Registers the application in the drawing's application table when it is
// missing; false when that fails.
bool RegisterCatalogApp(ZcDbDatabase* database);

// Whether the entity carries the annotation mark.
bool IsCatalogAnnotation(const ZcDbEntity* entity);
// Gives the entity the annotation mark (registering the application in the
// entity's drawing, else in `database`).
void MarkAsAnnotation(ZcDbEntity* entity, ZcDbDatabase* database);

// Gives the text the record of the characters it reserves (registering the
// application as `MarkAsAnnotation` does); nothing for a count not above 0.
void MarkReservedLength(ZcDbEntity* text, ZcDbDatabase* database, int characters);
// The characters the entity's record says it reserves; 0 without a record or
// with a count not above 0.
int ReservedLength(const ZcDbEntity* text);

}  // namespace belvik
}  // namespace kvx
