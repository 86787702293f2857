// Angles as text in a drawing's angle units (AUNITS): 0 decimal degrees
// ("45.5"), 1 degrees/minutes/seconds ("45d30'15\""), 2 grads ("50.5g"),
// 3 radians ("0.79r"), 4 surveyor's units ("N45d30'E"). Unit -1 means the
// working drawing's AUNITS.
#pragma once

#include <cstddef>

#include "framework/types.h"
#include "host/runtime/zcstring.h"

// Reads an angle in radians. A bare number is in the given unit; a number
// with a unit letter (d, g, r) or in d/m/s form is read in that unit. No
// normalisation: "360" in degrees is 2*pi. RTNORM, or RTERROR (value
// untouched) for text it cannot read.
KVX_PLATFORM_API int zcdbAngToF(const char* text, int unit, double* value);
// Writes an angle (radians) in the given unit with `precision` decimals
// (d/m/s: 0 degrees only, 1-2 with minutes, 3-4 with seconds, more with
// decimal seconds). RTNORM, or RTERROR when the unit is unknown or the
// buffer too small.
KVX_PLATFORM_API int zcdbAngToS(double value, int unit, int precision, char* buffer, size_t bufferSize);
KVX_PLATFORM_API int zcdbAngToS(double value, int unit, int precision, ZcString& text);
