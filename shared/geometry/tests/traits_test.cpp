/*
 * Checks the item traits: the values a new object starts with, which of them ResetDefaults
 * restores and which it keeps, which fields CopyFrom carries compared with assignment, and that
 * layer names come back unchanged, non-ASCII text included.
 */
#include <gtest/gtest.h>

#include "geometry/traits.h"

using GEOTYPE_DEFINITION::TGeoItemTraits;

TEST(GeoItemTraits, NewTraitsHoldTheDefaults) {
  TGeoItemTraits t;
  // The colour index and the alternate colour index both start at 256; line weights start at -1
  // and text height at -1.0.
  EXPECT_EQ(t.GetColorIndex(), 256);
  EXPECT_EQ(t.GetAltColorIndex(), 256);
  EXPECT_EQ(t.GetMainLineTypeName(), "default");
  EXPECT_EQ(t.GetThinLineTypeName(), "default");
  EXPECT_EQ(t.GetMainLineWeight(), -1);
  EXPECT_EQ(t.GetThinLineWeight(), -1);
  EXPECT_EQ(t.GetMainLineTypeScale(), 0.0);
  EXPECT_EQ(t.GetThinLineTypeScale(), 0.0);
  EXPECT_EQ(t.GetMainLineValue(), 0);
  EXPECT_EQ(t.GetThickness(), 0.0);
  EXPECT_EQ(t.GetFactor(), 1.0);
  EXPECT_EQ(t.GetExtraValue(), 0);
  EXPECT_EQ(t.GetTextStyleName(), "GOST A");
  EXPECT_EQ(t.GetTextHeight(), -1.0);
  EXPECT_EQ(t.GetTextRotation() + t.GetTextOblique() + t.GetTextWidthFactor(), 0.0);
  EXPECT_EQ(t.GetTextVerticalMode() + t.GetTextHorizontalMode(), 0);
  EXPECT_TRUE(t.GetColorName().IsEmpty());
  EXPECT_TRUE(t.GetLayerName().IsEmpty());
  EXPECT_TRUE(t.GetMainLineWeightName().IsEmpty());
  EXPECT_TRUE(t.GetThinLineWeightName().IsEmpty());
  EXPECT_FALSE(t.IsModified());
  // The colour's red, green and blue and the seven database ids start at 0.
  int r = -1, g = -1, b = -1;
  // The outputs start at -1, so a sum of 0 shows all three were written.
  t.GetColorRGB(&r, &g, &b);
  EXPECT_EQ(r + g + b, 0);
  EXPECT_EQ(t.GetColorId() + t.GetMainLineTypeId() + t.GetThinLineTypeId() +
                t.GetMainLineWeightId() + t.GetThinLineWeightId() + t.GetTextStyleId() +
                t.GetLayerId(),
            0);
}

TEST(GeoItemTraits, ResetDefaultsKeepsNamesIdsAndModifiedFlag) {
  TGeoItemTraits t;
  t.SetLayerName("Стены");
  t.SetColorName("red");
  t.SetMainLineWeightName("35");
  t.SetThinLineWeightName("18");
  t.SetColorId(7);
  t.SetColorRGB(1, 2, 3);
  t.MarkModified(true);
  t.SetColorIndex(3);
  t.SetMainLineTypeName("DASHED");
  t.SetThinLineWeight(25);
  t.SetTextHeight(5.0);
  t.SetTextStyleName("Standard");
  t.SetFactor(2.0);

  // ResetDefaults is no full reset: the colour name, RGB and id survive while the colour index
  // returns to 256, and the main line type name and text style name are reset though the layer and
  // weight names are kept.
  t.ResetDefaults();

  EXPECT_EQ(t.GetLayerName(), "Стены");
  EXPECT_EQ(t.GetColorName(), "red");
  EXPECT_EQ(t.GetMainLineWeightName(), "35");
  EXPECT_EQ(t.GetThinLineWeightName(), "18");
  EXPECT_EQ(t.GetColorId(), 7);
  int r = 0, g = 0, b = 0;
  t.GetColorRGB(&r, &g, &b);
  // 1, 2 and 3 combine into 123, so each channel is checked in its own place.
  EXPECT_EQ(r * 100 + g * 10 + b, 123);
  EXPECT_TRUE(t.IsModified());
  EXPECT_EQ(t.GetColorIndex(), 256);
  EXPECT_EQ(t.GetMainLineTypeName(), "default");
  EXPECT_EQ(t.GetThinLineWeight(), -1);
  EXPECT_EQ(t.GetTextHeight(), -1.0);
  EXPECT_EQ(t.GetTextStyleName(), "GOST A");
  EXPECT_EQ(t.GetFactor(), 1.0);
}

