// An access list entry for the tests, written as setfacl would write it
// (the kernel's form: version 2, then entries of a tag, rights and an id),
// so the tests need no tool of their own.
#pragma once

#include <sys/xattr.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kvx::test {

constexpr uint32_t kAclUser = 0x02, kAclGroup = 0x08;

// Lets the user (kAclUser) or the group (kAclGroup) `id` read and write
// the object; false where the file system keeps no access lists.
inline bool GrantWrite(const std::string& path, uint32_t tag, uint32_t id) {
  std::vector<uint8_t> list = {2, 0, 0, 0};
  auto entry = [&](uint32_t entryTag, uint32_t rights, uint32_t entryId) {
    for (int i = 0; i < 2; ++i) list.push_back(static_cast<uint8_t>(entryTag >> (8 * i)));
    for (int i = 0; i < 2; ++i) list.push_back(static_cast<uint8_t>(rights >> (8 * i)));
    for (int i = 0; i < 4; ++i) list.push_back(static_cast<uint8_t>(entryId >> (8 * i)));
  };
  // The kernel takes the entries in the order of their tags.
  entry(0x01, 7, UINT32_MAX);  // the owner
  if (tag == kAclUser) entry(tag, 7, id);
  entry(0x04, 5, UINT32_MAX);  // the owning group
  if (tag == kAclGroup) entry(tag, 7, id);
  entry(0x10, 7, UINT32_MAX);  // the mask
  entry(0x20, 5, UINT32_MAX);  // others
  return setxattr(path.c_str(), "system.posix_acl_access", list.data(), list.size(), 0) == 0;
}

}  // namespace kvx::test
