// The tests' import dialogs: they stand where the import library
// ("OBJIN.DLL") stands. "SImport" and "UImport" say what they were given and
// store when the answer to "Сохранить:" is "y".
#include "TestModule.h"
#include "geometry/geometry.h"

using GEOTYPE_DEFINITION::IGeoBlock;

namespace {

int ItemCount(IGeoBlock* block) {
  int count = 0;
  POSITION position = block->GetItemCollection()->GetStartPosition();
  while (position != nullptr) {
    DWORD key = 0;
    GEOTYPE_DEFINITION::IGeoItem* item = nullptr;
    block->GetItemCollection()->GetNextAssoc(position, key, item);
    ++count;
  }
  return count;
}

bool Import(const char* name, HWND owner, IGeoBlock* block) {
  zcutPrintf("\n[OBJIN] %s owner=%s group=%lu items=%d empty=%d", name, kvx::testmodules::Owner(owner),
             static_cast<unsigned long>(block->GetExtData()->GetValueB()),
             ItemCount(block), block->IsEmpty() ? 1 : 0);
  return kvx::testmodules::Answer("\nСохранить: ") == "y";
}

}  // namespace

KVX_TEST_EXPORT bool SImport(HWND owner, IGeoBlock* block) { return Import("SImport", owner, block); }

KVX_TEST_EXPORT bool UImport(HWND owner, IGeoBlock* block) { return Import("UImport", owner, block); }
