// The header variables a drawing models, as a save writes them: the reader
// notes their values as read, the writer tells by them which ones the run
// changed.
#pragma once

#include <string>
#include <vector>

#include "internal.h"

namespace kvx {
namespace host {
namespace dxf {

struct ModelledVariable {
  const char* name;
  int code;           // of its one group
  std::string value;  // a text as UTF-8, a number in the writer's form
};
// Every one, in the order a save adds those its file did not hold.
std::vector<ModelledVariable> ModelledVariables(ZcDbDatabase* db);

}  // namespace dxf
}  // namespace host
}  // namespace kvx
