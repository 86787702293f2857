// Linetypes of a catalog object taken from the product's drawing template
// into a drawing that lacks them.
#include "objects/TemplateLinetypes.h"

#include <filesystem>

#include "objects/GeoParser.h"
#include "objects/Guard.h"
#include "registry/FxSettings.h"
#include "win/path.h"

using namespace GEOTYPE_DEFINITION;

namespace kvx {
namespace belvik {

namespace {

// True only when the table opens and has no record of that name. A table that fails to open counts
// as having the name, so no copy of it is tried.
bool Lacks(ZcDbDatabase* database, const std::string& name) {
  ZcDbLinetypeTable* table = nullptr;
  if (database->getLinetypeTable(table, ZcDb::kForRead) != Zcad::eOk) return false;
  const bool has = table->has(name.c_str());
  table->close();
  return !has;
}

// Copies the linetype of that name from the template into the database; false
// when the template has none of that name or the database takes no copy.
bool CopyLinetype(ZcDbDatabase* from, ZcDbDatabase* into, const std::string& name) {
  ClosingOpen<ZcDbLinetypeTable> source;
  ClosingOpen<ZcDbLinetypeTableRecord> found;
  if (from->getLinetypeTable(source.object, ZcDb::kForRead) != Zcad::eOk ||
      source.object->getAt(name.c_str(), found.object, ZcDb::kForRead) != Zcad::eOk)
    return false;
  // The new record is built from these fields only: name, comments, dash count with each dash
  // length, pattern length and scale-to-fit. Nothing else on the template record is carried over.
  const ZcDbLinetypeTableRecord* original = found.object;
  auto* copy = new ZcDbLinetypeTableRecord;
  copy->setName(original->name());
  copy->setComments(original->comments());
  copy->setNumDashes(original->numDashes());
  for (int i = 0; i < original->numDashes(); ++i) copy->setDashLengthAt(i, original->dashLengthAt(i));
  copy->setPatternLength(original->patternLength());
  copy->setIsScaledToFit(original->isScaledToFit());
  ClosingOpen<ZcDbLinetypeTable> target;
  // If the table does not open or the add fails, the record has no owner and is deleted here.
  // After a successful add the table holds it, and it is only closed.
  if (into->getLinetypeTable(target.object, ZcDb::kForWrite) != Zcad::eOk || target.object->add(copy) != Zcad::eOk) {
    delete copy;
    return false;
  }
  copy->close();
  return true;
}

}  // namespace

// Gathers each item's main linetype name once, compared without case. The first spelling seen is
// kept, so "Center" then "CENTER" gives one entry. Empty names and "default" are skipped. A
// positive horizontal or vertical centre-line parameter adds CENTER under the same rules.
std::vector<std::string> LinetypesOf(IGeoBlock* block) {
  std::vector<std::string> names;
  const auto add = [&](const CString& name) {
    if (name.IsEmpty() || name.CompareNoCase("default") == 0) return;
    for (const std::string& known : names)
      if (name.CompareNoCase(known.c_str()) == 0) return;
    names.push_back(name.GetString());
  };
  if (block == nullptr) return names;
  if (IGeoItemCollection* items = block->GetItemCollection()) {
    for (POSITION position = items->GetStartPosition(); position != items->GetEndPosition();) {
      DWORD key = 0;
      IGeoItem* item = nullptr;
      items->GetNextAssoc(position, key, item);
      if (item != nullptr) add(item->GetTraits()->GetMainLineTypeName());
    }
  }
  if (block->GetParam(CatalogParam::kHorizontalCentreLine) > 0.0 ||
      block->GetParam(CatalogParam::kVerticalCentreLine) > 0.0)
    add("CENTER");
  return names;
}

// Gives at most two files, in this order: the host's new-drawing template when one is named, then
// the shipped template under the product root. The shipped one is added only if it is a regular
// file and differs from the first. A separator is inserted only when the root lacks a trailing
// one, so root C:\Kvx gives C:\Kvx\DrawSpace\Template\kvxspds.dwt before native conversion.
std::vector<std::string> TemplateFiles() {
  std::vector<std::string> files;
  std::string error;
  const std::string profiles = kvx::host::NewDrawingTemplate(error);
  if (!profiles.empty()) files.push_back(profiles);
  const CString product = FxSettings().GetRootFolder(CString());
  if (!product.IsEmpty()) {
    const std::string shipped = kvx::ToNativePath(std::string(product.GetString()) +
                                                  (product.Right(1) == "\\" || product.Right(1) == "/" ? "" : "\\") +
                                                  "DrawSpace\\Template\\kvxspds.dwt");
    std::error_code ec;
    if (std::filesystem::is_regular_file(shipped, ec) && shipped != profiles) files.push_back(shipped);
  }
  return files;
}

// Returns how many linetypes were copied. Names the database already has are dropped first, so
// when none are missing no template is read.
int AddLinetypesFromTemplates(ZcDbDatabase* database, const std::vector<std::string>& names) {
  if (database == nullptr) return 0;
  std::vector<std::string> missing;
  for (const std::string& name : names)
    if (Lacks(database, name)) missing.push_back(name);
  if (missing.empty()) return 0;
  int added = 0;
  for (const std::string& file : TemplateFiles()) {
    kvx::host::DxfReadReport report;
    std::unique_ptr<ZcDbDatabase> drawing = kvx::host::ReadDxfFile(file.c_str(), report);
    if (drawing == nullptr) continue;  // a template that does not open gives nothing
    // Each copied name is erased, so a later template only supplies what earlier ones lacked, and
    // the first file that has a name wins.
    for (auto name = missing.begin(); name != missing.end();) {
      if (CopyLinetype(drawing.get(), database, *name)) {
        ++added;
        name = missing.erase(name);
      } else {
        ++name;
      }
    }
    // No further template is read once every missing name has been found.
    if (missing.empty()) break;
  }
  return added;
}

}  // namespace belvik
}  // namespace kvx
