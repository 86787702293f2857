// Keys that name one row for ever (rows/lasting_keys.h, shared with the
// drafting-traits library): the catalog's writers give and record them on
// their service, inside their own transaction.
#pragma once

#include <initializer_list>

#include "FxDataService.h"
#include "operation.h"
#include "rows/base.h"
#include "rows/lasting_keys.h"

namespace FxDataServices {

using kvx::rows::LastingTable;

// The service as the shared rows code reaches it: its reads, its prepared
// commands, its refusals, and the catalog's own tables a first store adds.
class ServiceRows : public kvx::rows::Base {
 public:
  explicit ServiceRows(FxDataService& service) : m_service(service) {}
  bool Read(const char* sql, const Values& values,
            const std::function<void(const ADODB::Recordset&)>& row) override;
  bool Write(const char* sql, const Values& values) override;
  std::string File() override;
  bool Refuse(const std::string& text) override;
  bool BringUpToDate() override;

 private:
  FxDataService& m_service;
};

// The key of a new row of the table, read on the service inside the
// writer's transaction and recorded there as given (kvx::rows::NextLastingKey).
int NextLastingKey(FxDataService& service, LastingTable table, int largest = kLargestKey, int above = 0);

// Records that the table gave every key up to `key`; a mark above it stays.
bool KeepKeyGiven(FxDataService& service, LastingTable table, int key);

// Records the largest key each table holds now, before a deletion takes rows.
bool KeepKeysHeld(FxDataService& service, std::initializer_list<LastingTable> tables);

// Brings a base made before the library wrote them up to the tables and
// indexes it writes (the marks, one favourite per object), in the
// transaction of its first store. Every store that takes a key or a
// favourite comes through here.
bool BringUpToDate(FxDataService& service);

}  // namespace FxDataServices
