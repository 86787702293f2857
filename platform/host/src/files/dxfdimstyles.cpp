// A dimension's values as a drawing file gives them: its style, then its
// own override.
#include "files/dxfdimstyles.h"

#include <cmath>
#include <vector>

#include "files/dxfcodec.h"
#include "host/entities/dbproxy.h"
#include "internal.h"

namespace kvx {
namespace host {
namespace dxf {

namespace {
using V = DimensionValues;
using R = DimensionVariable;
}  // namespace

// Each variable's place in this table is its bit (BitOf): reordering entries changes which bit
// stands for which variable in every set made of them, and the 14 places fit a uint32_t. Text
// entries hold no member pointer; Same and Copy reach DIMPOST directly.
const DimensionVariable kDimensionVariables[kDimensionVariableCount] = {
    {3, R::kText, nullptr, nullptr},  // DIMPOST
    {40, R::kReal, &V::dimscale, nullptr},   {41, R::kReal, &V::dimasz, nullptr},
    {42, R::kReal, &V::dimexo, nullptr},     {44, R::kReal, &V::dimexe, nullptr},
    {45, R::kReal, &V::dimrnd, nullptr},     {78, R::kInteger, nullptr, &V::dimzin},
    {79, R::kInteger, nullptr, &V::dimazin}, {140, R::kReal, &V::dimtxt, nullptr},
    {144, R::kReal, &V::dimlfac, nullptr},   {147, R::kReal, &V::dimgap, nullptr},
    {179, R::kInteger, nullptr, &V::dimadec}, {271, R::kInteger, nullptr, &V::dimdec},
    {278, R::kInteger, nullptr, &V::dimdsep},
};

bool DimensionVariable::Same(const DimensionValues& a, const DimensionValues& b) const {
  switch (kind) {
    case kReal: return a.*real == b.*real;
    case kInteger: return a.*integer == b.*integer;
    default: return a.dimpost == b.dimpost;
  }
}

void DimensionVariable::Copy(const DimensionValues& from, DimensionValues& to) const {
  switch (kind) {
    case kReal: to.*real = from.*real; break;
    case kInteger: to.*integer = from.*integer; break;
    default: to.dimpost = from.dimpost; break;
  }
}

const DimensionVariable* DimensionVariableOf(int64_t code) {
  for (const DimensionVariable& v : kDimensionVariables)
    if (v.code == code) return &v;
  return nullptr;
}

// Only variables whose bit is set are copied, so the rest keep the style's values they were given.
void DimensionOverride::ApplyTo(DimensionValues& to) const {
  for (const DimensionVariable& v : kDimensionVariables)
    if (set & BitOf(&v)) v.Copy(values, to);
}

DimensionValues StyleValuesOf(const KeptGroups& groups, bool* unread) {
  DimensionValues values;
  // A later duplicate is skipped even when the first could not be read: with 40 "x" then 40 "2",
  // the first marks the bit and sets `unread`, the second is passed by, and dimscale stays the
  // host's.
  uint32_t taken = 0;  // the first of a code counts, as of every value of a record
  bool braced = false;
  for (const KeptGroups::Group& g : groups) {
    // Extended data begins at code 1000, and nothing there belongs to the style.
    if (g.code >= 1000) break;
    // A 102 opening with "{" starts an application's group and any other 102 ends it, so a group
    // 40 between them is not the style's scale.
    if (g.code == 102) braced = Trim(g.value).substr(0, 1) == "{";
    const DimensionVariable* v = braced || g.use == KeptGroups::kMarker ? nullptr : DimensionVariableOf(g.code);
    if (v == nullptr || (taken & BitOf(v)) != 0) continue;
    taken |= BitOf(v);
    bool read = true;
    if (v->kind == R::kReal) {
      double real = 0.0;
      // Infinite or NaN reals count as unread, leaving the host's value.
      read = ReadReal(g.value, real) && std::isfinite(real);
      if (read) values.*(v->real) = real;
    } else if (v->kind == R::kInteger) {
      int64_t integer = 0;
      // Integers must fit int16_t: 70000 counts as unread.
      read = ReadInteger(g.value, integer) && integer >= INT16_MIN && integer <= INT16_MAX;
      if (read) values.*(v->integer) = static_cast<int16_t>(integer);
    } else {
      // A text is taken whatever it holds, so it always counts as read.
      values.dimpost = std::string(g.value);
    }
    if (!read && unread != nullptr) *unread = true;
  }
  return values;
}

const ZcDbKeptObject* DimensionStyleNamed(ZcDbDatabase* db, std::string_view name) {
  if (db == nullptr) return nullptr;
  const ZcDbObjectId* id = NamedAsRead(DbInternals::KeptOf(db), 'D', name);
  auto* style = id != nullptr ? ObjectAs<ZcDbKeptObject>(*id) : nullptr;
  // A record of that name that is erased or is not a DIMSTYLE yields null, as if none were named.
  return style != nullptr && !style->isErased() && std::string_view(style->dxfName()) == "DIMSTYLE" ? style : nullptr;
}

DimensionValues HostStandard(double dimscale) {
  DimensionValues values;
  // A dimscale of 0 or below keeps the host's default.
  if (dimscale > 0.0) values.dimscale = dimscale;
  return values;
}

std::string_view DimensionStyleName(const KeptGroups* groups) {
  if (groups != nullptr) {
    bool braced = false;
    for (const KeptGroups::Group& g : *groups) {
      if (g.code >= 1000) break;
      if (g.code == 102) braced = Trim(g.value).substr(0, 1) == "{";
      // Same bracing rule as StyleValuesOf: a group 3 inside an application's braces or a marker
      // is passed by.
      if (g.code == 3 && !braced && g.use != KeptGroups::kMarker) return g.value;
    }
  }
  return "Standard";
}

uint32_t OverriddenIn(const RecordText& record, Encoding encoding) {
  // Its extended data, from the first group of 1000 or above.
  struct Value {
    int code;
    std::string text;
  };
  // Every group from `xdataAt` is re-lexed; string values are decoded with the file's encoding so
  // names compare as text, others are only trimmed.
  std::vector<Value> xdata;
  Lexer lexer(record.text().substr(record.xdataAt()));
  Group g;
  while (lexer.NextUnread(g))
    if (g.code >= 1000) xdata.push_back({g.code, KindOf(g.code) == Kind::kString ? DecodeText(g.value, encoding)
                                                                                : std::string(Trim(g.value))});
  auto is = [&](size_t i, int code, std::string_view text) {
    return i < xdata.size() && xdata[i].code == code && SameName(Trim(xdata[i].text), text);
  };
  uint32_t set = 0;
  bool acad = false;
  for (size_t i = 0; i < xdata.size(); ++i) {
    // Each 1001 names the application whose data follows, so only a DSTYLE under ACAD counts.
    if (xdata[i].code == 1001) acad = is(i, 1001, "ACAD");
    if (!acad || !is(i, 1000, "DSTYLE") || !is(i + 1, 1002, "{")) continue;
    // Its pairs, up to its closing brace (a list in it holds none).
    int depth = 1;
    for (i += 2; i < xdata.size() && xdata[i].code != 1001 && depth > 0; ++i) {
      if (xdata[i].code == 1002) {
        depth += is(i, 1002, "{") ? 1 : is(i, 1002, "}") ? -1 : 0;
        continue;
      }
      int64_t code = 0;
      if (depth != 1 || xdata[i].code != 1070 || i + 1 >= xdata.size() || !ReadInteger(xdata[i].text, code)) continue;
      const DimensionVariable* v = DimensionVariableOf(code);
      // The value's code must match the variable's kind: 1070 40 then 1040 2.0 sets dimscale's bit
      // (bit 1); 1070 40 then 1070 2 sets none.
      if (v != nullptr && xdata[i + 1].code == v->ValueCode()) set |= BitOf(v);
      // The value is stepped over whether or not it matched.
      ++i;  // (its value)
    }
    // The inner loop leaves `i` on the group after the closing brace or on a 1001; stepping back
    // lets the outer `++i` land there, so a following 1001 still updates `acad`.
    --i;  // (the group after the override is the loop's next)
  }
  return set;
}

}  // namespace dxf
}  // namespace host
}  // namespace kvx
