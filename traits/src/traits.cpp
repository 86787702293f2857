// Default traits and numbered parameters of symbol kinds and catalog objects.
#include <cfloat>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "rows/shown_words.h"
#include "session.h"
#include "statements.h"
#include "steps.h"
#include "traits/sylvor.h"

using GEOTYPE_DEFINITION::IGeoBlock;
using GEOTYPE_DEFINITION::IGeoItemTraits;
using GEOTYPE_DEFINITION::TGeoBlock;

namespace sylvor {

namespace {

// Tells a trait of the object's row in defsTraits that is not taken: its
// column, the value and why.
void TellTraitNotTaken(int objectId, const char* trait, const char* column, long long value, const char* why) {
  AfxMessageBox(kvx::Format("%s объекта %d в базе настроек и символов (defsTraits.%s = %lld) %s: он не взят.", trait,
                            objectId, column, value, why)
                    .c_str(),
                MB_ICONEXCLAMATION);
}

// The host's colour indexes (0 by block, 256 by layer) and line weights
// (-3 the default, -2 by block, -1 by layer, up to 2.11 mm).
constexpr int kMaxColorIndex = 256;
constexpr int kMinLineWeight = -3;
constexpr int kMaxLineWeight = 211;
// The least step of a weld's dashes the base keeps (six decimals).
constexpr double kMinWeldStep = 0.000001;

// The traits row of the block's type into its traits; the last row wins. A
// trait whose referenced row is missing, or whose row holds what no trait
// can be (a colour index or a line weight the host has not), is told naming
// the row, and keeps its default: a hand edit or another program never
// changes a symbol's look without a word. Quiet (`tell` false) where a store
// reads again what a dialog read; `hasRow` says whether the object has a
// row. False when the row could not be read.
bool ReadTraitsInto(Session& db, IGeoBlock& block, bool tell = true, bool* hasRow = nullptr) {
  int objectId = static_cast<int>(block.GetType());
  if (objectId == 0) return true;
  IGeoItemTraits& t = *block.GetTraits();
  const auto notTaken = [tell](int object, const char* trait, const char* column, long long value, const char* why) {
    if (tell) TellTraitNotTaken(object, trait, column, value, why);
  };
  return db.ForEachRow(FxDataServices::FxQueryDataAdapter().TraitsQuery(), {objectId}, [&](const ADODB::Recordset& rs) {
    if (hasRow != nullptr) *hasRow = true;
    auto present = [&rs](const char* column) { return !rs.GetField(column).IsNull(); };
    // A reference that names no row of its table.
    auto found = [&](const char* joined, const char* reference, const char* column, const char* trait,
                     const char* table) {
      if (present(joined)) return true;
      if (present(reference))
        notTaken(objectId, trait, column, static_cast<long long>(DoubleField(rs, reference)),
                 kvx::Format("не найден в таблице %s", table).c_str());
      return false;
    };
    if (found("clrID", "refClr", "objClr", "Цвет", "rnClrs")) {
      const int index = IntField(rs, "clrIx");
      if (index >= 0 && index <= kMaxColorIndex) {
        t.SetColorId(IntField(rs, "clrID"));
        t.SetColorRGB(IntField(rs, "clrR"), IntField(rs, "clrG"), IntField(rs, "clrB"));
        t.SetColorName(TextField(rs, "clrName"));
        t.SetColorIndex(index);
      } else {
        notTaken(objectId, "Цвет", "objClr", IntField(rs, "clrID"),
                 kvx::Format("указывает цвет с номером %d, а номер цвета от 0 до %d", index, kMaxColorIndex).c_str());
      }
    }
    if (found("mlineID", "refMline", "objMline", "Тип основных линий", "rnLines")) {
      t.SetMainLineTypeId(IntField(rs, "mlineID"));
      t.SetMainLineTypeName(TextField(rs, "mline"));
    }
    if (found("tlineID", "refTline", "objTline", "Тип тонких линий", "rnLines")) {
      t.SetThinLineTypeId(IntField(rs, "tlineID"));
      t.SetThinLineTypeName(TextField(rs, "tline"));
    }
    // A weight row whose code is no line weight of the host.
    auto weight = [&](const char* code, const char* reference, const char* column, const char* trait) {
      const int value = IntField(rs, code);
      if (value >= kMinLineWeight && value <= kMaxLineWeight) return true;
      notTaken(objectId, trait, column, static_cast<long long>(DoubleField(rs, reference)),
               kvx::Format("указывает вес линии %d, а вес линии от %d до %d", value, kMinLineWeight, kMaxLineWeight)
                   .c_str());
      return false;
    };
    if (found("mWghtID", "refMLW", "MLW", "Вес основных линий", "lnWght") &&
        weight("mWghtCode", "refMLW", "MLW", "Вес основных линий")) {
      t.SetMainLineWeightId(IntField(rs, "mWghtID"));
      t.SetMainLineWeightName(TextField(rs, "mWght"));
      t.SetMainLineWeight(IntField(rs, "mWghtCode"));
    }
    if (found("tWghtID", "refTLW", "TLW", "Вес тонких линий", "lnWght") &&
        weight("tWghtCode", "refTLW", "TLW", "Вес тонких линий")) {
      t.SetThinLineWeightId(IntField(rs, "tWghtID"));
      t.SetThinLineWeight(IntField(rs, "tWghtCode"));
      t.SetThinLineWeightName(TextField(rs, "tWght"));
    }
    if (found("txsCode", "refTxt", "objTxt", "Стиль текста", "rnTxtStyles")) {
      t.SetTextStyleId(IntField(rs, "txsCode"));
      t.SetTextStyleName(TextField(rs, "txsName"));
    }
    if (found("lrCode", "refLrn", "objLrn", "Слой", "rnLayer")) {
      t.SetLayerId(IntField(rs, "lrCode"));
      t.SetLayerName(TextField(rs, "lrName"));
    }
  });
}

// Whether a stored parameter value is one the dialogs' numeric fields could
// have stored. Any other (a hand edit, another program: inf, 1e308) would
// stand in every new symbol or object of the kind, and one that is not
// finite would make every drawing holding it unsaveable: it is told and not
// taken, as if the kind had no such value.
bool IsFieldNumber(double value) { return value >= -FLT_MAX && value <= FLT_MAX; }

bool IsTakenValue(int objectId, int number, double value) {
  if (IsFieldNumber(value)) return true;
  AfxMessageBox(kvx::Format("Параметр %d объекта %d в базе настроек и символов (%g) не является числом от %.7g до "
                            "%.7g: он не взят.",
                            number, objectId, value, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX))
                    .c_str(),
                MB_ICONEXCLAMATION);
  return false;
}

void ReadAttributesInto(Session& db, int objectId, IGeoBlock& block) {
  if (objectId == 0) return;
  db.ForEachRow(FxDataServices::FxQueryDataAdapter().AttributeValuesQuery(), {objectId},
                [&](const ADODB::Recordset& rs) {
                  const int number = IntField(rs, "avNum");
                  const double value = DoubleField(rs, "avValue");
                  if (IsTakenValue(objectId, number, value)) block.SetParam(static_cast<DWORD>(number), value);
                });
}

// Whether the steps of a weld's dashes lie at or above what the properties
// dialog stores (parameters 3 and 4: the marks' length and gap; 5 and 6: the
// dashes of the hidden line): a step of 0 placed a weld of 3 primitives
// without its marks. One below it is told naming the row; the kind then
// gives no defaults, so no weld is placed with it.
bool WeldStepsTaken(int objectId, IGeoBlock& block) {
  if (objectId < 701 || objectId > 734) return true;
  const struct {
    DWORD first, second;
    const char* name;
  } steps[] = {{3, 4, "Шаг штрихов"}, {5, 6, "Шаг невидимой линии"}};
  GEOTYPE_DEFINITION::GeoParamMap* params = block.GetParamMap();
  for (const auto& step : steps) {
    double first = 0.0, second = 0.0;
    if (!params->Lookup(step.first, first) || !params->Lookup(step.second, second)) continue;
    if (first + second >= kMinWeldStep) continue;
    AfxMessageBox(kvx::Format("%s объекта %d в базе настроек и символов (defsAttribs, параметры %u и %u: %g и %g) "
                              "меньше %g: сварной шов с ним не строится.",
                              step.name, objectId, step.first, step.second, first, second, kMinWeldStep)
                      .c_str(),
                  MB_ICONEXCLAMATION);
    return false;
  }
  return true;
}

// Parameter values of the block under its type; false when they could not be stored.
bool WriteParameters(IGeoBlock& block, int objectId) {
  GEOTYPE_DEFINITION::GeoParamMap* params = block.GetParamMap();
  if (params->IsEmpty()) return true;
  Session db(Purpose::kStore);
  if (!db.IsOpen()) return false;
  bool written = true;
  for (POSITION pos = params->GetStartPosition(); pos != nullptr;) {
    DWORD number = 0;
    double value = 0.0;
    params->GetNextAssoc(pos, number, value);
    written &= db.Service().ExecuteSql(kParamUpdate, {SixDecimals(value), objectId, static_cast<int32_t>(number)});
  }
  return written;
}

// A row a trait to be stored names, checked in the store's transaction:
// another run may have deleted it (a layer from the symbols' layer list)
// since the dialog listed it, and a code that names nothing would stand in
// every later symbol of the kind, told there as not found and not taken.
struct NamedRow {
  const char* what;  // "<noun> %d не найден"
  const char* sql;   // one number: how many rows hold the key
  int key;           // 0: the trait keeps the stored one, nothing to check
};

// Whether every row named is there; the first one missing is told, naming
// the base, and is a failed store of the run.
bool StandsOn(Session& db, int objectId, std::initializer_list<NamedRow> rows) {
  for (const NamedRow& row : rows) {
    if (row.key == 0) continue;
    int count = 0;
    if (!db.ForEachRow(row.sql, {row.key}, [&](const ADODB::Recordset& rs) { count = IntField(rs, "n"); }))
      return false;
    if (count > 0) continue;
    RefuseStore(kvx::Format(row.what, row.key) + " в базе данных «" + db.File() +
                kvx::Format("»: свойства объекта %d не записаны.", objectId));
    return false;
  }
  return true;
}

// The ids of the traits, an id of 0 keeping the stored one.
bool WriteTraitIds(Session& db, const IGeoItemTraits& t, int objectId) {
  return db.Service().ExecuteSql(kTraitsUpdate,
                                 {t.GetLayerId(), t.GetColorId(), t.GetMainLineTypeId(), t.GetThinLineTypeId(),
                                  t.GetTextStyleId(), t.GetMainLineWeightId(), t.GetThinLineWeightId(), objectId});
}

bool WriteTraits(IGeoBlock& block, int objectId) {
  if (block.IsEmpty()) return false;
  const IGeoItemTraits& t = *block.GetTraits();
  Session db(Purpose::kStore);
  const auto count = [](const char* table, const char* key) {
    return std::string("SELECT count(*) AS n FROM ") + table + " WHERE " + key + " = ?";
  };
  const std::string objects = count("defsTraits", "objID"), layers = count("rnLayer", "lrCode"),
                    colours = count("rnClrs", "clrID"), lines = count("rnLines", "lnID"),
                    styles = count("rnTxtStyles", "txsCode"), weights = count("lnWght", "lwgID");
  return InOneTransaction(db, [&] {
    return StandsOn(db, objectId,
                    {{"Объект %d не найден", objects.c_str(), objectId},
                     {"Слой %d не найден", layers.c_str(), t.GetLayerId()},
                     {"Цвет %d не найден", colours.c_str(), t.GetColorId()},
                     {"Тип линий %d не найден", lines.c_str(), t.GetMainLineTypeId()},
                     {"Тип линий %d не найден", lines.c_str(), t.GetThinLineTypeId()},
                     {"Стиль текста %d не найден", styles.c_str(), t.GetTextStyleId()},
                     {"Вес линий %d не найден", weights.c_str(), t.GetMainLineWeightId()},
                     {"Вес линий %d не найден", weights.c_str(), t.GetThinLineWeightId()}}) &&
           WriteTraitIds(db, t, objectId);
  });
}

// ---- The stores of a dialog's defaults, as its user was shown them.

constexpr const char* kParametersUnwritten = "параметры не записаны";
constexpr const char* kTraitsUnwritten = "свойства объекта не записаны";

// A value as the base keeps it, for the words.
CString ValueText(double value) { return kvx::Format("%.15g", SixDecimals(value)).c_str(); }

// The parameter read again in the store's transaction as the dialog read it:
// there, under the heading shown, with the value shown. A stored value no
// field takes reads as none (0), as GetAttribs read it.
bool ParameterAsShown(Session& db, SessionRows& rows, int objectId, const ShownParameter& shown) {
  bool found = false, same = false;
  CString heading;
  double stored = 0.0;
  if (!db.ForEachRow(kParamShownQuery, {shown.heading, objectId, shown.number}, [&](const ADODB::Recordset& rs) {
        found = true;
        heading = TextField(rs, "avHead");
        same = IntField(rs, "same") != 0;
        stored = DoubleField(rs, "avValue");
      })) {
    return false;
  }
  const std::string row = "Параметр " + kvx::rows::Quoted(shown.heading) + kvx::Format(" объекта %d", objectId);
  if (!kvx::rows::NamedAsShown(rows, row, true, found, same, heading, kParametersUnwritten)) return false;
  if (!IsFieldNumber(stored)) stored = 0.0;
  if (SixDecimals(stored) == SixDecimals(shown.shown)) return true;
  return kvx::rows::RefuseChanged(rows, row, "изменен",
                                  ": его значение теперь " + kvx::rows::Quoted(ValueText(stored)) + ", а было " +
                                      kvx::rows::Quoted(ValueText(shown.shown)),
                                  kParametersUnwritten);
}

// The rows whose value (to six decimals) is not the one read.
std::vector<const ShownParameter*> ChangedRows(const ShownParameter* rows, int count) {
  std::vector<const ShownParameter*> changed;
  for (int row = 0; row < count; ++row)
    if (SixDecimals(rows[row].value) != SixDecimals(rows[row].shown)) changed.push_back(&rows[row]);
  return changed;
}

// Each changed row read again as the dialog read it and written, inside the
// caller's transaction.
bool WriteShownParameters(Session& db, SessionRows& base, int objectId,
                          const std::vector<const ShownParameter*>& changed) {
  for (const ShownParameter* row : changed) {
    if (!ParameterAsShown(db, base, objectId, *row) ||
        !db.Service().ExecuteSql(kParamUpdate, {SixDecimals(row->value), objectId, row->number})) {
      return false;
    }
  }
  return true;
}

// A trait of the traits row, as the words name it and as its table holds
// the row a dialog chose.
struct TraitOf {
  int (IGeoItemTraits::*id)() const;
  CString (IGeoItemTraits::*name)() const;
  const char* trait;  // of the object
  const char* row;    // of its table
  const char* sql;    // the chosen row's name, and whether it is the name given (?), by its key (?)
};

const TraitOf kTraitsOf[] = {
    {&IGeoItemTraits::GetLayerId, &IGeoItemTraits::GetLayerName, "Слой", "Слой", kLayerShownQuery},
    {&IGeoItemTraits::GetColorId, &IGeoItemTraits::GetColorName, "Цвет", "Цвет", kColorShownQuery},
    {&IGeoItemTraits::GetMainLineTypeId, &IGeoItemTraits::GetMainLineTypeName, "Тип основных линий", "Тип линий",
     kLineTypeShownQuery},
    {&IGeoItemTraits::GetThinLineTypeId, &IGeoItemTraits::GetThinLineTypeName, "Тип тонких линий", "Тип линий",
     kLineTypeShownQuery},
    {&IGeoItemTraits::GetTextStyleId, &IGeoItemTraits::GetTextStyleName, "Стиль текста", "Стиль текста",
     kTextStyleShownQuery},
    {&IGeoItemTraits::GetMainLineWeightId, &IGeoItemTraits::GetMainLineWeightName, "Вес основных линий", "Вес линий",
     kWeightShownQuery},
    {&IGeoItemTraits::GetThinLineWeightId, &IGeoItemTraits::GetThinLineWeightName, "Вес тонких линий", "Вес линий",
     kWeightShownQuery},
};

// A trait's row by its name, or its code where it has none.
std::string TraitText(const TraitOf& trait, const IGeoItemTraits& t) {
  const CString name = (t.*trait.name)();
  return name.IsEmpty() ? kvx::Format("%d", (t.*trait.id)()) : kvx::rows::Quoted(name);
}

// Whether every trait the user chose (an id not 0) replaces the object's
// trait as the dialog read it (`read`), read again as GetAttribs reads it,
// and names the row of its table the user chose, under its name.
bool TraitsAsShown(Session& db, SessionRows& rows, int objectId, const IGeoItemTraits& chosen,
                   const IGeoItemTraits& read) {
  TGeoBlock now;
  now.SetType(static_cast<DWORD>(objectId));
  bool hasRow = false;
  if (!ReadTraitsInto(db, now, false, &hasRow)) return false;
  if (!hasRow) {
    return rows.Refuse(kvx::Format("Объект %d не найден в базе данных «%s»: свойства объекта %d не записаны.",
                                   objectId, db.File().c_str(), objectId));
  }
  const IGeoItemTraits& stored = *now.GetTraits();
  for (const TraitOf& trait : kTraitsOf) {
    const int id = (chosen.*trait.id)();
    if (id == 0) continue;
    if ((stored.*trait.id)() != (read.*trait.id)()) {
      return kvx::rows::RefuseChanged(rows, trait.trait + kvx::Format(" объекта %d", objectId), "изменен",
                                      ": теперь " + TraitText(trait, stored) + ", а был " + TraitText(trait, read),
                                      kTraitsUnwritten);
    }
    const CString name = (chosen.*trait.name)();
    bool found = false, same = false;
    CString held;
    if (!db.ForEachRow(trait.sql, {name, id}, [&](const ADODB::Recordset& rs) {
          found = true;
          held = TextField(rs, "name");
          same = IntField(rs, "same") != 0;
        })) {
      return false;
    }
    if (!kvx::rows::NamedAsShown(rows, std::string(trait.row) + " " + kvx::rows::Quoted(name), true, found, same,
                                 held, kTraitsUnwritten)) {
      return false;
    }
  }
  return true;
}

// The first row's id and name of a lookup; false when it yields no row.
bool LookUp(Session& db, const char* sql, const _variant_t& key, const char* idColumn, const char* nameColumn,
            int& id, CString& name, bool& opened) {
  bool found = false;
  opened = db.ForEachRow(sql, {key}, [&](const ADODB::Recordset& rs) {
    if (found) return;
    id = IntField(rs, idColumn);
    name = TextField(rs, nameColumn);
    found = true;
  });
  return found;
}

// False when the base could not be reached.
bool DescribeInto(IGeoItemTraits& t) {
  Session db;
  if (!db.IsOpen()) return false;
  int id = 0;
  CString name;
  bool opened = false;

  if (LookUp(db, kColorByIndexLookup, t.GetColorIndex(), "clrID", "clrName", id, name, opened)) {
    t.SetColorId(id);
    t.SetColorName(name);
  } else if (opened) {
    int red = 0, green = 0, blue = 0;
    t.GetColorRGB(&red, &green, &blue);
    t.SetColorId(AppendColor(t.GetColorIndex(), t.GetColorName(), red, green, blue));
  }

  struct LineType {
    CString (IGeoItemTraits::*get)() const;
    void (IGeoItemTraits::*setId)(int);
  } lineTypes[] = {{&IGeoItemTraits::GetMainLineTypeName, &IGeoItemTraits::SetMainLineTypeId},
                   {&IGeoItemTraits::GetThinLineTypeName, &IGeoItemTraits::SetThinLineTypeId}};
  for (const LineType& l : lineTypes) {
    CString lineType = (t.*l.get)();
    if (LookUp(db, kLineTypeLookup, lineType, "lnID", "lnName", id, name, opened)) {
      (t.*l.setId)(id);
    } else if (opened) {
      (t.*l.setId)(AppendLineType(lineType));
    }
  }

  struct Weight {
    int (IGeoItemTraits::*getCode)() const;
    void (IGeoItemTraits::*setId)(int);
    void (IGeoItemTraits::*setName)(CString);
  } weights[] = {
      {&IGeoItemTraits::GetMainLineWeight, &IGeoItemTraits::SetMainLineWeightId,
       &IGeoItemTraits::SetMainLineWeightName},
      {&IGeoItemTraits::GetThinLineWeight, &IGeoItemTraits::SetThinLineWeightId,
       &IGeoItemTraits::SetThinLineWeightName}};
  for (const Weight& w : weights) {
    if (LookUp(db, kWeightLookup, (t.*w.getCode)(), "lwgID", "lwgName", id, name, opened)) {
      (t.*w.setId)(id);
      (t.*w.setName)(name);
    }
  }

  CString layer = t.GetLayerName();
  if (LookUp(db, kLayerLookup, layer, "lrCode", "lrName", id, name, opened)) {
    t.SetLayerId(id);
  } else if (opened) {
    t.SetLayerId(InsertLayer(layer));
  }
  return true;
}

}  // namespace

}  // namespace sylvor

