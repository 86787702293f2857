// Result buffers: the host's linked lists of typed values (extended data,
// entity lists), and their builders.
#pragma once

#include "framework/types.h"

// Result types of host calls.
#define RTNONE 5000
#define RTREAL 5001
#define RTPOINT 5002
#define RTSHORT 5003
#define RTANG 5004
#define RTSTR 5005
#define RTENAME 5006
#define RTPICKS 5007
#define RTORINT 5008
#define RT3DPOINT 5009
#define RTLONG 5010
#define RTVOID 5014
#define RTLB 5016
#define RTLE 5017
#define RTDXF0 5020
// Result codes of host calls.
#define RTNORM 5100
#define RTERROR (-5001)
#define RTCAN (-5002)
#define RTREJ (-5003)
#define RTFAIL (-5004)
#define RTKWORD (-5005)

typedef double zds_point[3];
typedef int64_t zds_name[2];
typedef double zds_real;

struct zds_binary {
  short clen;
  char* buf;
};

union zds_u_val {
  zds_real rreal;
  zds_real rpoint[3];
  short rint;
  char* rstring;
  int64_t rlname[2];
  int32_t rlong;
  int64_t mnInt64;
  struct zds_binary rbinary;
};

struct resbuf {
  struct resbuf* rbnext;
  short restype;
  union zds_u_val resval;
};

// The kind of value a result type or group code carries.
enum class ZcRbKind { kNone, kString, kReal, kPoint, kShort, kLong, kInt64, kBinary, kHandle, kName };
KVX_PLATFORM_API ZcRbKind zcutResbufKind(int restype);

// A new buffer of that type with a zero value.
KVX_PLATFORM_API resbuf* zcutNewRb(int restype);
// Frees a whole list with its strings and binary chunks.
KVX_PLATFORM_API void zcutRelRb(resbuf* list);
// Builds a list from (type, value) pairs ended by 0 or RTNONE. Strings are
// copied; points are passed as `const double*` (three values); -3 (start of
// extended data), RTLB and RTLE take no value.
KVX_PLATFORM_API resbuf* zcutBuildList(int restype, ...);
// A deep copy of a list.
KVX_PLATFORM_API resbuf* zcutCopyRb(const resbuf* list);
// A copy of `text` for a result buffer (freed by zcutRelRb).
KVX_PLATFORM_API char* zcutNewString(const char* text);
