/*
 * Wraps the exports of a loaded traits library. Each method looks up one export by name through
 * Export and calls it inside Call, handing Call a neutral answer: false, 0, kShownNotStored, or
 * true for methods that return nothing. That same neutral value is what the method answers when
 * the export is missing. Methods that receive a block from the library (defaults, stored traits,
 * default axes) copy what they need into the caller's block, then give the library's block back to
 * its FreeBlock export when that export exists. A registered library that fails to load is
 * reported through the one shared Reports object.
 */
#include "traits/TraitsLibrary.h"

#include "traits/sylvor.h"

using GEOTYPE_DEFINITION::IGeoBlock;
using GEOTYPE_DEFINITION::TGeoBlock;

namespace {
// A registered traits library that is missing or no library is told, never
// passed over in silence.
class TraitsReports : public kvx::loader::LoadReports {
 public:
  // The message has no owner window and uses the exclamation icon. It names the path, the numeric
  // load error and the reason text that LoadFailureReason gives for that path.
  void LoadFailed(const CString& path, DWORD error) const override {
    MessageBox(nullptr,
               kvx::Format("Не загружается библиотека <%s> (код %u: %s). См. <Проблемы установки> - конфигурация "
                           "библиотек.",
                           path.GetString(), error, kvx::loader::LoadFailureReason(path).GetString())
                   .c_str(),
               "Ошибка приложения", MB_ICONEXCLAMATION);
  }
};
}  // namespace

const kvx::loader::LoadReports& TraitsLibrary::Reports() {
  // A function-local static is built on first use, and every call returns the same object.
  static const TraitsReports reports;
  return reports;
}

template <class R, class F>
R TraitsLibrary::Call(R neutral, F body) {
  // The module receives the neutral value together with the body and answers with one or the
  // other.
  return m_module.Call(neutral, body);
}

bool TraitsLibrary::LoadDefaults(IGeoBlock* block) {
  // A null block, or a block of type 0, answers false before any export is looked up.
  if (block == nullptr || block->GetType() == 0) return false;
  return Call(false, [&] {
    auto getAttribs = Export<decltype(&::GetAttribs)>("GetAttribs");
    auto freeBlock = Export<decltype(&::FreeBlock)>("FreeBlock");
    if (getAttribs == nullptr) return false;
    // The block's type is passed to the library as the object id whose defaults are wanted.
    TGeoBlock* defaults = getAttribs(static_cast<int>(block->GetType()));
    if (defaults == nullptr) return false;
    // The parameter map and traits are copied out rather than keeping the library's block, so that
    // block can be handed back to FreeBlock straight after.
    block->CopyParamMap(defaults->GetParamMap());
    block->GetTraits()->CopyFrom(defaults->GetTraits());
    if (freeBlock != nullptr) freeBlock(defaults);
    return true;
  });
}

int TraitsLibrary::GetColorFromDB(int colorId) {
  return Call(0, [&] {
    auto get = Export<decltype(&::GetColorFromDB)>("GetColorFromDB");
    // The answer is 0 both when the export is missing and when Call falls back to its neutral
    // value.
    return get != nullptr ? get(colorId) : 0;
  });
}

bool TraitsLibrary::UpdateAttributes(IGeoBlock* block) {
  return Call(false, [&] {
    auto update = Export<decltype(&::UpdateAttributes)>("UpdateAttributes");
    return update != nullptr && update(block);
  });
}

bool TraitsLibrary::DescribeAttributes(IGeoBlock* block) {
  return Call(false, [&] {
    auto describe = Export<decltype(&::DescribeAttributes)>("DescribeAttributes");
    return describe != nullptr && describe(block);
  });
}

void TraitsLibrary::FillParamRecs(int objectId, CListCtrl* list) {
  // The export returns nothing. The lambda returns true only so that Call has a result type, and
  // the answer is dropped.
  Call(true, [&] {
    auto fill = Export<decltype(&::FillParamRecs)>("FillParamRecs");
    if (fill != nullptr) fill(objectId, list);
    return true;
  });
}

void TraitsLibrary::FillComboBox(int kind, int selectedId, CColorPickerCB* combo) {
  Call(true, [&] {
    auto fill = Export<decltype(&::FillComboBox)>("FillComboBox");
    if (fill != nullptr) fill(kind, selectedId, combo);
    return true;
  });
}

