// A step acts only on the row its user was shown. The step carries what was
// shown (the row's key and the values the user saw) to the write, which
// reads the row again in its own transaction, where the database holds it
// at that state until the write commits: one read of the row. Where another
// run changed or deleted it since, nothing is written; a box names the row
// and what the other run did, and ends with what the caller does about it
// (`tail`: "справочник прочитан заново"); a failed store is noted as told
// (win/stores.h), so the command and the run fail and the caller adds no
// box of its own. Keys never name another row (lasting_keys.h),
// so a row that is there under its key with what was shown is the one shown.
#pragma once

#include <string>
#include <vector>

#include "FxDataService.h"
#include "rows/shown_words.h"

namespace FxDataServices {

// A layer of k212 as a list showed it.
struct ShownLayer {
  int key;
  CString name;
};

// An object's link to a layer (a222) as a dialog showed it: the name of the
// layer the object was tied to, empty when it was tied to none.
struct ShownLink {
  int object;
  CString layer;
};

// A group of the tree as its node showed it.
struct ShownGroup {
  int key;
  CString name;
};

// An object as a node showed it, under the node of its group (0: the top
// level; kAnyGroup: shown outside the tree's groups).
constexpr int kAnyGroup = -1;
struct ShownObject {
  int key;
  CString name;
  int group = kAnyGroup;
};

// A parameter row of a grid: the parameter of the object and its name, and
// its value for `size` as the row showed it (size 0: the row showed no
// value of a size, only the name).
struct ShownParameter {
  int key;
  int object;
  CString name;
  int size = 0;
  CString value;
};

// The view of a kind that a size holds, as the question whether to replace
// it showed it: the stamp of its geometry (ViewStamp), empty when the size
// held no view of that kind and nothing was asked; `name`, the view as the
// question named it (empty: the catalog's name of its kind and the size's key).
struct ShownView {
  int size;
  int kind;
  CString stamp;
  CString name;
};

bool StillAsShown(FxDataService& service, const ShownLayer& shown, const char* tail);
bool StillAsShown(FxDataService& service, const ShownLink& shown, const char* tail);
bool StillAsShown(FxDataService& service, const ShownGroup& shown, const char* tail);
bool StillAsShown(FxDataService& service, const ShownObject& shown, const char* tail);
bool StillAsShown(FxDataService& service, const ShownParameter& shown, const char* tail);
bool StillAsShown(FxDataService& service, const ShownView& shown, const char* tail);

// The stamp of the geometry of the size's view of that kind: its key, and
// the number and largest key of its scope points, nodes and items. Every
// store of a view's geometry takes keys above every key given before, so
// a geometry stored anew never has its predecessor's stamp. Empty when the
// size holds no view of that kind; `read` false when it could not be read
// (its error shown).
CString ViewStamp(FxDataService& service, int size, int kind, bool* read);

// Refuses the step: "<row> в базе данных «<file>» <change> другой
// программой<detail>: <tail>." Answers false.
bool RefuseChanged(FxDataService& service, const std::string& row, const std::string& change,
                   const std::string& detail, const char* tail);

// A name as a box shows it, between «».
using kvx::rows::Quoted;

}  // namespace FxDataServices