using namespace sylvor;

TGeoBlock* ReadTraits(int objectId) {
  return Guard<TGeoBlock*>(nullptr, [&] {
    auto block = std::make_unique<TGeoBlock>();
    block->SetType(static_cast<DWORD>(objectId));
    Session db;
    ReadTraitsInto(db, *block);
    return block.release();
  });
}

TGeoBlock* GetAttribs(int objectId) {
  return Guard<TGeoBlock*>(nullptr, [&] {
    auto block = std::make_unique<TGeoBlock>();
    block->SetType(static_cast<DWORD>(objectId));
    // One connection for parameters and traits. A base that cannot be opened
    // (another program holds it, it is missing or damaged) has said so once,
    // and gives no defaults at all: a symbol of empty sizes helps nobody.
    Session db;
    if (db.Failed()) return static_cast<TGeoBlock*>(nullptr);
    ReadAttributesInto(db, objectId, *block);
    if (!WeldStepsTaken(objectId, *block)) return static_cast<TGeoBlock*>(nullptr);
    ReadTraitsInto(db, *block);
    return block.release();
  });
}

bool UpdateAttributes(IGeoBlock* block) {
  if (block == nullptr) return false;
  return Guard(false, [&] {
    int objectId = static_cast<int>(block->GetType());
    bool stored = WriteParameters(*block, objectId);
    if (!block->GetTraits()->IsModified()) return stored;
    return WriteTraits(*block, objectId) && stored;
  });
}

