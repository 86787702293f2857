/*
 * Creates, copies, builds and frees resbuf chains whose nodes and owned values all come from
 * malloc. zcutResbufKind maps a restype to the kind of value it holds, and that kind alone decides
 * which union member the other functions fill, copy and free: strings and handles own rstring,
 * binary values own rbinary.buf, every other kind is held inline. zcutCopyRb makes a deep copy and
 * returns null when memory runs out, zcutBuildList builds a chain from variadic type/value pairs,
 * and zcutRelRb frees a whole chain, so each of them depends on restype staying as it was when the
 * value was set.
 */
#include "host/database/resbuf.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "host/database/filer.h"

// The named result types are matched first, so a number that is one of them is given that kind
// even if it is also a group code.
ZcRbKind zcutResbufKind(int restype) {
  switch (restype) {
    case RTREAL:
    case RTANG: return ZcRbKind::kReal;
    case RTPOINT:
    case RT3DPOINT: return ZcRbKind::kPoint;
    case RTSHORT: return ZcRbKind::kShort;
    case RTSTR:
    case RTDXF0: return ZcRbKind::kString;
    case RTENAME:
    case RTPICKS: return ZcRbKind::kName;
    case RTLONG: return ZcRbKind::kLong;
    default: break;
  }
  // Outside 0..RTNONE-1 a number is no group code and holds no owned value.
  if (restype < 0 || restype >= RTNONE) return ZcRbKind::kNone;
  using kvx::host::DxfValueKind;
  switch (kvx::host::DxfKindOfGroupCode(restype)) {
    case DxfValueKind::kString: return ZcRbKind::kString;
    case DxfValueKind::kReal: return ZcRbKind::kReal;
    case DxfValueKind::kPoint: return ZcRbKind::kPoint;
    case DxfValueKind::kInt16:
    case DxfValueKind::kBool: return ZcRbKind::kShort;
    case DxfValueKind::kInt32: return ZcRbKind::kLong;
    case DxfValueKind::kInt64: return ZcRbKind::kInt64;
    case DxfValueKind::kHandle: return ZcRbKind::kHandle;
    case DxfValueKind::kBinary: return ZcRbKind::kBinary;
    case DxfValueKind::kUnknown: break;
  }
  return ZcRbKind::kNone;
}

char* zcutNewString(const char* text) {
  // A null text is copied as an empty string; the copy is freed with free, and null means out of
  // memory.
  size_t n = text ? std::strlen(text) : 0;
  char* copy = static_cast<char*>(std::malloc(n + 1));
  if (copy == nullptr) return nullptr;
  if (n) std::memcpy(copy, text, n);
  copy[n] = '\0';
  return copy;
}

resbuf* zcutNewRb(int restype) {
  // calloc leaves rbnext and every pointer in the value zero, so zcutRelRb on a node that was
  // never filled frees the node alone.
  resbuf* rb = static_cast<resbuf*>(std::calloc(1, sizeof(resbuf)));
  if (rb != nullptr) rb->restype = static_cast<short>(restype);
  return rb;
}

void zcutRelRb(resbuf* list) {
  while (list != nullptr) {
    resbuf* next = list->rbnext;
    ZcRbKind kind = zcutResbufKind(list->restype);
    if (kind == ZcRbKind::kString || kind == ZcRbKind::kHandle) std::free(list->resval.rstring);
    if (kind == ZcRbKind::kBinary) std::free(list->resval.rbinary.buf);
    std::free(list);
    list = next;
  }
}

