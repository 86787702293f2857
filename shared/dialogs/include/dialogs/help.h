// The product's help from the dialog libraries (the explorer, the import
// dialogs, the settings module): a page of a help file in the "Help" folder
// of the product folder ("rootfolder" of the local machine's maker key),
// shown through HTML Help. Without a registered product folder nothing opens.
#pragma once

#include "framework/framework.h"

// topic: "Application.chm::settings.html", "Application.chm", ...; every
// caller passes command 0 and data 0 (display the topic).
void ShowHelpTopic(HWND owner, const char* topic, UINT command, DWORD_PTR data);
