// A working drawing, a scratch configuration and the symbol classes, for the
// parser's and the jigs' tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "commands/FxSymbolParser.h"
#include "symbol_fixture.h"
#include "symbols/KvxSymAxis.h"
#include "symbols/KvxSymBound.h"
#include "symbols/KvxSymBreak.h"
#include "symbols/KvxSymGradeLevel.h"
#include "symbols/KvxSymJNode.h"
#include "symbols/KvxSymNote.h"
#include "symbols/KvxSymSection.h"
#include "symbols/KvxSymWeld.h"

namespace kvx::quorintest {

// Initialises the runtime class of each of the eight symbol kinds the jig and parser tests create.
// The jig session calls it before the host session starts, the parser fixture after the drawing is
// set up.
inline void RegisterSymbolClasses() {
  KvxSymSection::rxInit();
  KvxSymBreak::rxInit();
  KvxSymNote::rxInit();
  KvxSymGradeLevel::rxInit();
  KvxSymJNode::rxInit();
  KvxSymAxis::rxInit();
  KvxSymBound::rxInit();
  KvxSymWeld::rxInit();
}

// Everything an object files, as one comparable text.
inline std::string Filed(const ZcDbObject* object) {
  // Each item that dwgOutFields hands the filer becomes one record ended by '|'. %.17g prints
  // enough digits to round-trip a double, so any changed real changes the text.
  kvx::host::ItemFiler filer;
  object->dwgOutFields(&filer);
  std::string text;
  for (const kvx::host::FilerItem& item : filer.items())
    text += kvx::Format("%s %lld %.17g %.17g %.17g %s|", kvx::host::FilerItemTypeName(item.type),
                        static_cast<long long>(item.integer), item.real[0], item.real[1], item.real[2],
                        item.text.c_str());
  return text;
}

inline void AddScope(GEOTYPE_DEFINITION::IGeoBlock& block, DWORD key, double x, double y, int inputType = 2) {
  // The key goes in both as the int first argument and as the key; z and the trailing fields are
  // zero.
  block.GetScopePointBlock()->AddScopePoint(static_cast<int>(key), key, inputType, x, y, 0.0, 0, 0, 0, 0);
}

class ParserTest : public kvx::symtest::SymbolDrawing {
 protected:
  void SetUp() override {
    SymbolDrawing::SetUp();
    RegisterSymbolClasses();
  }
  FxSymbolParser parser;
};

}  // namespace kvx::quorintest
