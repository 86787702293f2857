// Help. A help file "X.chm" is shipped as a folder "X" beside where the file
// would lie, one HTML page per topic: "Help\Application.chm::dbbrowser.html"
// is the page Help/Application/dbbrowser.html, and the file without a topic
// is its start page, Help/Application/index.html (docs/help.md).
//
// Every request goes to the process's UI driver (kvx::IUiDriver::ShowHelp),
// which records it; the page is opened with the desktop's opener (xdg-open,
// started with an argument vector, never through a shell) only when the driver
// says so. The scripted driver opens nothing; the console driver opens the page.
#pragma once

#include <string>

#include "framework/types.h"
#include "framework/wintypes.h"
#include "win/errors.h"

// Commands of HtmlHelp. Only the display of a topic is served.
#define HH_DISPLAY_TOPIC 0x0000u

// Shows "file.chm" or "file.chm::topic.html" ("::/topic.html" too). There is
// no help window to answer: the result is always null. A request that names no
// .chm file or no plain page name is refused (last error 87); a page that is
// missing gives 2.
KVX_PLATFORM_API HWND HtmlHelpA(HWND caller, const char* file, UINT command, DWORD_PTR data);
inline HWND HtmlHelp(HWND caller, const char* file, UINT command, DWORD_PTR data) {
  return HtmlHelpA(caller, file, command, data);
}

namespace kvx {

// A help request taken apart: the help file (separators mapped), the topic
// (empty for the start page) and the page that shows them. False, with the
// last error 87, when the text is no help file or the topic no plain page name.
KVX_PLATFORM_API bool ParseHelpRequest(const std::string& text, std::string& file, std::string& topic,
                                       std::string& page);

}  // namespace kvx
