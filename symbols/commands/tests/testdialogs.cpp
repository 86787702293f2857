// The dialog library that the symbol module's tests load in place of the real
// one: every dialog export asks the UI driver for one answer (a chooser of
// kind "symbol block"), which a script gives as
//
//   dlg choose "type=101;caption=А;p1=5;sp1=0,0@2;layer=Сечения"
//
// and applies it to its copy of the caller's block. No answer cancels the
// dialog. The chooser's title shows the block the dialog was given, in the
// same syntax, so that a test sees what an edit starts from.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "framework/framework.h"
#include "geometry/geometry.h"

using namespace GEOTYPE_DEFINITION;

namespace {

// Empty parts are kept: "a,,b" gives three parts and "" gives one empty part, so the callers'
// first part always exists.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

double Number(const std::string& text) { return kvx::StrToDouble(text.c_str()); }
// Read in base 10; text that is not a number reads as 0.
DWORD Key(const std::string& text) { return static_cast<DWORD>(std::strtoul(text.c_str(), nullptr, 10)); }

// "x,y[,z][@input type]"
void AddScopePoint(IGeoBlock* block, DWORD key, const std::string& value) {
  // "1,2@3" gives x 1, y 2, z 0 and input type 3; "1" alone gives y 0, z 0 and input type 2.
  std::vector<std::string> at = Split(value, '@');
  std::vector<std::string> xyz = Split(at[0], ',');
  int inputType = at.size() > 1 ? std::atoi(at[1].c_str()) : 2;
  double z = xyz.size() > 2 ? Number(xyz[2]) : 0.0;
  // The key is passed as both the first and second argument.
  block->GetScopePointBlock()->AddScopePoint(static_cast<int>(key), key, inputType, Number(xyz[0]),
                                             xyz.size() > 1 ? Number(xyz[1]) : 0.0, z, 0, 0, 0, 0);
}

// "type,text[,x,y]": an item with its id = key; with x and y one computed
// point that the item refers to as its point 1.
void AddItem(IGeoBlock* block, DWORD key, const std::string& value) {
  // "5,text,1,2" adds a computed point at (1,2) referred to as point 1; with fewer than four parts
  // no point is added, and "5" alone gives an empty text.
  std::vector<std::string> parts = Split(value, ',');
  GeoPointRefMap refs;
  if (parts.size() >= 4)
    refs.SetAt(1, block->GetPointsBlock()->AddPoint(0, 0, Number(parts[2]), Number(parts[3]), 0.0));
  block->AddItem(Key(parts[0]), key, &refs, parts.size() > 1 ? parts[1] : "", 0);
}

// Tokens apply left to right, so "noparams;p1=5" clears the parameters and then sets p1; a token
// without "=" has an empty value, and a name that matches none of the branches is ignored.
void Apply(const std::string& answer, IGeoBlock* block) {
  IGeoItemTraits* traits = block->GetTraits();
  for (const std::string& token : Split(answer, ';')) {
    size_t eq = token.find('=');
    std::string name = token.substr(0, eq);
    std::string value = eq == std::string::npos ? "" : token.substr(eq + 1);
    if (name == "type") block->SetType(Key(value));
    else if (name == "sub") block->SetSubtype(Key(value));
    else if (name == "caption") block->GetExtData()->SetCaption(value);
    else if (name == "comment") block->GetExtData()->SetComment(value);
    else if (name == "scale") block->SetScale(Number(value));
    else if (name == "angle") block->SetAngle(Number(value));
    else if (name == "fixed") block->SetFixed(value == "1");
    else if (name == "layer") traits->SetLayerName(value);
    else if (name == "color") traits->SetColorIndex(std::atoi(value.c_str()));
    else if (name == "ltype") traits->SetMainLineTypeName(value);
    else if (name == "lweight") traits->SetMainLineWeight(std::atoi(value.c_str()));
    else if (name == "ltscale") traits->SetMainLineTypeScale(Number(value));
    else if (name == "noparams") block->GetParamMap()->RemoveAll();
    else if (name == "nosp") block->GetScopePointBlock()->RemoveAll();
    else if (name == "noitems") block->GetItemCollection()->RemoveAll();
    else if (name.compare(0, 2, "-p") == 0) block->GetParamMap()->RemoveKey(Key(name.substr(2)));
    else if (name.compare(0, 2, "sp") == 0) AddScopePoint(block, Key(name.substr(2)), value);
    else if (name.compare(0, 4, "item") == 0) AddItem(block, Key(name.substr(4)), value);
    else if (name.compare(0, 1, "p") == 0) block->SetParam(Key(name.substr(1)), Number(value));
  }
}

// Writes the block in the syntax Apply reads, so a title can be given back as an answer;
// parameters are walked until a null position, scope points and items until their end position.
std::string Describe(const IGeoBlock* block) {
  if (block == nullptr) return "null";
  std::string text = kvx::Format("type=%u;sub=%u;caption=%s;comment=%s;scale=%g;angle=%g;fixed=%d",
                                 block->GetType(), block->GetSubtype(),
                                 block->GetExtData()->GetCaption().GetString(),
                                 block->GetExtData()->GetComment().GetString(), block->GetScale(), block->GetAngle(),
                                 block->IsFixed() ? 1 : 0);
  const IGeoItemTraits* traits = block->GetTraits();
  text += kvx::Format(";layer=%s;color=%d;ltype=%s;lweight=%d;ltscale=%g", traits->GetLayerName().GetString(),
                      traits->GetColorIndex(), traits->GetMainLineTypeName().GetString(),
                      traits->GetMainLineWeight(), traits->GetMainLineTypeScale());
  GeoParamMap* params = block->GetParamMap();
  POSITION position = params->GetStartPosition();
  while (position != nullptr) {
    DWORD number = 0;
    double value = 0.0;
    params->GetNextAssoc(position, number, value);
    text += kvx::Format(";p%u=%g", number, value);
  }
  IScopePointBlock* scope = block->GetScopePointBlock();
  position = scope->GetStartPosition();
  while (position != scope->GetEndPosition()) {
    DWORD key = 0;
    IGeoPoint* point = nullptr;
    scope->GetNextAssoc(position, key, point);
    text += kvx::Format(";sp%u=%g,%g,%g@%d", key, point->GetX(), point->GetY(), point->GetZ(),
                        point->GetInputType());
  }
  IGeoItemCollection* items = block->GetItemCollection();
  position = items->GetStartPosition();
  while (position != items->GetEndPosition()) {
    DWORD key = 0;
    IGeoItem* item = nullptr;
    items->GetNextAssoc(position, key, item);
    text += kvx::Format(";item%u=%u,%s", key, item->GetType(), item->GetText().GetString());
    // An item that refers to a point 1 found in the points block gets ",x,y" after its text, as
    // AddItem reads it.
    DWORD ref = LookupPointRef(item->GetPointRefs(), 1);
    TGeoPoint point;
    if (ref != 0 && block->GetPointsBlock()->GetPointCopy(ref, &point))
      text += kvx::Format(",%g,%g", point.GetX(), point.GetY());
  }
  return text;
}

// One dialog: asks for the answer and applies it to the block. False when
// the user cancelled.
bool RunDialog(const char* name, IGeoBlock* block, bool& returnNull) {
  kvx::ChoiceRequest request;
  request.kind = "symbol block";
  // The title is "Name [description]" of the block as the dialog received it, before any answer.
  request.title = std::string(name) + " [" + Describe(block) + "]";
  std::string answer;
  // When the driver has no answer the block is left as it was and the dialog counts as cancelled.
  if (!kvx::GetUiDriver()->AskChoice(request, answer)) return false;
  // "throw" raises a memory exception out of the exported dialog.
  if (answer == "throw") AfxThrowMemoryException();
  // With "null" the token still goes to Apply, but it matches no name and changes nothing.
  returnNull = answer == "null";
  Apply(answer, block);
  return true;
}

// Works on a copy, so the caller's block is not changed here; a null current starts from a fresh
// block.
IGeoBlock* Dialog(const char* name, const IGeoBlock* current) {
  auto block = std::make_unique<TGeoBlock>();
  if (current != nullptr) block->CopyFrom(current);
  bool returnNull = false;
  bool confirmed = RunDialog(name, block.get(), returnNull);
  // The unique_ptr frees the copy when null is answered.
  if (returnNull) return nullptr;
  // A cancelled dialog returns a cleared block, not null.
  if (!confirmed) block->Clear();
  return block.release();
}

}  // namespace

