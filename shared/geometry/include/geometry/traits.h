// Drafting traits of a geometry block or item: colour, layer, main and thin
// line, thickness, text style and geometry, and the drafting-traits database
// ids the values came from.
//
// Traits cross deliverables through IGeoItemTraits pointers, so the order of
// the 68 virtual operations below is a binary contract: never reorder, insert
// or remove one. TGeoItemTraits adds no virtual operation, not even a
// destructor; its owner destroys it as the concrete class.
#pragma once

#include <string>
#include <utility>

#include "framework/cstring.h"
#include "framework/types.h"

namespace GEOTYPE_DEFINITION {

// A pure interface of 68 operations, nearly all paired getters and setters over one traits record.
// The concrete TGeoItemTraits below keeps each value in a plain field.
class IGeoItemTraits {
 public:
  // Copies traits from another object through this interface. As the concrete copy constructor's
  // note says, factor, thickness, extra value and the modified flag are not carried, which is why
  // TGeoBlock::SetTraits sets those four itself after calling it.
  virtual void CopyFrom(const IGeoItemTraits* source) = 0;
  // TGeoBlock::Clear calls this to bring a block's traits back to their start state while keeping
  // the object itself.
  virtual void ResetDefaults() = 0;
  virtual double GetFactor() const = 0;
  virtual void SetFactor(double factor) = 0;
  virtual double GetThickness() const = 0;
  virtual void SetThickness(double thickness) = 0;
  virtual int GetColorIndex() const = 0;
  virtual void SetColorIndex(int index) = 0;
  virtual CString GetColorName() const = 0;
  virtual void SetColorName(CString name) = 0;
  // The RGB triple is kept apart from the colour index and the colour name; TGeoItemTraits stores
  // it in three fields of its own.
  virtual void SetColorRGB(int red, int green, int blue) = 0;
  // Writes the three components through the given pointers rather than returning them.
  virtual void GetColorRGB(int* red, int* green, int* blue) const = 0;
  virtual CString GetMainLineTypeName() const = 0;
  virtual void SetMainLineTypeName(CString name) = 0;
  virtual int GetMainLineValue() const = 0;
  virtual void SetMainLineValue(int value) = 0;
  virtual int GetMainLineWeight() const = 0;
  virtual void SetMainLineWeight(int weight) = 0;
  virtual CString GetMainLineWeightName() const = 0;
  virtual void SetMainLineWeightName(CString name) = 0;
  virtual double GetMainLineTypeScale() const = 0;
  virtual void SetMainLineTypeScale(double scale) = 0;
  virtual CString GetThinLineTypeName() const = 0;
  virtual void SetThinLineTypeName(CString name) = 0;
  virtual int GetThinLineValue() const = 0;
  virtual void SetThinLineValue(int value) = 0;
  virtual int GetThinLineWeight() const = 0;
  virtual void SetThinLineWeight(int weight) = 0;
  virtual CString GetThinLineWeightName() const = 0;
  virtual void SetThinLineWeightName(CString name) = 0;
  virtual double GetThinLineTypeScale() const = 0;
  virtual void SetThinLineTypeScale(double scale) = 0;
  virtual CString GetTextStyleName() const = 0;
  virtual void SetTextStyleName(CString name) = 0;
  virtual void SetTextHeight(double height) = 0;
  virtual double GetTextHeight() const = 0;
  virtual void SetTextRotation(double rotation) = 0;
  virtual double GetTextRotation() const = 0;
  virtual void SetTextOblique(double oblique) = 0;
  virtual double GetTextOblique() const = 0;
  virtual void SetTextWidthFactor(double factor) = 0;
  virtual double GetTextWidthFactor() const = 0;
  virtual void SetTextVerticalMode(int mode) = 0;
  virtual int GetTextVerticalMode() const = 0;
  virtual void SetTextHorizontalMode(int mode) = 0;
  virtual int GetTextHorizontalMode() const = 0;
  // A second colour index; TGeoItemTraits starts it, like the main one, at kColorByLayer.
  virtual int GetAltColorIndex() const = 0;
  virtual void SetAltColorIndex(int index) = 0;
  // TGeoItemTraits keeps the layer name in a std::wstring field and defines these two accessors
  // out of line, unlike the other names, which it stores as CString.
  virtual CString GetLayerName() const = 0;
  virtual void SetLayerName(CString name) = 0;
  virtual int GetExtraValue() const = 0;
  virtual void SetExtraValue(int value) = 0;
  // The id setters and getters from here to GetLayerId record the drafting-traits database row
  // each value came from. In TGeoItemTraits each id starts at 0, and setting an id leaves the
  // matching value unchanged.
  virtual void SetColorId(int id) = 0;
  virtual int GetColorId() const = 0;
  virtual void SetMainLineTypeId(int id) = 0;
  virtual int GetMainLineTypeId() const = 0;
  virtual void SetThinLineTypeId(int id) = 0;
  virtual int GetThinLineTypeId() const = 0;
  virtual void SetMainLineWeightId(int id) = 0;
  virtual int GetMainLineWeightId() const = 0;
  virtual void SetThinLineWeightId(int id) = 0;
  virtual int GetThinLineWeightId() const = 0;
  virtual void SetTextStyleId(int id) = 0;
  virtual int GetTextStyleId() const = 0;
  virtual void SetLayerId(int id) = 0;
  virtual int GetLayerId() const = 0;
  // None of the inline setters of TGeoItemTraits touch this flag. It changes through this call,
  // through a whole-object copy or assignment, or through TGeoBlock::SetTraits.
  virtual void MarkModified(bool modified) = 0;
  virtual bool IsModified() const = 0;

