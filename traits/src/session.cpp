#include "session.h"

#include <string>

#include "traits/FxApplicationProperties.h"
#include "win/stores.h"

namespace sylvor {

Session::Session() {
  m_connection = FxApplicationProperties().GetConnectionString(kDatabaseKey);
  if (m_connection.IsEmpty()) return;
  m_open = m_service.OpenConnection(m_connection, "", "");
  m_failed = !m_open;
}

bool Session::OpenToStore() const {
  if (!m_failed) return m_open;
  // The file between the quotes of Data Source, a doubled quote read as one.
  const std::string connection = m_connection.GetString();
  const std::string source = "Data Source=\"";
  size_t at = connection.find(source);
  std::string file;
  for (at = at == std::string::npos ? connection.size() : at + source.size(); at < connection.size(); ++at) {
    if (connection[at] == '"' && (at + 1 >= connection.size() || connection[at + 1] != '"')) break;
    if (connection[at] == '"') ++at;
    file += connection[at];
  }
  kvx::NoteStoreFailure((file.empty() ? connection : file) + ": the base could not be opened to store");
  return false;
}

Session::~Session() {
  if (m_open) m_service.CloseConnection();
}

double SixDecimals(double value) { return kvx::Atof(kvx::Format("%f", value).c_str()); }

}  // namespace sylvor