// C linkage and default visibility keep each export findable by its plain name.
#define KVX_TEST_EXPORT extern "C" __attribute__((visibility("default")))
#define KVX_TEST_DIALOG(NAME) \
  KVX_TEST_EXPORT IGeoBlock* NAME(HWND, void*, IGeoBlock* current) { return Dialog(#NAME, current); }

// Each line defines an export of that name, which also opens the chooser's title.
KVX_TEST_DIALOG(DivisionSymbol)
KVX_TEST_DIALOG(LvlMrkSymbol)
KVX_TEST_DIALOG(MrkCmmSymbol)
KVX_TEST_DIALOG(JpntSymbol)
KVX_TEST_DIALOG(CoordLineSymbol)
KVX_TEST_DIALOG(BoundHatchSymbol)
KVX_TEST_DIALOG(WeldSymbol)

// The section dialog starts from an empty caption for a new section and
// answers null when cancelled.
KVX_TEST_EXPORT IGeoBlock* SectionSymbol(HWND, void*, IGeoBlock* current) {
  auto block = std::make_unique<TGeoBlock>();
  // A null or empty current starts from a fresh block with an empty caption instead of a copy.
  if (current != nullptr && !current->IsEmpty())
    block->CopyFrom(current);
  else
    block->GetExtData()->SetCaption("");
  bool returnNull = false;
  bool confirmed = RunDialog("SectionSymbol", block.get(), returnNull);
  // Cancelling or answering "null" gives null, and the copy is freed when the unique_ptr goes out
  // of scope.
  return confirmed && !returnNull ? block.release() : nullptr;
}

// Deletes as TGeoBlock, the type every dialog here allocates.
KVX_TEST_EXPORT void FreeBlock(IGeoBlock* block) { delete static_cast<TGeoBlock*>(block); }

KVX_TEST_EXPORT void ModuleFreeGeoCollection(TGeoBlockCollection* collection) { delete collection; }
