/*
 * Wraps the host command line: it reads a keyword reply into a CString, prints text, and queues a
 * command string on the current document.
 */
#include "objects/CommandLineIO.h"

#include <vector>

#include "host/host.h"

int FxCommandLineIO::GetKeyword(CString prompt, CString& answer) {
  // kMaxAnswer plus one zeroed byte, so the reply is always terminated.
  std::vector<char> buffer(kMaxAnswer + 1, '\0');
  zcedInitGet(RSG_OTHER, nullptr);
  const int status = zcedGetKword(prompt, buffer.data(), buffer.size());
  answer.Empty();
  answer = buffer.data();
  return status;
}

void FxCommandLineIO::Print(CString text) { zcutPrintf("%s", text.GetString()); }

bool FxCommandLineIO::SendCommand(CString text) {
  ZcApDocument* document = curDoc();
  // False when there is no current document or the host refuses the string.
  return document != nullptr && zcDocManager->sendStringToExecute(document, text, true, true, false) == Zcad::eOk;
}
