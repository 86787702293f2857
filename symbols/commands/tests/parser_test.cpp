// The symbol parser: the block layouts of every kind in both directions.
#include "parser_fixture.h"
#include "registry/FxSettings.h"

namespace kvx::quorintest {
namespace {

using GEOTYPE_DEFINITION::IGeoBlock;
using GEOTYPE_DEFINITION::IGeoItem;
using GEOTYPE_DEFINITION::TGeoBlock;
using GEOTYPE_DEFINITION::TGeoPoint;
using kvx::symtest::SetPoints;

// Reads the entity into a block and writes that block back, as an edit whose
// dialog changes nothing does.
template <class Entity>
void EditUnchanged(FxSymbolParser& parser, Entity* entity, bool (FxSymbolParser::*read)(Entity*, IGeoBlock*),
                   bool (FxSymbolParser::*write)(IGeoBlock*, Entity**)) {
  // A fresh block is filled from the entity and must report itself fixed. Write gets the address
  // of this helper's own pointer copy, so the caller's pointer stays as it was whatever write does
  // with it. An ASSERT failing here returns from the helper only.
  TGeoBlock block;
  ASSERT_TRUE((parser.*read)(entity, &block));
  EXPECT_TRUE(block.IsFixed());
  ASSERT_TRUE((parser.*write)(&block, &entity));
}

template <class Entity>
void ExpectEditKeepsEverything(FxSymbolParser& parser, Entity* entity,
                               bool (FxSymbolParser::*read)(Entity*, IGeoBlock*),
                               bool (FxSymbolParser::*write)(IGeoBlock*, Entity**)) {
  // Common traits are set before the snapshot, so the comparison covers colour, linetype scale and
  // line weight as well as the symbol's own data.
  ZcCmColor trueColor;
  trueColor.setRGB(10, 200, 30);
  entity->setColor(trueColor);
  entity->setLinetypeScale(2.5);
  entity->setLineWeight(ZcDb::kLnWt035);
  std::string before = Filed(entity);
  EditUnchanged(parser, entity, read, write);
  EXPECT_EQ(Filed(entity), before);
  // Callers hand over entities made with new; the helper deletes each one after the comparison.
  delete entity;
}

TEST_F(ParserTest, AnEditThatChangesNothingKeepsEveryFiledValue) {
  // RoundzLevel is set before any entity is read, as the level mark's caption depends on it.
  FxSettings().SetDword("", "RoundzLevel", 2);
  SECTIONSIZE size;
  // The eight slots hold distinct values 1.5 … 8.5, so a size landing in the wrong slot on the way
  // back changes the filed text.
  for (int i = 0; i < 8; ++i) size[i] = 1.5 + i;

  auto* section = new KvxSymSection;
  SetPoints(section->GetBasePoints(), {{0, 0, 0}, {40, 0, 0}, {40, 10, 0}});
  section->UpdateSize(size);
  section->SetSubty(102);
  section->SetScale(2.0);
  section->SetCaption("А");
  ExpectEditKeepsEverything(parser, section, &FxSymbolParser::ReadSectionSymbol, &FxSymbolParser::WriteSectionSymbol);

  auto* note = new KvxSymNote;
  SetPoints(note->GetBasePoints(), {{0, 0, 0}, {5, 5, 0}, {20, 5, 0}});
  note->UpdateSize(size);
  note->SetType(402);
  note->SetSubty(3);
  note->SetAngle(15.0);
  note->SetCaption("Надпись");
  note->SetComment("Примечание");
  // Record keys 1 and 2 are what a read and write give back anyway. Records keyed otherwise, such
  // as 5 and 9, come back renumbered 1 and 2.
  note->Records() = {{1, "первая"}, {2, "вторая"}};
  ExpectEditKeepsEverything(parser, note, &FxSymbolParser::ReadNoteSymbol, &FxSymbolParser::WriteNoteSymbol);

  auto* node = new KvxSymJNode;
  SetPoints(node->GetBasePoints(), {{7, 8, 0}});
  node->SetSize(12.0);
  node->SetType(5);
  node->SetSubty(6);
  node->SetCaption("7");
  ExpectEditKeepsEverything(parser, node, &FxSymbolParser::ReadNodeSymbol, &FxSymbolParser::WriteNodeSymbol);

  // The level value travels as its caption, rounded to two decimals here.
  auto* mark = new KvxSymGradeLevel;
  SetPoints(mark->GetBasePoints(), {{0, 0, 0}, {10, 0, 0}, {10, 3, 0}});
  mark->SetSubty(301);
  mark->UpdateSize(size);
  mark->SetLevelValue(12.3456);
  mark->SetComment("верх плиты");
  ExpectEditKeepsEverything(parser, mark, &FxSymbolParser::ReadLevelSymbol, &FxSymbolParser::WriteLevelSymbol);

  // Both axis sets carry records and spacings keyed from 0, with their totals set beside them.
  auto* grid = new KvxSymAxis;
  SetPoints(grid->GetBasePoints(), {{100, 50, 0}});
  grid->SetType(801);
  grid->SetSubty(3);
  grid->SetAngle(30.0);
  grid->SetOlSize(2.0);
  grid->SetSymShift(3.0);
  grid->SetSymDiametr(8.0);
  grid->DimSpacing = 7.0;
  grid->DimOffset = 9.0;
  grid->SetAxPos(VIDU_CODES::kAbBoth);
  grid->SetNxPos(VIDU_CODES::kNmUp);
  grid->SetDimRow(1);
  grid->SetDimTotal(2);
  // A record text holding '|' must come back whole.
  grid->GetRecsAx() = {{0, "А"}, {1, "Б|В"}};
  grid->SpacingsAx = {{0, 0.0}, {1, 6000.0}};
  grid->GetRecsNx() = {{0, "1"}, {1, "2"}, {2, "3"}};
  grid->SpacingsNx = {{0, 0.0}, {1, 3000.0}, {2, 4500.0}};
  grid->SetAxlong(6000.0);
  grid->SetNxlong(7500.0);
  ExpectEditKeepsEverything(parser, grid, &FxSymbolParser::ReadAxisSymbol, &FxSymbolParser::WriteAxisSymbol);

  auto* bound = new KvxSymBound;
  SetPoints(bound->GetBasePoints(), {{0, 0, 0}, {50, 0, 0}, {50, 40, 0}});
  bound->SetType(603);
  bound->SetSubty(2);
  bound->SetWidth(5.0);
  ExpectEditKeepsEverything(parser, bound, &FxSymbolParser::ReadBoundSymbol, &FxSymbolParser::WriteBoundSymbol);

  auto* weld = new KvxSymWeld;
  SetPoints(weld->GetBasePoints(), {{0, 0, 0}, {50, 0, 0}});
  weld->SetType(723);
  weld->SetSubty(723);
  weld->SetWidth(2.0);
  weld->SetTwoSide(1);
  weld->SetEwidth(4.0);
  weld->SetEDivide(2.0);
  weld->SetSublineSz(6.0);
  weld->SetSublineDv(2.5);
  weld->SetInvisible(true);
  weld->SetPlant(false);
  // The hatch goes out as the block's caption, and an empty comment on write leaves it, so the
  // round trip keeps it.
  weld->SetHatch("SPBDBH");
  ExpectEditKeepsEverything(parser, weld, &FxSymbolParser::ReadWeldSymbol, &FxSymbolParser::WriteWeldSymbol);
}

TEST_F(ParserTest, LevelMarkLinkAndSizesTravelThroughParameters) {
  FxSettings().SetDword("", "RoundzLevel", 3);
  KvxSymGradeLevel mark;
  SECTIONSIZE size;
  // The sizes are 10 … 17, so slot i holds 10 + i before every write below.
  for (int i = 0; i < 8; ++i) size[i] = 10.0 + i;
  mark.UpdateSize(size);
  mark.SetLinkedMark(true);
  mark.SetZLevel(4.0);
  mark.SetSubty(301);
  SetPoints(mark.GetBasePoints(), {{0, 0, 0}});
  // The link flag and the Z level both survive an edit that changes nothing.
  EditUnchanged(parser, &mark, &FxSymbolParser::ReadLevelSymbol, &FxSymbolParser::WriteLevelSymbol);
  EXPECT_TRUE(mark.IsLinkedMark());
  EXPECT_EQ(mark.GetZlevel(), 4.0);

  KvxSymGradeLevel* entity = &mark;
  // Each write restores the sizes first, then builds a fresh block with one scope point at key 1
  // and the given parameters. The write goes through the address of entity, which points at mark.
  auto writeParams = [&](std::initializer_list<std::pair<DWORD, double>> params) {
    mark.UpdateSize(size);
    TGeoBlock block;
    AddScope(block, 1, 0, 0);
    for (const auto& p : params) block.SetParam(p.first, p.second);
    parser.WriteLevelSymbol(&block, &entity);
  };
  // Six size parameters (with the link beside them) change no size.
  writeParams({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {9, 1}});
  // Slot 6 still holds 16 and slot 2 still holds 12.
  EXPECT_EQ(mark.GetSize()[6], 16.0);
  EXPECT_EQ(mark.GetSize()[2], 12.0);
  // Seven set sizes 1 … 7 by the mapping; size 8 keeps its value.
  writeParams({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}});
  // Traced: parameter 5 lands in slot 0, 4 in slot 1, 1 in slot 2, 2 in slot 3, 3 in slot 4, 6 in
  // slot 5 and 7 in slot 6; slot 7 keeps 17.
  const double expected[8] = {5, 4, 1, 2, 3, 6, 7, 17};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(mark.GetSize()[i], expected[i]) << i;

