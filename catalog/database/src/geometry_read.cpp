// Geometry read from the coded tables: a view of a variant into a geometry
// block (scope points, calculation nodes, items with their texts, styles and
// points, the object's caption and layer), the lists of views, scope points
// and variants, and the renumbering of the scope points.
#include <memory>

#include "adapters.h"
#include "framework/exceptions.h"
#include "operation.h"

namespace FxDataServices {

using GEOTYPE_DEFINITION::GeoPointRefMap;
using GEOTYPE_DEFINITION::TGeoItem;
using GEOTYPE_DEFINITION::TScopePointBlock;

bool FxDataAdapterX::ReadGeometryBlock(CString dbKey, IGeoBlock* block, int geometryId, int sizeRowId) {
  if (block == nullptr || geometryId == 0 || sizeRowId == 0) return false;
  int objectId = static_cast<int>(block->GetType());
  block->GetPointsBlock()->RemoveAll();
  block->GetScopePointBlock()->RemoveAll();
  block->GetItemCollection()->RemoveAll();
  return ReadBlockOn(*this, dbKey, block, geometryId, sizeRowId,
                     [&](FxDataService* service) { ReadBlockObjectInfo(service, objectId, block); });
}

bool FxDataAdapterX::ReadBlockScopePoints(FxDataService* service, IGeoBlock* block, int geometryId, int sizeRowId) {
  if (service == nullptr || block == nullptr || geometryId == 0 || sizeRowId == 0) return false;
  TScopePointBlock points;
  // A later point under the same order key replaces an earlier one.
  ForEachRow(*service, FxQueryDataAdapter().ScopePointsQueryX(geometryId), [&](const ADODB::Recordset& rs) {
    points.AddScopePoint(IntField(rs, "sp0"), static_cast<DWORD>(IntField(rs, "spx")), WordField(rs, "ki0"),
                         DoubleField(rs, "sp1"), DoubleField(rs, "sp2"), DoubleField(rs, "sp3"), WordField(rs, "spxo"),
                         WordField(rs, "spa"), IntField(rs, "spl"), IntField(rs, "sps"));
  });
  if (!points.IsEmpty()) block->SetScopePoints(&points);
  return true;
}

bool FxDataAdapterX::ReadBlockCalcNodes(FxDataService* service, IGeoBlock* block, int geometryId, int) {
  if (service == nullptr || block == nullptr) return false;
  // The fields by their places in CalcNodesQueryX: a view may have many nodes.
  enum { kKey, kView, kScopePoint, kDirection, kX, kY, kZ, kLink };
  ForEachStreamedRow(*service, FxQueryDataAdapter().CalcNodesQueryX(geometryId, 0), [&](const ADODB::Recordset& rs) {
    block->GetPointsBlock()->SetPoint(static_cast<DWORD>(IntField(rs, kKey)), WordField(rs, kLink),
                                      WordField(rs, kDirection), DoubleField(rs, kX), DoubleField(rs, kY),
                                      DoubleField(rs, kZ));
  });
  return true;
}

// One statement reads the items with their point links (a row per link, an
// item without links once), in the order of the items' keys.
bool FxDataAdapterX::ReadBlockItems(FxDataService* service, IGeoBlock* block, int geometryId, int sizeRowId) {
  if (service == nullptr || block == nullptr || geometryId == 0 || sizeRowId == 0) return false;
  // The fields by their places in GeometryItemsQueryX: a view may have many items.
  enum { kKey, kView, kKind, kKindName, kFlag, kLineType, kColour, kWeight, kIndex, kNode };
  TGeoItem item;
  bool pending = false;
  int pendingKey = 0;
  auto add = [&] {
    if (pending) block->AddItemCopy(&item);
    pending = false;
  };
  ForEachStreamedRow(*service, FxQueryDataAdapter().GeometryItemsQueryX(geometryId), [&](const ADODB::Recordset& rs) {
    int key = IntField(rs, kKey);
    if (!pending || key != pendingKey) {
      add();
      item.GetTraits()->ResetDefaults();
      item.SetText("");
      item.SetTextLength(0);
      item.GetPointRefs()->RemoveAll();
      DWORD type = WordField(rs, kKind);
      if (type == GEOTYPE_DEFINITION::GEO_ITEM_TEXT) {
        ReadItemText(service, key, &item);
        ReadItemTextStyle(service, key, item.GetTraits());
      }
      item.SetType(type);
      item.SetId(static_cast<DWORD>(key));  // the whole key: two items never share an id
      item.SetFlag(WordField(rs, kFlag));
      item.GetTraits()->SetColorIndex(IntField(rs, kColour));
      item.GetTraits()->SetMainLineWeight(IntField(rs, kWeight));
      item.GetTraits()->SetMainLineTypeName(TextField(rs, kLineType));
      pending = true;
      pendingKey = key;
    }
    // A later link of the same index replaces an earlier one.
    const _variant_t& index = rs.GetField(kIndex);
    if (!index.IsNull())
      item.GetPointRefs()->SetAt(static_cast<DWORD>(index.ToInt32()), static_cast<DWORD>(IntField(rs, kNode)));
  });
  add();
  return true;
}

bool FxDataAdapterX::ReadItemText(FxDataService* service, int itemKey, IGeoItem* item) {
  if (service == nullptr || item == nullptr) return false;
  bool first = true;
  ForEachRow(*service, FxQueryDataAdapter().ItemTextQueryX(itemKey), [&](const ADODB::Recordset& rs) {
    if (!first) return;
    first = false;
    item->SetText(TextField(rs, "ite"));
    item->SetTextLength(WordField(rs, "itz"));
  });
  return true;
}

bool FxDataAdapterX::ReadItemTextStyle(FxDataService* service, int itemKey, IGeoItemTraits* traits) {
  if (service == nullptr || traits == nullptr) return false;
  bool first = true;
  return ForEachRow(*service, "select [it0], [ts], [th], [tob], [tr], [twf], [vmd], [hmd] from a0922e where it0=?",
                    {itemKey}, [&](const ADODB::Recordset& rs) {
                      if (!first) return;
                      first = false;
                      traits->SetTextStyleName(TextField(rs, "ts"));
                      traits->SetTextHeight(DoubleField(rs, "th"));
                      traits->SetTextOblique(DoubleField(rs, "tob"));
                      traits->SetTextRotation(DoubleField(rs, "tr"));
                      traits->SetTextWidthFactor(DoubleField(rs, "twf"));
                      traits->SetTextVerticalMode(static_cast<int16_t>(WordField(rs, "vmd")));
                      traits->SetTextHorizontalMode(static_cast<int16_t>(WordField(rs, "hmd")));
                    });
}

// Only an object tied to a layer that exists yields a row.
bool FxDataAdapterX::ReadBlockObjectInfo(FxDataService* service, int objectId, IGeoBlock* block) {
  if (service == nullptr || block == nullptr || objectId == 0) return false;
  ForEachRow(*service, FxQueryDataAdapter().ObjectLayerQueryX(objectId), [&](const ADODB::Recordset& rs) {
    CString layer = TextField(rs, "kt1");
    CString caption = " " + TextField(rs, "a1") + " " + TextField(rs, "a2");
    if (!layer.IsEmpty()) block->GetTraits()->SetLayerName(layer);
    block->GetExtData()->SetCaption(caption);
  });
  return true;
}

// ---- Lists

// The coded tables keep no node expressions: the list stays as it was.
void FxDataAdapterX::ReadCalcNodes(CString, TFxPointRecordList*, int, int, int) {}

void FxDataAdapterX::ReadGeometryViews(CString dbKey, TFxObjectRecordList* list, int objectId, int variantId) {
  ReadObjectRecords(dbKey, list, FxQueryDataAdapter().GeometryViewsQueryX(objectId, variantId), "o0", "a1", "kg0", "kg1");
}

void FxDataAdapterX::ReadScopePoints(CString dbKey, TFxPointRecordList* list, int geometryId, int) {
  if (list == nullptr || !list->Clear()) return;
  Guarded([&] {
    Operation op(dbKey);
    if (!op.IsOpen()) return;
    ForEachRow(op.Service(), FxQueryDataAdapter().ScopePointsQueryX(geometryId), [&](const ADODB::Recordset& rs) {
      TFxPointRecord record;
      record.SetId(IntField(rs, "sp0"));
      record.SetOrder(IntField(rs, "spx"));
      record.SetText1(TextField(rs, "ki1"));
      record.SetXYZ(DoubleField(rs, "sp1"), DoubleField(rs, "sp2"), DoubleField(rs, "sp3"));
      record.SetLink(WordField(rs, "spo"));
      list->Add(&record);
    });
  });
}

void FxDataAdapterX::ReadGeometryVariants(CString dbKey, TFxTreeRecordList* list, int objectId) {
  if (list == nullptr || !list->Clear()) return;
  Guarded([&] {
    Operation op(dbKey);
    if (!op.IsOpen()) return;
    TFxTreeRecord record;
    ForEachRow(op.Service(), " SELECT [s0], [a0], [a01], [a1] FROM [a192] WHERE [a0]=? ", {objectId},
               [&](const ADODB::Recordset& rs) {
                 record.SetName(TextField(rs, "a1"));
                 record.SetId(IntField(rs, "s0"));
                 record.SetValue(IntField(rs, "a01"));
                 list->Add(&record);
               });
  });
}

// The scope points of every view numbered 1, 2, ... in the order of their
// keys, in one transaction: true when every number was written.
bool FxDataAdapterX::UpdateEnumeration() {
  bool result = false;
  Reported([&] {
    Operation op("ARM");
    if (!op.IsOpen()) return;
    FxDataService& service = op.Service();
    Quietly([&] {
      Transaction transaction(service);
      std::vector<int> views;
      if (!ForEachRow(service, "select distinct sp01 from a1916", {},
                      [&](const ADODB::Recordset& rs) { views.push_back(IntField(rs, "sp01")); })) {
        return;
      }
      for (int view : views) {
        std::vector<int> points;
        if (!ForEachRow(service, "select sp0 from a1916 where sp01 = ? order by sp0", {view},
                        [&](const ADODB::Recordset& rs) { points.push_back(IntField(rs, "sp0")); })) {
          return;
        }
        for (size_t n = 0; n < points.size(); ++n) {
          if (!service.ExecuteSql("update a1916 set spx = ? where sp0 = ?", {static_cast<int>(n + 1), points[n]})) {
            return;
          }
        }
      }
      transaction.Commit();
      result = true;
    });
  });
  return result;
}

}  // namespace FxDataServices