bool DescribeAttributes(IGeoBlock* block) {
  if (block == nullptr) return false;
  if (block->GetParamMap()->IsEmpty()) return true;
  return Guard(false, [&] { return DescribeInto(*block->GetTraits()); });
}

void FillParamRecs(int objectId, CListCtrl* list) {
  if (list == nullptr) return;
  Guard([&] {
    list->DeleteAllItems();
    Session db;
    db.ForEachRow(kParamHeadsQuery, {objectId}, [&](const ADODB::Recordset& rs) {
      InsertListRow(list, IntField(rs, "avNum"), TextField(rs, "avHead"));
    });
  });
}

double GetObjAttribute(int objectId, int paramNumber) {
  if (objectId == 0 || paramNumber == 0) return 0.0;
  return Guard(0.0, [&] {
    double value = 0.0;
    Session db;
    db.ForEachRow(kParamValueQuery, {objectId, paramNumber},
                  [&](const ADODB::Recordset& rs) { value = DoubleField(rs, "avValue"); });
    return IsTakenValue(objectId, paramNumber, value) ? value : 0.0;
  });
}

int ObjectColor(int objectId) {
  return Guard(0, [&] {
    int color = 0;
    Session db;
    db.ForEachRow(kObjectColorQuery, {objectId}, [&](const ADODB::Recordset& rs) { color = IntField(rs, "objColor"); });
    if (color >= 0 && color <= kMaxColorIndex) return color;
    TellTraitNotTaken(objectId, "Цвет", "objColor", color,
                      kvx::Format("не является номером цвета от 0 до %d", kMaxColorIndex).c_str());
    return 0;
  });
}