namespace {
// Copies the value of `source` into the fresh buffer `target`; false when out of memory.
bool CopyValue(resbuf* target, const resbuf* source) {
  // The bitwise copy already covers every inline kind; the owning kinds then swap in a fresh copy
  // of their own.
  target->resval = source->resval;
  switch (zcutResbufKind(source->restype)) {
    case ZcRbKind::kString:
    case ZcRbKind::kHandle:
      target->resval.rstring = zcutNewString(source->resval.rstring);
      return target->resval.rstring != nullptr;
    case ZcRbKind::kBinary: {
      // A negative length counts as 0, and at least 1 byte is asked for so a null buffer can only
      // mean out of memory.
      short n = source->resval.rbinary.clen > 0 ? source->resval.rbinary.clen : 0;
      target->resval.rbinary.clen = n;
      target->resval.rbinary.buf = static_cast<char*>(std::malloc(n > 0 ? n : 1));
      if (target->resval.rbinary.buf == nullptr) return false;
      if (n > 0 && source->resval.rbinary.buf) std::memcpy(target->resval.rbinary.buf, source->resval.rbinary.buf, n);
      return true;
    }
    default:
      return true;
  }
}
}  // namespace

resbuf* zcutCopyRb(const resbuf* list) {
  resbuf* head = nullptr;
  // tail always points at the link the next node goes into, so nodes are appended in order without
  // walking the chain.
  resbuf** tail = &head;
  for (; list != nullptr; list = list->rbnext) {
    resbuf* rb = zcutNewRb(list->restype);
    // A node whose value failed holds no new memory, so it is freed alone before the copies made
    // so far are released.
    if (rb == nullptr || !CopyValue(rb, list)) {
      std::free(rb);
      zcutRelRb(head);
      return nullptr;
    }
    *tail = rb;
    tail = &rb->rbnext;
  }
  return head;
}

resbuf* zcutBuildList(int restype, ...) {
  va_list args;
  va_start(args, restype);
  resbuf* head = nullptr;
  resbuf** tail = &head;
  // The chain ends at 0 or RTNONE; each type is followed by one argument of its kind, e.g. (RTSTR,
  // "A", RTSHORT, 5, RTNONE).
  for (int type = restype; type != 0 && type != RTNONE; type = va_arg(args, int)) {
    resbuf* rb = zcutNewRb(type);
    // When a node cannot be allocated, the chain built so far is returned and the remaining
    // arguments are left unread.
    if (rb == nullptr) break;
    switch (zcutResbufKind(type)) {
      case ZcRbKind::kString:
      case ZcRbKind::kHandle:
        rb->resval.rstring = zcutNewString(va_arg(args, const char*));
        break;
      case ZcRbKind::kReal: rb->resval.rreal = va_arg(args, double); break;
      case ZcRbKind::kPoint: {
        const double* p = va_arg(args, const double*);
        for (int i = 0; i < 3; ++i) rb->resval.rpoint[i] = p ? p[i] : 0.0;
        break;
      }
      // Arguments narrower than int arrive promoted to int, so the value is read as int and
      // narrowed.
      case ZcRbKind::kShort: rb->resval.rint = static_cast<short>(va_arg(args, int)); break;
      case ZcRbKind::kLong: rb->resval.rlong = va_arg(args, int32_t); break;
      case ZcRbKind::kInt64: rb->resval.mnInt64 = va_arg(args, int64_t); break;
      case ZcRbKind::kName: {
        // An entity name is passed as a pointer to two 64-bit values; a null pointer gives zeros.
        const int64_t* name = va_arg(args, const int64_t*);
        rb->resval.rlname[0] = name ? name[0] : 0;
        rb->resval.rlname[1] = name ? name[1] : 0;
        break;
      }
      case ZcRbKind::kBinary: {
        const zds_binary* chunk = va_arg(args, const zds_binary*);
        // The chunk is copied through CopyValue; with no chunk, clen is 0 and a 1-byte buffer is
        // still allocated.
        resbuf source{};
        source.restype = static_cast<short>(type);
        if (chunk) source.resval.rbinary = *chunk;
        CopyValue(rb, &source);
        break;
      }
      // This kind reads no value, so the argument that follows is taken as the next type.
      case ZcRbKind::kNone: break;
    }
    *tail = rb;
    tail = &rb->rbnext;
  }
  va_end(args);
  return head;
}
