/*
 * Copies and resets descriptive ext data through its own setters. SetValueA refuses 0, so neither
 * CopyFrom nor Reset can bring value A back to 0.
 */
#include "geometry/extdata.h"

namespace EXTEND_DEFINITION {

bool TExtData::SetValueA(DWORD value) {
  if (value == 0) return false;
  m_valueA = value;
  return true;
}

void TExtData::CopyFrom(const IExtData* source) {
  SetType(source->GetType());
  SetSubtype(source->GetSubtype());
  SetCaption(source->GetCaption());
  SetComment(source->GetComment());
  SetValueA(source->GetValueA());
  SetValueB(source->GetValueB());
}

void TExtData::Reset() {
  SetType(0);
  SetSubtype(0);
  SetCaption(CString());
  SetValueA(0);  // refused: value A never returns to 0
  SetValueB(0);
}

}  // namespace EXTEND_DEFINITION
