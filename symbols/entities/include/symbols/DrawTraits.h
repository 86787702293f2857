// Traits that a symbol sets around one primitive and then gives back.
#pragma once

#include "host/graphics/gi.h"

namespace kvx {
namespace sym {

// A fill type ("always" unless said) for as long as it lives.
class ScopedFill {
 public:
  explicit ScopedFill(ZcGiWorldDraw* mode, ZcGiFillType fill = kZcGiFillAlways)
      : m_traits(mode->subEntityTraits()), m_fill(m_traits.fillType()) {
    m_traits.setFillType(fill);
  }
  ~ScopedFill() { m_traits.setFillType(m_fill); }
  ScopedFill(const ScopedFill&) = delete;
  ScopedFill& operator=(const ScopedFill&) = delete;

 private:
  ZcGiSubEntityTraits& m_traits;
  ZcGiFillType m_fill;
};

// A line weight for as long as it lives.
class ScopedLineWeight {
 public:
  ScopedLineWeight(ZcGiWorldDraw* mode, ZcDb::LineWeight weight)
      : m_traits(mode->subEntityTraits()), m_weight(m_traits.lineWeight()) {
    m_traits.setLineWeight(weight);
  }
  ~ScopedLineWeight() { m_traits.setLineWeight(m_weight); }
  ScopedLineWeight(const ScopedLineWeight&) = delete;
  ScopedLineWeight& operator=(const ScopedLineWeight&) = delete;

 private:
  ZcGiSubEntityTraits& m_traits;
  ZcDb::LineWeight m_weight;
};

}  // namespace sym
}  // namespace kvx
