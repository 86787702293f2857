#include "session.h"

#include "traits/FxApplicationProperties.h"

namespace sylvor {

Session::Session() {
  CString connection = FxApplicationProperties().GetConnectionString(kDatabaseKey);
  if (connection.IsEmpty()) return;
  m_open = m_service.OpenConnection(connection, "", "");
  m_failed = !m_open;
}

Session::~Session() {
  if (m_open) m_service.CloseConnection();
}

double SixDecimals(double value) { return kvx::Atof(kvx::Format("%f", value).c_str()); }

}  // namespace sylvor
