// Result codes of the host's operations. The numbers are the host's own; the
// plug-in modules compare only with eOk.
#pragma once

#include "framework/types.h"

namespace Zcad {
enum ErrorStatus {
  eOk = 0,
  eNotImplementedYet = 1,
  eNotApplicable = 2,
  eInvalidInput = 3,
  eAmbiguousInput = 4,
  eOutOfMemory = 5,
  eNullObjectId = 20,
  eNullObjectPointer = 21,
  eNullEntityPointer = 22,
  ePermanentlyErased = 23,
  eWasErased = 24,
  eWasNotErased = 25,
  eWasOpenForRead = 30,
  eWasOpenForWrite = 31,
  eWasOpenForNotify = 32,
  eNotOpenForRead = 33,
  eNotOpenForWrite = 34,
  eHadMultipleReaders = 35,
  eAtMaxReaders = 36,
  eNotInDatabase = 40,
  eAlreadyInDb = 41,
  eNoDatabase = 42,
  eWrongDatabase = 43,
  eNotThatKindOfClass = 44,
  eWrongObjectType = 45,
  eKeyNotFound = 50,
  eDuplicateKey = 51,
  eDuplicateRecordName = 52,
  eInvalidSymbolTableName = 53,
  eUndefinedLineType = 54,
  eInvalidLayer = 55,
  eCannotBeErasedByCaller = 56,
  eInvalidIndex = 57,
  eHandleInUse = 58,
  eRegappIdNotFound = 60,
  eXdataSizeExceeded = 61,
  eBadDxfSequence = 62,
  eInvalidResBuf = 63,
  eEndOfFile = 70,
  eFilerError = 71,
  eInvalidExtents = 80,
  eCannotScaleNonUniformly = 81,
  eDegenerateGeometry = 82,
  eUnknownHatchPattern = 83,
  eNotAllowed = 90,
};
}  // namespace Zcad

// The name of a status ("eOk", "eWasErased", ...), for messages and tests.
KVX_PLATFORM_API const char* zcadErrorStatusText(Zcad::ErrorStatus status);
