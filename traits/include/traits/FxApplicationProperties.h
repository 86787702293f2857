// Turns a database key ("GBASES", "ARM", "USDB") into the connection string of
// its database file, from the path under the registry's module key.
#pragma once

#include "framework/cstring.h"

class FxApplicationProperties {
 public:
  FxApplicationProperties() = default;
  virtual ~FxApplicationProperties();

  // "Provider=Microsoft.Jet.OLEDB.4.0;Data Source="<path>";" (the path quoted,
  // so that it always names the one file), or empty when the key is empty or
  // its value is missing or empty. A class-library exception on the way is
  // reported and gives the empty string.
  CString GetConnectionString(CString databaseKey);
};