int TraitsLibrary::AppendColorDb(short colorIndex, CString name, short red, short green, short blue) {
  return Call(0, [&] {
    auto append = Export<decltype(&::AppendColorDb)>("AppendColorDb");
    return append != nullptr ? append(colorIndex, name, red, green, blue) : 0;
  });
}

int TraitsLibrary::AppendLineTypeDb(CString name) {
  return Call(0, [&] {
    auto append = Export<decltype(&::AppendLineTypeDb)>("AppendLineTypeDb");
    return append != nullptr ? append(name) : 0;
  });
}

void TraitsLibrary::ReloadTraits(IGeoBlock* block) {
  // This works like LoadDefaults but copies only the traits. When the library has no stored block,
  // the caller's traits stay as they were.
  if (block == nullptr || block->GetType() == 0) return;
  Call(true, [&] {
    auto read = Export<decltype(&::ReadTraits)>("ReadTraits");
    auto freeBlock = Export<decltype(&::FreeBlock)>("FreeBlock");
    TGeoBlock* stored = read != nullptr ? read(static_cast<int>(block->GetType())) : nullptr;
    if (stored != nullptr) {
      block->GetTraits()->CopyFrom(stored->GetTraits());
      if (freeBlock != nullptr) freeBlock(stored);
    }
    return true;
  });
}

// The axes are looked up by the objectId argument, not by the block's type. Only the block is
// checked for null.
bool TraitsLibrary::LoadDefaultAxes(int objectId, IGeoBlock* block) {
  if (block == nullptr) return false;
  return Call(false, [&] {
    auto get = Export<decltype(&::GetDefaultAxis)>("GetDefaultAxis");
    auto freeBlock = Export<decltype(&::FreeBlock)>("FreeBlock");
    TGeoBlock* axes = get != nullptr ? get(objectId) : nullptr;
    if (axes == nullptr) return false;
    // The point block is copied first, then the item collection is set, so the items' point
    // references find their points.
    block->GetPointsBlock()->CopyFrom(axes->GetPointsBlock());
    block->SetItems(axes->GetItemCollection());
    if (freeBlock != nullptr) freeBlock(axes);
    return true;
  });
}

bool TraitsLibrary::SaveDefaultAxes(IGeoBlock* block) {
  return Call(false, [&] {
    auto save = Export<decltype(&::SaveDefaultAxis)>("SaveDefaultAxis");
    return save != nullptr && save(block);
  });
}

void TraitsLibrary::FillLayersList(CListCtrl* list) {
  Call(true, [&] {
    if (auto fill = Export<decltype(&::FillLayersList)>("FillLayersList")) fill(list);
    return true;
  });
}

void TraitsLibrary::InsertLayerName(CString name) {
  Call(true, [&] {
    if (auto insert = Export<decltype(&::InsertLayerName)>("InsertLayerName")) insert(name);
    return true;
  });
}

bool TraitsLibrary::DeleteShownLayerName(int code, CString name) {
  return Call(false, [&] {
    auto remove = Export<decltype(&::DeleteShownLayerName)>("DeleteShownLayerName");
    return remove != nullptr && remove(code, name);
  });
}

// The rows go to the library as a pointer and a count. An empty vector passes a count of 0.
int TraitsLibrary::UpdateShownParameters(int objectId, const std::vector<ShownParameter>& rows) {
  return Call(static_cast<int>(kShownNotStored), [&] {
    auto update = Export<decltype(&::UpdateShownParameters)>("UpdateShownParameters");
    return update != nullptr ? update(objectId, rows.data(), static_cast<int>(rows.size())) : kShownNotStored;
  });
}

int TraitsLibrary::UpdateShownTraits(IGeoBlock* block, IGeoBlock* shown, const std::vector<ShownParameter>& rows) {
  return Call(static_cast<int>(kShownNotStored), [&] {
    auto update = Export<decltype(&::UpdateShownTraits)>("UpdateShownTraits");
    // The edited block and the block as the dialog showed it are both passed, so the library can
    // compare them against the stored rows.
    return update != nullptr ? update(block, shown, rows.data(), static_cast<int>(rows.size())) : kShownNotStored;
  });
}

int TraitsLibrary::SaveShownDefaultAxes(IGeoBlock* block, IGeoBlock* shown) {
  return Call(static_cast<int>(kShownNotStored), [&] {
    auto save = Export<decltype(&::SaveShownDefaultAxis)>("SaveShownDefaultAxis");
    return save != nullptr ? save(block, shown) : kShownNotStored;
  });
}
