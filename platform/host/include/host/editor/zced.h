// The editor's C interface: typed input with prompts and keywords, printing
// on the command line, running commands, selection sets, colours and the
// main window. Input comes from the host's command line (docs/host.md).
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/database/dbid.h"
#include "host/database/resbuf.h"
#include "host/runtime/zcadstatus.h"

// Flags of zcedInitGet; they hold for the next input call only.
#define RSG_NONULL 0x0001  // Enter alone is refused (asked again)
#define RSG_NOZERO 0x0002  // a zero number is refused
#define RSG_NONEG 0x0004   // a negative number is refused
#define RSG_NOLIM 0x0008
#define RSG_GETZ 0x0010
#define RSG_DASH 0x0020
#define RSG_2D 0x0040
#define RSG_OTHER 0x0080   // any text is accepted (RTKWORD, read it with zcedGetInput)
#define RSG_DDISTFIRST 0x0100
#define RSG_TRACKUCS 0x0200
#define RSG_NOORTHOZ 0x0400
#define RSG_NOOSNAP 0x0800
#define RSG_NODDIST 0x1000

// What the forms without a buffer size write at most, terminator included.
#define ZCED_INPUT_MAX 128

// Sets the flags and the keywords (blank-separated; the capital letters of
// a keyword are its shortest abbreviation) for the next input call.
KVX_PLATFORM_API int zcedInitGet(int flags, const char* keywords);
// Each answers RTNORM with a value, RTNONE for Enter alone (unless
// RSG_NONULL), RTKWORD for a keyword or other text (zcedGetInput), RTCAN for
// Esc or the end of input. Input that does not fit is refused with a message
// and asked again.
KVX_PLATFORM_API int zcedGetPoint(const zds_point basePoint, const char* prompt, zds_point result);
KVX_PLATFORM_API int zcedGetReal(const char* prompt, zds_real* result);
// -32768..32767.
KVX_PLATFORM_API int zcedGetInt(const char* prompt, int* result);
// `cronly` 0: the text ends at a blank, as typing a blank ends it; otherwise
// the rest of the line. Enter alone gives RTNORM and an empty text.
KVX_PLATFORM_API int zcedGetString(int cronly, const char* prompt, char* result);
KVX_PLATFORM_API int zcedGetString(int cronly, const char* prompt, char* result, size_t bufferSize);
// RTNORM with the full keyword (or, with RSG_OTHER, the text typed).
KVX_PLATFORM_API int zcedGetKword(const char* prompt, char* result);
KVX_PLATFORM_API int zcedGetKword(const char* prompt, char* result, size_t bufferSize);
// The keyword or text of the last input call that answered RTKWORD.
KVX_PLATFORM_API int zcedGetInput(char* result);
KVX_PLATFORM_API int zcedGetInput(char* result, size_t bufferSize);

// Prints on the command line (zcutPrintf prints formatted text).
KVX_PLATFORM_API int zcedPrompt(const char* text);
// Asks the host to show its command prompt again.
KVX_PLATFORM_API int zcedPostCommandPrompt();
// Runs a command now, with its first answers: pairs of a result type and a
// value (RTSTR text, RTREAL double, RTSHORT int, RTLONG int32_t, RTPOINT and
// RT3DPOINT const double*), ended by RTNONE or 0. An empty text is Enter.
// RTERROR for an unknown command or a bad argument list.
KVX_PLATFORM_API int zcedCommand(int resultType, ...);

// Selection sets. `mode` null or "" with `point1`: the object under the
// point (pick box); "W" with two corners: the objects inside the window;
// null without points: the user selects (points pick, "W" asks for a
// window, Enter ends). RTNORM and a new set when something was selected,
// RTERROR when nothing was, RTCAN when the user cancelled. Filters are not
// supported (RTERROR).
KVX_PLATFORM_API int zcedSSGet(const char* mode, const void* point1, const void* point2, const resbuf* filter,
                               zds_name selectionSet);
KVX_PLATFORM_API int zcedSSLength(const zds_name selectionSet, int32_t* length);
KVX_PLATFORM_API int zcedSSName(const zds_name selectionSet, int32_t index, zds_name entityName);
KVX_PLATFORM_API int zcedSSFree(const zds_name selectionSet);
// The object id of an entity name from a selection set.
KVX_PLATFORM_API Zcad::ErrorStatus zcdbGetObjectId(ZcDbObjectId& id, const zds_name entityName);

// The palette colour of an index as RGB: red in bits 0-7, green 8-15, blue 16-23.
KVX_PLATFORM_API DWORD zcedGetRGB(int colorIndex);
// The host's colour dialog, answered through the UI driver: true with the
// chosen index, false when cancelled. Index 0 (by block) and 256 (by layer)
// are offered only with `allowMetaColor`.
KVX_PLATFORM_API bool zcedSetColorDialog(int& colorIndex, bool allowMetaColor, int currentLayerColor);

KVX_PLATFORM_API void zcedUpdateDisplay();
// The host's main window: owner of dialogs and message boxes.
KVX_PLATFORM_API HWND zdsw_zcadMainWnd();
