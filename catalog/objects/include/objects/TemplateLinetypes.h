// The linetypes a catalog object draws with, brought into a drawing that
// lacks them from the drawing template the product ships: without its
// definition a line would keep the default linetype and draw, say, a hidden
// edge as a visible one.
#pragma once

#include <string>
#include <vector>

#include "geometry/geometry.h"
#include "host/host.h"

namespace kvx {
namespace belvik {

// The linetype names the block's items ask for, and "CENTER" when it asks for
// a centre line; the catalog's "default" (no linetype of its own) is none.
std::vector<std::string> LinetypesOf(GEOTYPE_DEFINITION::IGeoBlock* block);

// The drawing templates to take linetypes from, in order: the profile's
// template of new drawings, then the product folder's
// "DrawSpace\Template\kvxspds.dwt"; those that exist.
std::vector<std::string> TemplateFiles();

// Adds to the database every named linetype it lacks, as the first of the
// templates that defines it has it; a name no template defines stays
// missing. The templates are looked for and read only when a name is
// missing. Answers how many were added.
int AddLinetypesFromTemplates(ZcDbDatabase* database, const std::vector<std::string>& names);

}  // namespace belvik
}  // namespace kvx
