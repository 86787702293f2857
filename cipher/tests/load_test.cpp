// Ketrin and Ambrel are loaded the way a caller finds a library at run time
// (dlopen, RTLD_LOCAL) and must encipher alike. This program links neither.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cipher/gost28147.h"

namespace {

// Itanium C++ ABI: a member function is a plain function taking the object first.
typedef void (*CtorFn)(void* self, const std::uint32_t (*key)[8]);
typedef void (*DtorFn)(void* self);
typedef std::int32_t (*DeCryptLongFn)(void* self, const unsigned char* bytes, int length);

std::string LibraryPath(const char* name) {
  const char* dir = std::getenv("KVX_BUILD_DIR");
  return std::string(dir ? dir : ".") + "/lib/" + name;
}

// Deciphers a run of 4-byte values on one object, so that each result also
// depends on the state left by the calls before it.
std::vector<std::int32_t> DecipherRun(void* lib) {
  const auto ctor = reinterpret_cast<CtorFn>(dlsym(lib, "_ZN10CGost28147C1ERA8_Kj"));
  const auto dtor = reinterpret_cast<DtorFn>(dlsym(lib, "_ZN10CGost28147D1Ev"));
  const auto deCryptLong = reinterpret_cast<DeCryptLongFn>(dlsym(lib, "_ZN10CGost2814711DeCryptLongEPKhi"));
  EXPECT_TRUE(ctor && dtor && deCryptLong) << dlerror();
  if (!ctor || !dtor || !deCryptLong) return {};

  const std::uint32_t key[8] = {1, 22, 333, 4444, 55555, 666666, 7777777, 88888888};
  alignas(CGost28147) unsigned char object[sizeof(CGost28147)];
  ctor(object, &key);
  std::vector<std::int32_t> out;
  const unsigned char bytes[4] = {0xA0, 0x86, 0x01, 0x00};
  for (int i = 0; i < 6; ++i) out.push_back(deCryptLong(object, bytes, 4));
  dtor(object);
  return out;
}

}  // namespace

TEST(CipherLibraries, BothBuildsLoadAndAgree) {
  void* ketrin = dlopen(LibraryPath("libketrin.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(ketrin, nullptr) << dlerror();
  void* ambrel = dlopen(LibraryPath("libambrel.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(ambrel, nullptr) << dlerror();
  EXPECT_NE(ketrin, ambrel);

  const std::vector<std::int32_t> fromKetrin = DecipherRun(ketrin);
  ASSERT_EQ(fromKetrin.size(), 6u);
  EXPECT_EQ(DecipherRun(ambrel), fromKetrin);
  EXPECT_NE(fromKetrin[0], 100000);
  EXPECT_NE(fromKetrin[0], fromKetrin[1]);

  dlclose(ambrel);
  dlclose(ketrin);
}