 protected:
  // Never destroyed through the interface: the owner knows the concrete class.
  ~IGeoItemTraits() = default;
};

// One line of the traits (main or thin).
struct TraitsLineRecord {
  int value = 0;
  CString typeName = "default";
  // A type scale of 0.0 is the start value for both the main and the thin line.
  double typeScale = 0.0;
  int weight = -1;  // by layer
  // Empty until a weight name is set; the numeric weight and this name are set separately.
  CString weightName;
};

// Text settings of the traits; the initializers below are the values a new TGeoItemTraits holds
// until its setters are called.
struct TraitsTextRecord {
  CString styleName = "GOST A";
  // Height starts at -1.0, and rotation, oblique and width factor at 0.0. No setter checks the
  // range of its argument.
  double height = -1.0;
  double rotation = 0.0;
  double oblique = 0.0;
  double widthFactor = 0.0;
  int verticalMode = 0;
  int horizontalMode = 0;
};

// Concrete traits that TGeoBlock creates with std::make_unique and TGeoItem holds as a member. All
// accessors are inline except copying, resetting, RGB and layer name. Being final with a protected
// base destructor, it is destroyed under its own type.
class TGeoItemTraits final : public IGeoItemTraits {
 public:
  // The host's colour index "by layer".
  static constexpr int kColorByLayer = 256;

  // Starts with both colour indexes at kColorByLayer, factor 1.0, line type names "default", line
  // weights -1 and text height -1.0. The RGB triple, thickness, extra value and every id start at
  // 0, and the modified flag starts false.
  TGeoItemTraits() = default;
  // Copies every field, also those CopyFrom leaves alone (factor, thickness,
  // extra value, modified flag).
  TGeoItemTraits(const TGeoItemTraits&) = default;
  // Assignment copies every field as well, so unlike CopyFrom it also overwrites factor,
  // thickness, extra value and the modified flag.
  TGeoItemTraits& operator=(const TGeoItemTraits&) = default;
  ~TGeoItemTraits() = default;