  // Parameter 9 of 1 links the mark and 0 or -1 unlinks it. A block without parameter 9 unlinks it
  // too.
  const struct {
    double link;
    bool present, linked;
  } links[] = {{1.0, true, true}, {0.0, true, false}, {-1.0, true, false}, {0.0, false, false}};
  for (const auto& c : links) {
    // Each case starts from the opposite flag, so every case has to change it, and a write that
    // leaves the flag alone fails.
    mark.SetLinkedMark(!c.linked);
    if (c.present)
      writeParams({{9, c.link}});
    else
      writeParams({{1, 1}});
    EXPECT_EQ(mark.IsLinkedMark(), c.linked) << c.link << " " << c.present;
  }
}

TEST_F(ParserTest, LevelCaptionIsReadAsACNumber) {
  FxSettings().SetDword("", "RoundzLevel", 3);
  const struct {
    const char* caption;
    const char* shown;
  } cases[] = {{"12.345", "12.345"}, {"-0.600", "-0.600"}, {"1,5", "1.000"}, {"отм", "0.000"}, {"", "0.000"}};
  for (const auto& c : cases) {
    KvxSymGradeLevel mark;
    mark.SetCaption("старый");
    KvxSymGradeLevel* entity = &mark;
    TGeoBlock block;
    AddScope(block, 1, 0, 0);
    block.GetExtData()->SetCaption(c.caption);
    block.GetExtData()->SetSubtype(302);
    ASSERT_TRUE(parser.WriteLevelSymbol(&block, &entity));
    EXPECT_EQ(std::string(mark.GetCaption()), c.shown) << c.caption;
    EXPECT_FALSE(mark.HasOutLine());  // one scope point
  }
  // An outlined Z mark needs more than one scope point; a 301 never switches it on.
  for (DWORD subtype : {302u, 301u}) {
    KvxSymGradeLevel mark;
    KvxSymGradeLevel* entity = &mark;
    TGeoBlock block;
    AddScope(block, 1, 0, 0);
    AddScope(block, 2, 5, 0);
    // With two scope points, only subtype 302 turns the outline on.
    block.GetExtData()->SetSubtype(subtype);
    parser.WriteLevelSymbol(&block, &entity);
    EXPECT_EQ(mark.HasOutLine(), subtype == 302);
  }
}

TEST_F(ParserTest, SectionKeepsPointsAndSizesOfAnEmptyBlock) {
  KvxSymSection section;
  SetPoints(section.GetBasePoints(), {{1, 1, 0}, {2, 2, 0}});
  SECTIONSIZE size;
  size[2] = 9.0;
  section.UpdateSize(size);
  section.SetCaption("А");
  KvxSymSection* entity = &section;
  // This block has no scope points, one parameter, a negative scale and an empty caption. The
  // write still succeeds, and the section keeps its points, its caption and its slot 2 of 9,
  // though parameter 1 maps to slot 2. It ends with scale 1.0.
  TGeoBlock empty;
  empty.SetParam(1, 5.0);
  empty.SetScale(-2.0);
  empty.GetExtData()->SetSubtype(102);
  empty.GetExtData()->SetCaption("");
  ASSERT_TRUE(parser.WriteSectionSymbol(&empty, &entity));
  EXPECT_EQ(section.GetSize()[2], 9.0);
  EXPECT_EQ(section.GetBasePoints().size(), 2u);
  EXPECT_EQ(section.GetScale(), 1.0);
  EXPECT_EQ(section.GetSubty(), 102u);
  EXPECT_EQ(std::string(section.GetCaption()), "А");

  // Parameters 1 … 6 give size members 2, 3, 4, 1, 0, 5; a point already held stays.
  TGeoBlock block;
  for (DWORD n = 1; n <= 6; ++n) block.SetParam(n, n);
  // Key 1 is held already, so (1, 1) stays and 50, 50 is dropped. Key 3 was not held, so it is
  // taken at 3, 3.
  AddScope(block, 1, 50, 50);
  AddScope(block, 3, 3, 3);
  parser.WriteSectionSymbol(&block, &entity);
  // This is the same mapping as the level mark's first six slots.
  const double expected[6] = {5, 4, 1, 2, 3, 6};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(section.GetSize()[i], expected[i]) << i;
  kvx::symtest::ExpectPoint(section.GetBasePoints()[1], 1, 1);
  kvx::symtest::ExpectPoint(section.GetBasePoints()[3], 3, 3);
}

TEST_F(ParserTest, BreakParametersAndFixedPoints) {
  const struct {
    std::vector<double> params;
    double size, shelf, ratio;
  } cases[] = {{{0.0, 0.0, 0.0}, 5.0, 3.5, 0.0}, {{}, 5.0, 3.5, 0.05}, {{-4.0, 2.0, 0.2}, 5.0, 2.0, 0.2}};
  for (const auto& c : cases) {
    KvxSymBreak brk;
    KvxSymBreak* entity = &brk;
    TGeoBlock block;
    for (size_t i = 0; i < c.params.size(); ++i) block.SetParam(static_cast<DWORD>(i + 1), c.params[i]);
    parser.WriteBreakSymbol(&block, &entity);
    EXPECT_EQ(brk.GetSize(), c.size);
    EXPECT_EQ(brk.GetOutShelf(), c.shelf);
    EXPECT_EQ(brk.GetRatio(), c.ratio);
  }
  for (int inputType : {1, 0}) {
    KvxSymBreak brk;
    SetPoints(brk.GetBasePoints(), {{1, 1, 0}, {2, 2, 0}, {3, 3, 0}, {4, 4, 0}});
    KvxSymBreak* entity = &brk;
    TGeoBlock block;
    // Input type 1 makes the break fixed, with width the x of point 3 (40) and height the y of
    // point 2 (25). Type 0 leaves it free with both at 0.
    AddScope(block, 2, 0, 25.0, inputType);
    AddScope(block, 3, 40.0, 0, inputType);
    parser.WriteBreakSymbol(&block, &entity);
    EXPECT_EQ(brk.GetBasePoints().size(), 2u);  // replaced, also the keys the block lacks
    EXPECT_EQ(brk.IsFixed(), inputType == 1);
    EXPECT_EQ(brk.Width(), inputType == 1 ? 40.0 : 0.0);
    EXPECT_EQ(brk.Height(), inputType == 1 ? 25.0 : 0.0);
  }
  KvxSymBreak brk;
  brk.SetSubty(203);
  TGeoBlock block;
  block.SetType(7);
  // Reading writes the subtype 203 into both the block's type, over the 7 set before, and its
  // subtype.
  parser.ReadBreakSymbol(&brk, &block);
  EXPECT_EQ(block.GetType(), 203u);
  EXPECT_EQ(block.GetSubtype(), 203u);
}

TEST_F(ParserTest, NoteLinesTravelAsTextItems) {
  KvxSymNote note;
  note.Records() = {{5, "пять"}, {9, "девять"}};
  TGeoBlock block;
  // Two records keyed 5 and 9 become items keyed 1 and 2 of type 7, whose ids carry the old keys.
  ASSERT_TRUE(parser.ReadNoteSymbol(&note, &block));
  ASSERT_EQ(block.GetItemCount(), 2);
  TGeoBlock copy;
  for (DWORD key : {1u, 2u}) {
    IGeoItem* item = block.GetItemCollection()->GetItem(key);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetType(), 7u);
    EXPECT_EQ(item->GetId(), key == 1 ? 5u : 9u);
  }
  // Written back, records take the items' keys; an item of another type
  // still gives a line. The note's earlier lines go.
  block.AddItem(4, 3, nullptr, "третья", 0);
  KvxSymNote* entity = &note;
  // The added item under key 4 comes back as the third record, after the two that were read.
  ASSERT_TRUE(parser.WriteNoteSymbol(&block, &entity));
  EXPECT_EQ(note.GetRecords(), (KvxNoteRecords{{1, "пять"}, {2, "девять"}, {3, "третья"}}));

