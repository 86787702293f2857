// The note, node mark and level mark converters.
#include "ParserFrame.h"
#include "commands/FxSymbolParser.h"
#include "symbols/KvxSymGradeLevel.h"
#include "symbols/KvxSymJNode.h"
#include "symbols/KvxSymNote.h"

using namespace kvx::quorin;
using GEOTYPE_DEFINITION::IGeoItem;
using GEOTYPE_DEFINITION::TGeoItem;
using GEOTYPE_DEFINITION::TGeoItemCollection;

bool FxSymbolParser::WriteNoteSymbol(IGeoBlock* block, KvxSymNote** entity) {
  if (block == nullptr || entity == nullptr || *entity == nullptr || block->IsEmpty()) return false;
  KvxSymNote* note = *entity;
  kvx::GuardedCall([&] {
    ScopeToBase(block, note->GetBasePoints());
    SECTIONSIZE size = SizeFromParams(block, 8, SECTIONSIZE());
    KvxNoteRecords& records = note->Records();
    records.clear();
    ForEachItem(block->GetItemCollection(), [&](DWORD key, IGeoItem* item) { records[key] = item->GetText(); });
    note->UpdateSize(size);
    note->SetScale(block->GetScale());
    note->SetType(block->GetExtData()->GetType());
    note->SetSubty(block->GetExtData()->GetSubtype());
    note->SetAngle(block->GetAngle());
    if (!Caption(block).IsEmpty()) note->SetCaption(Caption(block));
    if (!Comment(block).IsEmpty()) note->SetComment(Comment(block));
  });
  kvx::GuardedCall([&] { ApplyTraits(block, note); });
  return true;
}

bool FxSymbolParser::ReadNoteSymbol(KvxSymNote* entity, IGeoBlock* block) {
  return kvx::GuardedCall([&] {
    BaseToScope(entity->GetBasePoints(), block);
    // Lines go into the block under 1, 2, 3 … in key order; each keeps its
    // record's key as its id.
    TGeoItemCollection lines;
    for (const auto& record : entity->GetRecords()) {
      TGeoItem item;
      item.SetType(GEOTYPE_DEFINITION::GEO_ITEM_TEXT);
      item.SetText(record.second);
      item.SetId(record.first);
      lines.AddItem(record.first, &item);
    }
    DWORD next = 1;
    ForEachItem(&lines, [&](DWORD, IGeoItem* item) { block->GetItemCollection()->AddItem(next++, item); });
    SizeToParams(entity->GetSize(), block, 8);
    block->SetScale(entity->GetScale());
    block->SetType(entity->GetType());
    block->SetSubtype(entity->GetSubty());
    block->SetAngle(entity->GetAngle());
    block->GetExtData()->SetCaption(entity->GetCaption());
    block->GetExtData()->SetComment(entity->GetComment());
    FinishRead(entity, block);
  });
}

bool FxSymbolParser::WriteNodeSymbol(IGeoBlock* block, KvxSymJNode** entity) {
  if (block == nullptr || entity == nullptr || *entity == nullptr || block->IsEmpty()) return false;
  KvxSymJNode* node = *entity;
  ScopeToBase(block, node->GetBasePoints());
  if (!ParamMapEmpty(block)) node->SetSize(block->GetParam(1));
  node->SetScale(block->GetScale());
  node->SetType(block->GetExtData()->GetType());
  node->SetSubty(block->GetExtData()->GetSubtype());
  if (!Caption(block).IsEmpty()) node->SetCaption(Caption(block));
  kvx::GuardedCall([&] { ApplyTraits(block, node); });
  return true;
}

bool FxSymbolParser::ReadNodeSymbol(KvxSymJNode* entity, IGeoBlock* block) {
  if (entity == nullptr || block == nullptr) return false;
  return kvx::GuardedCall([&] {
    BaseToScope(entity->GetBasePoints(), block);
    block->GetExtData()->SetCaption(entity->GetCaption());
    block->SetParam(1, entity->GetSize());
    block->SetScale(entity->GetScale());
    // The write direction always applies the block's type and subtype, so
    // they travel both ways: an edit that leaves them alone keeps them.
    block->SetType(entity->GetType());
    block->SetSubtype(entity->GetSubty());
    FinishRead(entity, block);
  });
}

namespace {
// Parameter 9 carries the level mark's link; parameters 1 … 8 its sizes.
constexpr DWORD kLinkParam = 9;

int SizeParamCount(const IGeoBlock* block) {
  int count = 0;
  for (DWORD n = 1; n <= 8; ++n) count += HasParam(block, n) ? 1 : 0;
  return count;
}
}  // namespace

bool FxSymbolParser::WriteLevelSymbol(IGeoBlock* block, KvxSymGradeLevel** entity) {
  if (block == nullptr || entity == nullptr || *entity == nullptr || block->IsEmpty()) return false;
  KvxSymGradeLevel* mark = *entity;
  ScopeToBase(block, mark->GetBasePoints());
  // Seven size parameters (the link does not count) set the sizes; a size
  // whose parameter is missing keeps its value, so a block read from the
  // mark (parameters 1 … 7) gives every size back unchanged.
  if (SizeParamCount(block) >= 7) {
    SECTIONSIZE size = mark->GetSize();
    for (int n = 0; n < 8; ++n)
      if (HasParam(block, n + 1)) size[kSizeOfParam[n]] = block->GetParam(n + 1);
    mark->UpdateSize(size);
  }
  mark->SetLinkedMark(block->GetParam(kLinkParam) > 0.0);
  mark->SetScale(block->GetScale());
  mark->SetSubty(block->GetExtData()->GetSubtype());
  if (block->GetExtData()->GetSubtype() == 302 && block->GetScopePointBlock()->GetCount() > 1)
    mark->SetHasOutLine(true);
  // The value travels as its rounded caption, which the dialog may write in a
  // form of its own ("12.346000*3" for "12.346"): a caption that stands for
  // the value the mark shows keeps the stored value instead of its rounding.
  CString caption = Caption(block);
  const double value = caption.IsEmpty() ? 0.0 : kvx::Atof(caption);
  if (caption.IsEmpty() || !mark->ShowsLevel(value)) mark->SetLevelValue(value);
  if (!Comment(block).IsEmpty()) mark->SetComment(Comment(block));
  kvx::GuardedCall([&] { ApplyTraits(block, mark); });
  return true;
}

bool FxSymbolParser::ReadLevelSymbol(KvxSymGradeLevel* entity, IGeoBlock* block) {
  if (entity == nullptr || block == nullptr) return false;
  return kvx::GuardedCall([&] {
    block->Clear();
    BaseToScope(entity->GetBasePoints(), block);
    SizeToParams(entity->GetSize(), block, 7);
    block->SetParam(kLinkParam, entity->IsLinkedMark() ? 1.0 : 0.0);
    block->SetScale(entity->GetScale());
    block->SetType(entity->GetSubty());
    block->SetSubtype(entity->GetSubty());
    block->GetExtData()->SetCaption(entity->GetCaption());
    block->GetExtData()->SetComment(entity->GetComment());
    FinishRead(entity, block);
  });
}
