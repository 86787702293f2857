// Class identifiers by program id, as the component object model's registry
// lookup gives them: the value "Software\Classes\<ProgID>\CLSID" of the
// current user, else of the local machine, written "{8-4-4-4-12}" in
// hexadecimal. There is no COM runtime: only the lookup.
#pragma once

#include "framework/guid.h"
#include "framework/types.h"

typedef int32_t HRESULT;
#ifndef S_OK
#define S_OK ((HRESULT)0)
#endif
#define CO_E_CLASSSTRING ((HRESULT)0x800401F3u)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

// S_OK with the class id, CO_E_CLASSSTRING (the id unchanged) when the
// program id is not registered or its class id does not read.
KVX_PLATFORM_API HRESULT CLSIDFromProgID(const wchar_t* progId, CLSID* clsid);

namespace kvx {
// Reads "{8-4-4-4-12}" hexadecimal; false for any other text.
KVX_PLATFORM_API bool ParseClassId(const char* text, CLSID* clsid);
}  // namespace kvx