  void CopyFrom(const IGeoItemTraits* source) override;
  void ResetDefaults() override;
  double GetFactor() const override { return m_factor; }
  void SetFactor(double factor) override { m_factor = factor; }
  double GetThickness() const override { return m_thickness; }
  void SetThickness(double thickness) override { m_thickness = thickness; }
  int GetColorIndex() const override { return m_colorIndex; }
  void SetColorIndex(int index) override { m_colorIndex = index; }
  CString GetColorName() const override { return m_colorName; }
  void SetColorName(CString name) override { m_colorName = std::move(name); }
  void SetColorRGB(int red, int green, int blue) override;
  void GetColorRGB(int* red, int* green, int* blue) const override;
  CString GetMainLineTypeName() const override { return m_mainLine.typeName; }
  void SetMainLineTypeName(CString name) override { m_mainLine.typeName = std::move(name); }
  int GetMainLineValue() const override { return m_mainLine.value; }
  void SetMainLineValue(int value) override { m_mainLine.value = value; }
  int GetMainLineWeight() const override { return m_mainLine.weight; }
  void SetMainLineWeight(int weight) override { m_mainLine.weight = weight; }
  CString GetMainLineWeightName() const override { return m_mainLine.weightName; }
  void SetMainLineWeightName(CString name) override { m_mainLine.weightName = std::move(name); }
  double GetMainLineTypeScale() const override { return m_mainLine.typeScale; }
  void SetMainLineTypeScale(double scale) override { m_mainLine.typeScale = scale; }
  CString GetThinLineTypeName() const override { return m_thinLine.typeName; }
  void SetThinLineTypeName(CString name) override { m_thinLine.typeName = std::move(name); }
  int GetThinLineValue() const override { return m_thinLine.value; }
  void SetThinLineValue(int value) override { m_thinLine.value = value; }
  int GetThinLineWeight() const override { return m_thinLine.weight; }
  void SetThinLineWeight(int weight) override { m_thinLine.weight = weight; }
  CString GetThinLineWeightName() const override { return m_thinLine.weightName; }
  void SetThinLineWeightName(CString name) override { m_thinLine.weightName = std::move(name); }
  double GetThinLineTypeScale() const override { return m_thinLine.typeScale; }
  void SetThinLineTypeScale(double scale) override { m_thinLine.typeScale = scale; }
  CString GetTextStyleName() const override { return m_text.styleName; }
  void SetTextStyleName(CString name) override { m_text.styleName = std::move(name); }
  void SetTextHeight(double height) override { m_text.height = height; }
  double GetTextHeight() const override { return m_text.height; }
  void SetTextRotation(double rotation) override { m_text.rotation = rotation; }
  double GetTextRotation() const override { return m_text.rotation; }
  void SetTextOblique(double oblique) override { m_text.oblique = oblique; }
  double GetTextOblique() const override { return m_text.oblique; }
  void SetTextWidthFactor(double factor) override { m_text.widthFactor = factor; }
  double GetTextWidthFactor() const override { return m_text.widthFactor; }
  void SetTextVerticalMode(int mode) override { m_text.verticalMode = mode; }
  int GetTextVerticalMode() const override { return m_text.verticalMode; }
  void SetTextHorizontalMode(int mode) override { m_text.horizontalMode = mode; }
  int GetTextHorizontalMode() const override { return m_text.horizontalMode; }
  int GetAltColorIndex() const override { return m_altColorIndex; }
  void SetAltColorIndex(int index) override { m_altColorIndex = index; }
  CString GetLayerName() const override;
  void SetLayerName(CString name) override;
  int GetExtraValue() const override { return m_extraValue; }
  void SetExtraValue(int value) override { m_extraValue = value; }
  void SetColorId(int id) override { m_colorId = id; }
  int GetColorId() const override { return m_colorId; }
  void SetMainLineTypeId(int id) override { m_mainLineTypeId = id; }
  int GetMainLineTypeId() const override { return m_mainLineTypeId; }
  void SetThinLineTypeId(int id) override { m_thinLineTypeId = id; }
  int GetThinLineTypeId() const override { return m_thinLineTypeId; }
  void SetMainLineWeightId(int id) override { m_mainLineWeightId = id; }
  int GetMainLineWeightId() const override { return m_mainLineWeightId; }
  void SetThinLineWeightId(int id) override { m_thinLineWeightId = id; }
  int GetThinLineWeightId() const override { return m_thinLineWeightId; }
  void SetTextStyleId(int id) override { m_textStyleId = id; }
  int GetTextStyleId() const override { return m_textStyleId; }
  void SetLayerId(int id) override { m_layerId = id; }
  int GetLayerId() const override { return m_layerId; }
  void MarkModified(bool modified) override { m_modified = modified; }
  bool IsModified() const override { return m_modified; }

 private:
  bool m_modified = false;
  // RGB components, each 0 at start, stored separately from m_colorIndex and m_colorName.
  int m_red = 0;
  int m_green = 0;
  int m_blue = 0;
  CString m_colorName;
  int m_colorIndex = kColorByLayer;
  int m_altColorIndex = kColorByLayer;
  // Stored as std::wstring, the only name field not held as CString.
  std::wstring m_layerName;
  TraitsLineRecord m_mainLine;
  TraitsLineRecord m_thinLine;
  double m_thickness = 0.0;
  // Starts at 1.0 where the other numeric fields start at 0 or -1.
  double m_factor = 1.0;
  int m_extraValue = 0;
  TraitsTextRecord m_text;
  // Setting an id leaves m_colorIndex, m_colorName and the RGB triple unchanged.
  int m_colorId = 0;
  int m_mainLineTypeId = 0;
  int m_thinLineTypeId = 0;
  int m_mainLineWeightId = 0;
  int m_thinLineWeightId = 0;
  int m_textStyleId = 0;
  int m_layerId = 0;
};

}  // namespace GEOTYPE_DEFINITION
