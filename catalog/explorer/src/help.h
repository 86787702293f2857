// Opening documentation from the dialogs: a topic of the product's help file,
// or a catalog object's reference document. Both go to the platform's help
// call with the file and topic as its argument; no command line is built.
#pragma once

#include "dialogs/help.h"
#include "framework/framework.h"

// Opens the reference document of an object of the objects base: the page
// the catalog names for it in the help file of the registry value "ID".
// Nothing for object 0, without that help file or without a page.
void ShowObjectDocument(DWORD objectId);
