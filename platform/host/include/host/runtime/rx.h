// Run-time classes of the host: every host object knows its class descriptor,
// descriptors live in the "ClassDictionary" of the system registry, and the
// registry creates objects by class name through pseudo-constructors.
#pragma once

#include <cstddef>
#include <map>
#include <stdexcept>
#include <string>

#include "framework/types.h"
#include "host/runtime/zcadstatus.h"

class ZcRxClass;

// Objects of the host heap: allocation that reports failure with a null
// pointer (allocRawMem) instead of an exception.
class KVX_PLATFORM_API ZcHeapOperators {
 public:
  static void* allocRawMem(size_t size);
  static void freeRawMem(void* p);
  static void* operator new(size_t size);
  static void* operator new(size_t, void* place) { return place; }
  static void operator delete(void* p) { freeRawMem(p); }
  static void operator delete(void*, void*) {}
};

namespace ZcRx {
enum Ordering { kLessThan = -1, kEqual = 0, kGreaterThan = 1, kNotOrderable = 2 };
}

// Declares the run-time class members of a host class.
#define ZCRX_DECLARE_MEMBERS(CLASS_NAME)                                              \
 public:                                                                              \
  static ZcRxClass* desc();                                                           \
  static CLASS_NAME* cast(const ZcRxObject* object) {                                 \
    return (object != nullptr && object->isKindOf(CLASS_NAME::desc()))                \
               ? static_cast<CLASS_NAME*>(const_cast<ZcRxObject*>(object))            \
               : nullptr;                                                             \
  }                                                                                   \
  ZcRxClass* isA() const override

class KVX_PLATFORM_API ZcRxObject : public ZcHeapOperators {
 public:
  virtual ~ZcRxObject();
  static ZcRxClass* desc();
  static ZcRxObject* cast(const ZcRxObject* object) { return const_cast<ZcRxObject*>(object); }
  virtual ZcRxClass* isA() const;
  bool isKindOf(const ZcRxClass* cls) const;
  // A new object of the same class holding the same data; null when the class
  // cannot be created or copied.
  virtual ZcRxObject* clone() const;
  virtual Zcad::ErrorStatus copyFrom(const ZcRxObject* other);
  virtual bool isEqualTo(const ZcRxObject* other) const { return other == this; }
  virtual ZcRx::Ordering comparedTo(const ZcRxObject* other) const;
  // The object that implements `protocolClass` for this object's class (or
  // the nearest parent class that has one); null when there is none.
  ZcRxObject* queryX(const ZcRxClass* protocolClass) const;
  ZcRxObject* x(const ZcRxClass* protocolClass) const { return queryX(protocolClass); }
};

// Called when an application's name changes in a saved drawing.
typedef void (*AppNameChangeFuncPtr)(const ZcRxClass* classObj, char*& newAppName, int saveVersion);
typedef ZcRxObject* (*ZcRxPseudoConstructor)();
typedef void (*ZcRxPseudoDestructor)(ZcRxObject* object);

class KVX_PLATFORM_API ZcRxClass : public ZcRxObject {
  ZCRX_DECLARE_MEMBERS(ZcRxClass);
  ~ZcRxClass() override;

  const char* name() const { return m_name.c_str(); }
  const char* parentName() const { return m_parentName.c_str(); }
  const char* dxfName() const { return m_dxfName.c_str(); }
  const char* appName() const { return m_appName.c_str(); }
  int proxyFlags() const { return m_proxyFlags; }
  void getClassVersion(int& dwgVersion, int& maintenanceVersion) const {
    dwgVersion = m_dwgVersion;
    maintenanceVersion = m_maintenanceVersion;
  }
  // The parent descriptor; a parent registered after this class is found on demand.
  ZcRxClass* myParent() const;
  bool isDerivedFrom(const ZcRxClass* other) const;
  // A new object through the pseudo-constructor; null for an abstract class.
  ZcRxObject* create() const { return m_constructor ? m_constructor() : nullptr; }
  ZcRxPseudoConstructor constructor() const { return m_constructor; }
  // Deletes an object of this class through the registered deleter (or delete).
  void destroy(ZcRxObject* object) const;
  AppNameChangeFuncPtr appNameCallback() const { return m_appNameCallback; }
  bool isBuiltIn() const { return m_builtIn; }