  TGeoBlock empty;
  empty.GetExtData()->SetCaption("Надпись");
  // A block without items fails the write, and the note keeps its three lines.
  EXPECT_FALSE(parser.WriteNoteSymbol(&empty, &entity));
  EXPECT_EQ(note.GetRecords().size(), 3u);
}

TEST_F(ParserTest, AxisGridAxesTravelAsItemsWithPoints) {
  KvxSymAxis grid;
  grid.GetRecsAx() = {{0, "А"}, {1, "Б"}};
  grid.SpacingsAx = {{0, 0.0}, {1, 6000.0}};
  grid.GetRecsNx() = {{0, "1"}, {1, "2"}, {2, "3"}};
  grid.SpacingsNx = {{0, 0.0}, {1, 3000.0}, {2, 3000.0}};
  TGeoBlock block;
  // Parameter 20 is set before the read; after it the map holds 14 parameters.
  block.SetParam(20, 1.0);
  ASSERT_TRUE(parser.ReadAxisSymbol(&grid, &block));
  EXPECT_EQ(block.GetParamMap()->GetCount(), 14);
  const DWORD types[] = {7, 7, 4, 4, 4};
  // Keys 0 and 1 hold the two Ax records as type 7, and keys 2 to 4 the three Nx records as type
  // 4. Each item's point reference 1 is its key plus one.
  for (DWORD key = 0; key < 5; ++key) {
    IGeoItem* item = block.GetItemCollection()->GetItem(key);
    ASSERT_NE(item, nullptr) << key;
    EXPECT_EQ(item->GetType(), types[key]);
    EXPECT_EQ(GEOTYPE_DEFINITION::LookupPointRef(item->GetPointRefs(), 1), key + 1);
  }
  block.AddItem(6, 9, nullptr, "круг", 0);  // ignored
  KvxSymAxis back;
  KvxSymAxis* entity = &back;
  ASSERT_TRUE(parser.WriteAxisSymbol(&block, &entity));
  EXPECT_EQ(back.GetRecsAx(), grid.GetRecsAx());
  EXPECT_EQ(back.GetRecsNx(), grid.GetRecsNx());
  EXPECT_EQ(back.SpacingsAx, grid.SpacingsAx);
  EXPECT_EQ(back.SpacingsNx, grid.SpacingsNx);

  const struct {
    double p13, p15;
    int rows;
    bool explode;
  } cases[] = {{2.9, 1.0, 2, true}, {-0.5, 0.0, 0, false}};
  for (const auto& c : cases) {
    block.SetParam(13, c.p13);
    block.SetParam(15, c.p15);
    parser.WriteAxisSymbol(&block, &entity);
    EXPECT_EQ(back.DimRow(), c.rows);
    EXPECT_EQ(back.IsExplodeState(), c.explode);
  }
}