void FreeBlock(void* block) { delete static_cast<TGeoBlock*>(block); }

int UpdateShownParameters(int objectId, const ShownParameter* rows, int count) {
  if (rows == nullptr && count > 0) return kShownNotStored;
  return Guard(static_cast<int>(kShownNotStored), [&] {
    const std::vector<const ShownParameter*> changed = ChangedRows(rows, count);
    if (changed.empty()) return static_cast<int>(kShownStored);
    Session db(Purpose::kStore);
    SessionRows base(db);
    return base.Answer(InOneTransaction(db, [&] { return WriteShownParameters(db, base, objectId, changed); }));
  });
}

// The dialog's two pages are one store: a refusal of either keeps both.
int UpdateShownTraits(IGeoBlock* block, IGeoBlock* shown, const ShownParameter* rows, int count) {
  if (block == nullptr || shown == nullptr || (rows == nullptr && count > 0)) return kShownNotStored;
  return Guard(static_cast<int>(kShownNotStored), [&] {
    const int objectId = static_cast<int>(block->GetType());
    const IGeoItemTraits& t = *block->GetTraits();
    const std::vector<const ShownParameter*> changed = ChangedRows(rows, count);
    Session db(Purpose::kStore);
    SessionRows base(db);
    return base.Answer(InOneTransaction(db, [&] {
      return WriteShownParameters(db, base, objectId, changed) &&
             TraitsAsShown(db, base, objectId, t, *shown->GetTraits()) && WriteTraitIds(db, t, objectId);
    }));
  });
}
