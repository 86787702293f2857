/*
 * Opens the "GBASES" connection for a Session's lifetime and closes it afterwards. Also takes the
 * base's file name out of the connection string; RefuseStore uses that name when it shows a
 * refusal and notes it as a failed store.
 */
#include "session.h"

#include <string>

#include "framework/msgbox.h"
#include "traits/FxApplicationProperties.h"
#include "win/stores.h"

namespace sylvor {

Session::Session(Purpose purpose) {
  m_connection = FxApplicationProperties().GetConnectionString(kDatabaseKey);
  if (m_connection.IsEmpty()) return;
  // Only a store session opens its connection to store. m_failed is set only when a connection
  // string exists and opening it failed.
  m_open = m_service.OpenConnection(m_connection, "", "", purpose == Purpose::kStore);
  m_failed = !m_open;
}

std::string BaseFile(const CString& connection) {
  // The file between the quotes of Data Source, a doubled quote read as one.
  const std::string text = connection.GetString();
  const std::string source = "Data Source=\"";
  size_t at = text.find(source);
  std::string file;
  // Example: for Data Source="a""b.mdb";, the doubled quote is read as one, giving a"b.mdb.
  // Without Data Source, the loop starts at the end, file stays empty, and the whole string is
  // returned.
  for (at = at == std::string::npos ? text.size() : at + source.size(); at < text.size(); ++at) {
    if (text[at] == '"' && (at + 1 >= text.size() || text[at + 1] != '"')) break;
    if (text[at] == '"') ++at;
    file += text[at];
  }
  return file.empty() ? text : file;
}

std::string Session::File() const { return BaseFile(m_connection); }

void RefuseStore(const std::string& text) {
  AfxMessageBox(text.c_str(), MB_ICONERROR);
  kvx::NoteToldStoreFailure(BaseFile(FxApplicationProperties().GetConnectionString(kDatabaseKey)) + ": " + text);
}

bool SessionRows::Refuse(const std::string& text) {
  m_refused = true;
  RefuseStore(text);
  return false;
}

Session::~Session() {
  if (m_open) m_service.CloseConnection();
}

// The value is printed with six decimals and read back, so 1.23456789 becomes 1.234568.
double SixDecimals(double value) { return kvx::Atof(kvx::Format("%f", value).c_str()); }

}  // namespace sylvor
