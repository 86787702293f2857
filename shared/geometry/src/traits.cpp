/*
 * Resets and copies drawing traits: colors, main and thin line type and weight, text style and
 * layer. ResetDefaults puts the color indexes back to by-layer, resets both line records while
 * keeping their weight names, and resets thickness, factor, extra value and the text record.
 * CopyFrom copies names, values and ids through the IGeoItemTraits getters and setters, but not
 * thickness, factor or extra value. The layer name is stored wide and converted to UTF-8 at the
 * accessors.
 */
#include "geometry/traits.h"

namespace GEOTYPE_DEFINITION {

namespace {
// Back to the defaults; the lineweight name is no default value and stays.
void ResetLine(TraitsLineRecord& line) {
  // The name is saved before the assignment, because assigning a default record overwrites every
  // member, the name included.
  CString weightName = line.weightName;
  line = TraitsLineRecord();
  line.weightName = weightName;
}
}  // namespace

// RGB components and the layer name are not touched here, so a reset block keeps its layer.
void TGeoItemTraits::ResetDefaults() {
  m_colorIndex = kColorByLayer;
  m_altColorIndex = kColorByLayer;
  ResetLine(m_mainLine);
  ResetLine(m_thinLine);
  m_thickness = 0.0;
  m_factor = 1.0;
  m_extraValue = 0;
  m_text = TraitsTextRecord();
}

// Names are set before ids, and the color goes through GetColorRGB into locals. Thickness, factor,
// extra value and the modified mark are not copied, so the target keeps its own.
void TGeoItemTraits::CopyFrom(const IGeoItemTraits* source) {
  SetColorName(source->GetColorName());
  // The three components are read through out-pointers and then set together as one triple.
  int red = 0, green = 0, blue = 0;
  source->GetColorRGB(&red, &green, &blue);
  SetColorRGB(red, green, blue);
  SetTextStyleName(source->GetTextStyleName());
  SetTextHeight(source->GetTextHeight());
  SetTextRotation(source->GetTextRotation());
  SetTextOblique(source->GetTextOblique());
  SetTextWidthFactor(source->GetTextWidthFactor());
  SetTextVerticalMode(source->GetTextVerticalMode());
  SetTextHorizontalMode(source->GetTextHorizontalMode());
  SetLayerName(source->GetLayerName());
  SetColorIndex(source->GetColorIndex());
  SetAltColorIndex(source->GetAltColorIndex());
  SetMainLineTypeName(source->GetMainLineTypeName());
  SetMainLineValue(source->GetMainLineValue());
  SetMainLineWeight(source->GetMainLineWeight());
  SetMainLineWeightName(source->GetMainLineWeightName());
  SetMainLineTypeScale(source->GetMainLineTypeScale());
  SetThinLineTypeName(source->GetThinLineTypeName());
  SetThinLineValue(source->GetThinLineValue());
  SetThinLineWeight(source->GetThinLineWeight());
  SetThinLineWeightName(source->GetThinLineWeightName());
  SetThinLineTypeScale(source->GetThinLineTypeScale());
  SetColorId(source->GetColorId());
  SetMainLineTypeId(source->GetMainLineTypeId());
  SetThinLineTypeId(source->GetThinLineTypeId());
  SetMainLineWeightId(source->GetMainLineWeightId());
  SetThinLineWeightId(source->GetThinLineWeightId());
  SetTextStyleId(source->GetTextStyleId());
  SetLayerId(source->GetLayerId());
}

void TGeoItemTraits::SetColorRGB(int red, int green, int blue) {
  m_red = red;
  m_green = green;
  m_blue = blue;
}

// All three pointers are written without a check, so none may be null.
void TGeoItemTraits::GetColorRGB(int* red, int* green, int* blue) const {
  *red = m_red;
  *green = m_green;
  *blue = m_blue;
}

// The layer name is kept wide, as the host's layer records keep it; the
// conversion round-trips every valid text.
CString TGeoItemTraits::GetLayerName() const { return CString(kvx::WideToUtf8(m_layerName)); }

// The UTF-8 bytes from str() are stored converted to wide; GetLayerName converts them back on each
// call and returns a new CString.
void TGeoItemTraits::SetLayerName(CString name) { m_layerName = kvx::Utf8ToWide(name.str()); }

}  // namespace GEOTYPE_DEFINITION