  // Protocol extensions: `extension` implements `protocolClass` for this
  // class and the classes derived from it. The class does not own it.
  // addX answers the extension it replaced, delX the one it took out.
  ZcRxObject* addX(const ZcRxClass* protocolClass, ZcRxObject* extension);
  ZcRxObject* getX(const ZcRxClass* protocolClass) const;
  ZcRxObject* delX(const ZcRxClass* protocolClass);
  // This class's extension, else the nearest parent's.
  ZcRxObject* queryX(const ZcRxClass* protocolClass) const;

 private:
  friend ZcRxClass* newZcRxClass(const char*, const char*, int, int, int, ZcRxPseudoConstructor,
                                 const char*, const char*, AppNameChangeFuncPtr, ZcRxPseudoDestructor);
  friend struct ZcRxClassFactory;
  ZcRxClass() = default;

  std::string m_name, m_parentName, m_dxfName, m_appName;
  int m_dwgVersion = 0, m_maintenanceVersion = 0, m_proxyFlags = 0;
  ZcRxPseudoConstructor m_constructor = nullptr;
  ZcRxPseudoDestructor m_destructor = nullptr;
  AppNameChangeFuncPtr m_appNameCallback = nullptr;
  bool m_builtIn = false;
  mutable ZcRxClass* m_parent = nullptr;
  std::map<const ZcRxClass*, ZcRxObject*> m_extensions;
};

// A dictionary of named run-time objects. Keys are case-sensitive. A
// dictionary that owns its entries deletes them with itself.
class KVX_PLATFORM_API ZcRxDictionary : public ZcRxObject {
  ZCRX_DECLARE_MEMBERS(ZcRxDictionary);
  explicit ZcRxDictionary(bool ownsEntries = false) : m_ownsEntries(ownsEntries) {}
  ~ZcRxDictionary() override;

  ZcRxObject* at(const char* key) const;
  // Stores `object` under `key` and returns the object it replaced (now the caller's).
  ZcRxObject* atPut(const char* key, ZcRxObject* object);
  // Takes the entry out (not deleted) and returns it.
  ZcRxObject* remove(const char* key);
  bool has(const char* key) const { return at(key) != nullptr; }
  int numEntries() const { return static_cast<int>(m_entries.size()); }
  const std::map<std::string, ZcRxObject*>& entries() const { return m_entries; }

 private:
  bool m_ownsEntries;
  std::map<std::string, ZcRxObject*> m_entries;
};

// The system registry: a dictionary whose entry "ClassDictionary" holds every
// registered class descriptor by name.
KVX_PLATFORM_API ZcRxDictionary* zcrxSysRegistry();
KVX_PLATFORM_API ZcRxDictionary* zcrxClassDictionary();

// Registers a class and returns its descriptor. A parent name of "GxDbEntity"
// names the entity base class. A name that is already registered is a fatal
// error (zcrx_abort).
KVX_PLATFORM_API ZcRxClass* newZcRxClass(const char* className, const char* parentClassName,
                                         int dwgVersion = 0, int maintenanceVersion = 0,
                                         int proxyFlags = 0,
                                         ZcRxPseudoConstructor pseudoConstructor = nullptr,
                                         const char* dxfName = nullptr, const char* appName = nullptr,
                                         AppNameChangeFuncPtr appNameCallback = nullptr,
                                         ZcRxPseudoDestructor pseudoDestructor = nullptr);
// Removes a registered class and deletes its descriptor. Built-in host
// classes stay.
KVX_PLATFORM_API void deleteZcRxClass(ZcRxClass* cls);
// Resolves every parent name to its descriptor.
KVX_PLATFORM_API void zcrxBuildClassHierarchy();

// The fatal error of the host: zcrx_abort throws it, and whoever hosts the
// session (the host program, a test) catches it.
class KVX_PLATFORM_API ZcRxFatalError : public std::runtime_error {
 public:
  explicit ZcRxFatalError(const std::string& message) : std::runtime_error(message) {}
};

[[noreturn]] KVX_PLATFORM_API void zcrx_abort(const char* format, ...)
    __attribute__((format(printf, 1, 2)));