TEST_F(ParserTest, BoundaryAndWeldKindsFollowTheirType) {
  const struct {
    DWORD type;
    bool twoSided;
  } bounds[] = {{601, false}, {603, false}, {602, true}, {0, true}};
  for (const auto& c : bounds) {
    KvxSymBound bound;
    KvxSymBound* entity = &bound;
    TGeoBlock block;
    block.SetType(c.type);
    ASSERT_TRUE(parser.WriteBoundSymbol(&block, &entity));
    EXPECT_EQ(bound.IsTwoSide(), c.twoSided) << c.type;
    EXPECT_EQ(bound.Width(), 0.0);
  }
  const struct {
    DWORD type;
    double twoSide, invisible;
    bool plant, isInvisible;
    int sides;
  } welds[] = {{714, 1.9, 0.999, true, false, 1}, {720, 0.0, 1.0, true, true, 0}, {721, 2.0, 1.0, false, true, 2},
               {700, 0.0, 0.0, false, false, 0}};
  for (const auto& c : welds) {
    KvxSymWeld weld;
    weld.SetHatch("SPBDBH");
    KvxSymWeld* entity = &weld;
    TGeoBlock block;
    block.SetType(c.type);
    block.SetParam(2, c.twoSide);
    block.SetParam(7, c.invisible);
    ASSERT_TRUE(parser.WriteWeldSymbol(&block, &entity));
    EXPECT_EQ(weld.IsPlant(), c.plant) << c.type;
    EXPECT_EQ(weld.IsInvisible(), c.isInvisible) << c.type;
    EXPECT_EQ(weld.IsTwoSide(), c.sides) << c.type;
    EXPECT_EQ(std::string(weld.HatchName()), "SPBDBH");  // an empty comment keeps the hatch
    // A comment on the next write replaces the hatch, and a read puts the hatch in the caption
    // with an empty comment.
    block.GetExtData()->SetComment("SPBDGRND");
    parser.WriteWeldSymbol(&block, &entity);
    EXPECT_EQ(std::string(weld.HatchName()), "SPBDGRND");
    TGeoBlock read;
    parser.ReadWeldSymbol(&weld, &read);
    EXPECT_EQ(std::string(read.GetExtData()->GetCaption()), "SPBDGRND");
    EXPECT_TRUE(read.GetExtData()->GetComment().IsEmpty());
  }
}