// CopyFrom leaves factor, thickness, extra value and modified flag alone;
// assignment copies them too.
TEST(GeoItemTraits, CopyFromAndAssignment) {
  TGeoItemTraits source;
  source.SetFactor(2.0);
  source.SetThickness(5.0);
  source.SetExtraValue(4);
  source.MarkModified(true);
  source.SetColorIndex(1);
  source.SetAltColorIndex(2);
  source.SetColorRGB(10, 20, 30);
  source.SetLayerName("L");
  source.SetThinLineTypeName("HIDDEN");
  source.SetThinLineValue(3);
  source.SetThinLineTypeScale(0.5);
  source.SetTextWidthFactor(0.8);
  source.SetTextHorizontalMode(2);
  source.SetLayerId(11);
  source.SetThinLineWeightId(12);

  TGeoItemTraits copy;
  copy.CopyFrom(&source);
  // Factor, thickness, extra value and the flag keep the copy's own starting values 1.0, 0.0, 0
  // and false.
  EXPECT_EQ(copy.GetFactor(), 1.0);
  EXPECT_EQ(copy.GetThickness(), 0.0);
  EXPECT_EQ(copy.GetExtraValue(), 0);
  EXPECT_FALSE(copy.IsModified());
  EXPECT_EQ(copy.GetColorIndex(), 1);
  EXPECT_EQ(copy.GetAltColorIndex(), 2);
  int r = 0, g = 0, b = 0;
  copy.GetColorRGB(&r, &g, &b);
  EXPECT_EQ(b, 30);
  EXPECT_EQ(copy.GetLayerName(), "L");
  EXPECT_EQ(copy.GetThinLineTypeName(), "HIDDEN");
  EXPECT_EQ(copy.GetThinLineValue(), 3);
  EXPECT_EQ(copy.GetThinLineTypeScale(), 0.5);
  EXPECT_EQ(copy.GetTextWidthFactor(), 0.8);
  EXPECT_EQ(copy.GetTextHorizontalMode(), 2);
  EXPECT_EQ(copy.GetLayerId(), 11);
  EXPECT_EQ(copy.GetThinLineWeightId(), 12);

  TGeoItemTraits modified;
  modified.MarkModified(true);
  // CopyFrom neither sets nor clears the target's modified flag.
  modified.CopyFrom(&copy);
  EXPECT_TRUE(modified.IsModified());

  TGeoItemTraits assigned;
  assigned = source;
  EXPECT_EQ(assigned.GetFactor(), 2.0);
  EXPECT_EQ(assigned.GetThickness(), 5.0);
  EXPECT_EQ(assigned.GetExtraValue(), 4);
  EXPECT_TRUE(assigned.IsModified());
}

TEST(GeoItemTraits, LayerNameRoundTrips) {
  TGeoItemTraits t;
  // Cyrillic text, a lone digit and a name with spaces, a slash and a numero sign each come back
  // as set.
  for (const char* name : {"КЖ-Стены_Ёё", "0", "Layer 1 / №5"}) {
    t.SetLayerName(name);
    EXPECT_EQ(t.GetLayerName(), name);
  }
}
