/*
 * Maps each listed Zcad::ErrorStatus to its enumerator's name as text, with a macro that expands
 * to one case per name; any other value gives "eUnknownStatus".
 */
#include "host/runtime/zcadstatus.h"

const char* zcadErrorStatusText(Zcad::ErrorStatus status) {
  switch (status) {
// #name turns the argument into a string: KVX_STATUS(eOk) becomes case Zcad::eOk: return "eOk";.
#define KVX_STATUS(name) \
  case Zcad::name:       \
    return #name;
    KVX_STATUS(eOk)
    KVX_STATUS(eNotImplementedYet)
    KVX_STATUS(eNotApplicable)
    KVX_STATUS(eInvalidInput)
    KVX_STATUS(eAmbiguousInput)
    KVX_STATUS(eOutOfMemory)
    KVX_STATUS(eNullObjectId)
    KVX_STATUS(eNullObjectPointer)
    KVX_STATUS(eNullEntityPointer)
    KVX_STATUS(ePermanentlyErased)
    KVX_STATUS(eWasErased)
    KVX_STATUS(eWasNotErased)
    KVX_STATUS(eWasOpenForRead)
    KVX_STATUS(eWasOpenForWrite)
    KVX_STATUS(eWasOpenForNotify)
    KVX_STATUS(eNotOpenForRead)
    KVX_STATUS(eNotOpenForWrite)
    KVX_STATUS(eHadMultipleReaders)
    KVX_STATUS(eAtMaxReaders)
    KVX_STATUS(eNotInDatabase)
    KVX_STATUS(eAlreadyInDb)
    KVX_STATUS(eNoDatabase)
    KVX_STATUS(eWrongDatabase)
    KVX_STATUS(eNotThatKindOfClass)
    KVX_STATUS(eWrongObjectType)
    KVX_STATUS(eKeyNotFound)
    KVX_STATUS(eDuplicateKey)
    KVX_STATUS(eDuplicateRecordName)
    KVX_STATUS(eInvalidSymbolTableName)
    KVX_STATUS(eUndefinedLineType)
    KVX_STATUS(eInvalidLayer)
    KVX_STATUS(eCannotBeErasedByCaller)
    KVX_STATUS(eInvalidIndex)
    KVX_STATUS(eHandleInUse)
    KVX_STATUS(eRegappIdNotFound)
    KVX_STATUS(eXdataSizeExceeded)
    KVX_STATUS(eBadDxfSequence)
    KVX_STATUS(eInvalidResBuf)
    KVX_STATUS(eEndOfFile)
    KVX_STATUS(eFilerError)
    KVX_STATUS(eInvalidExtents)
    KVX_STATUS(eCannotScaleNonUniformly)
    KVX_STATUS(eDegenerateGeometry)
    KVX_STATUS(eUnknownHatchPattern)
    KVX_STATUS(eNotAllowed)
#undef KVX_STATUS
  }
  // Reached for every value not listed, including numbers cast to the enum type.
  return "eUnknownStatus";
}
