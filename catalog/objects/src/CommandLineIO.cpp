#include "objects/CommandLineIO.h"

#include "host/host.h"

int FxCommandLineIO::GetKeyword(CString prompt, CString& answer) {
  char buffer[ZCED_INPUT_MAX] = "";
  zcedInitGet(RSG_OTHER, nullptr);
  const int status = zcedGetKword(prompt, buffer, sizeof buffer);
  answer.Empty();
  answer = buffer;
  return status;
}

void FxCommandLineIO::Print(CString text) { zcutPrintf("%s", text.GetString()); }

bool FxCommandLineIO::SendCommand(CString text) {
  ZcApDocument* document = curDoc();
  return document != nullptr && zcDocManager->sendStringToExecute(document, text, true, true, false) == Zcad::eOk;
}
