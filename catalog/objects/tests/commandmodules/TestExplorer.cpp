// The tests' explorer: it stands where the catalog explorer ("RNM.DLL")
// stands, with its exports and their signatures, and where the settings
// module ("WENCFG.DLL") stands with "SettingsDialog".
//   select exports: "ExploreDialog" answers the number typed; "DlgAbout",
//     "HelpDocument" and "SettingsDialog" answer 0;
//   value exports: "GlobalScale" and "ObjectScale" say the block's scale,
//     "Scale" the current value;
//   geometry exports: ask "Блоков:" for how many blocks to return ("null":
//     no collection at all; "bare": one block that cannot be placed); a
//     given block that is not empty comes back with its scale doubled, else
//     the sample object with the given block's type and subtype;
//     "ModuleFreeGeoBlock" frees what they returned.
#include <cstdio>

#include "TestModule.h"
#include "geometry/geometry.h"
#include "geospace/HostServices.h"
#include "sample_object.h"

using GEOTYPE_DEFINITION::IGeoBlock;
using GEOTYPE_DEFINITION::TGeoBlockCollection;
using kvx::testmodules::Answer;
using kvx::testmodules::AnswerNumber;
using kvx::testmodules::Owner;

namespace {

TGeoBlockCollection* Geometry(const char* name, HWND owner, GEOSPACE::IDrawingSpace* space, IGeoBlock* block) {
  zcutPrintf("\n[RNM] %s owner=%s space=%s type=%lu subtype=%lu fixed=%d empty=%d", name, Owner(owner),
             space != nullptr && space->GetDatabase() == zcdbHostApplicationServices()->workingDatabase() ? "working"
                                                                                                          : "other",
             static_cast<unsigned long>(block->GetType()), static_cast<unsigned long>(block->GetSubtype()),
             block->IsFixed() ? 1 : 0, block->IsEmpty() ? 1 : 0);
  std::string answer = Answer("\nБлоков: ");
  if (answer == "null") return nullptr;
  auto* blocks = new TGeoBlockCollection;
  if (answer == "bare") {
    // A block with a scope point and nothing to draw: it cannot be placed.
    GEOTYPE_DEFINITION::TGeoBlock bare;
    bare.SetType(block->GetType());
    bare.GetScopePointBlock()->AddScopePoint(1, 1, 2, 0.0, 0.0, 0.0, 1, 0, 0, 0);
    blocks->AddBlock(&bare);
    return blocks;
  }
  const int count = answer.empty() ? 1 : std::atoi(answer.c_str());
  for (int i = 0; i < count; ++i) {
    if (!block->IsEmpty()) {
      GEOTYPE_DEFINITION::TGeoBlock edited;
      edited.CopyFrom(block);
      edited.SetScale(block->GetScale() * 2.0);
      blocks->AddBlock(&edited);
    } else {
      kvx::belviktest::SampleOptions options;
      options.type = block->GetType();
      options.subtype = block->GetSubtype();
      blocks->AddBlock(kvx::belviktest::SampleObject(options).get());
    }
  }
  return blocks;
}

}  // namespace

KVX_TEST_EXPORT DWORD ExploreDialog(HWND owner) {
  zcutPrintf("\n[RNM] ExploreDialog owner=%s", Owner(owner));
  return static_cast<DWORD>(AnswerNumber("\nОбъект каталога: "));
}

KVX_TEST_EXPORT int DlgAbout(HWND owner) {
  zcutPrintf("\n[RNM] DlgAbout owner=%s", Owner(owner));
  return 0;
}

KVX_TEST_EXPORT int HelpDocument(HWND owner) {
  zcutPrintf("\n[RNM] HelpDocument owner=%s", Owner(owner));
  return 0;
}

// The settings module's signature: a second argument, passed as 0.
KVX_TEST_EXPORT int SettingsDialog(HWND owner, int ignored) {
  zcutPrintf("\n[WENCFG] SettingsDialog owner=%s ignored=%d", Owner(owner), ignored);
  return 0;
}

KVX_TEST_EXPORT double GlobalScale(HWND owner, void*, IGeoBlock* block) {
  zcutPrintf("\n[RNM] GlobalScale owner=%s scale=%g empty=%d", Owner(owner), block->GetScale(),
             block->IsEmpty() ? 1 : 0);
  Answer("\nМасштаб: ");
  return 2.0;
}

KVX_TEST_EXPORT double ObjectScale(HWND owner, void* unused, IGeoBlock* block) {
  return GlobalScale(owner, unused, block);
}

KVX_TEST_EXPORT double Scale(HWND, double current) {
  zcutPrintf("\n[RNM] Scale current=%g", current);
  return current * 2.0;
}

KVX_TEST_EXPORT TGeoBlockCollection* ObjectCreate(HWND owner, GEOSPACE::IDrawingSpace* space, IGeoBlock* block) {
  return Geometry("ObjectCreate", owner, space, block);
}

KVX_TEST_EXPORT TGeoBlockCollection* ObjectEdit(HWND owner, GEOSPACE::IDrawingSpace* space, IGeoBlock* block) {
  return Geometry("ObjectEdit", owner, space, block);
}

KVX_TEST_EXPORT TGeoBlockCollection* FormatCreate(HWND owner, GEOSPACE::IDrawingSpace* space, IGeoBlock* block) {
  return Geometry("FormatCreate", owner, space, block);
}

KVX_TEST_EXPORT TGeoBlockCollection* FormatChange(HWND owner, GEOSPACE::IDrawingSpace* space, IGeoBlock* block) {
  return Geometry("FormatChange", owner, space, block);
}

KVX_TEST_EXPORT TGeoBlockCollection* TxtDocument(HWND owner, GEOSPACE::IDrawingSpace* space, IGeoBlock* block) {
  return Geometry("TxtDocument", owner, space, block);
}

KVX_TEST_EXPORT TGeoBlockCollection* FormatRecord(HWND owner, GEOSPACE::IDrawingSpace* space, IGeoBlock* block) {
  return Geometry("FormatRecord", owner, space, block);
}

KVX_TEST_EXPORT void ModuleFreeGeoBlock(TGeoBlockCollection* blocks) {
  zcutPrintf("\n[RNM] ModuleFreeGeoBlock");
  delete blocks;
}