TEST_F(ParserTest, TraitsOfTheBlockGoOntoTheEntity) {
  KvxSymJNode node;
  TGeoBlock block;
  // Traits read from a node never styled are colour index 256, weight -1 (also as the text "-1"),
  // linetype ByLayer and layer "0".
  ASSERT_TRUE(parser.ReadNodeSymbol(&node, &block));
  const GEOTYPE_DEFINITION::IGeoItemTraits* traits = block.GetTraits();
  EXPECT_EQ(traits->GetColorIndex(), 256);
  EXPECT_TRUE(traits->GetColorName().IsEmpty());
  EXPECT_EQ(traits->GetMainLineWeight(), -1);
  EXPECT_EQ(std::string(traits->GetMainLineWeightName()), "-1");
  EXPECT_EQ(std::string(traits->GetThinLineTypeName()), "ByLayer");
  EXPECT_EQ(std::string(traits->GetLayerName()), "0");

  // Traits never set: colour by layer, an unknown linetype the host refuses.
  TGeoBlock fresh;
  AddScope(fresh, 1, 0, 0);
  fresh.GetTraits()->SetColorIndex(3);
  fresh.GetTraits()->SetMainLineWeight(50);
  KvxSymJNode* entity = &node;
  // Colour index 3 and weight 50 reach the entity as colour 3 and kLnWt050, and the linetype ends
  // up ByLayer.
  ASSERT_TRUE(parser.WriteNodeSymbol(&fresh, &entity));
  EXPECT_EQ(node.colorIndex(), 3);
  EXPECT_EQ(std::string(node.linetype()), "ByLayer");
  EXPECT_EQ(node.lineWeight(), ZcDb::kLnWt050);
}

}  // namespace
}  // namespace kvx::quorintest
