// The way to a base with root's rights, inside the data layer
// (data/rootsway.h).
#pragma once

#include <string>

namespace kvx {
namespace data {

// The folder the last name of `path` stands in (with `followLast`, the
// folder of what a link there leads to, the link checked), reached from
// "/" through checked descriptors: its descriptor (O_PATH), and in *reached
// the name reached with no link or ".." in it. -1 with errno; where a
// folder or link another user may change refused it, *refusal gets the
// guard's sentence naming the path and that folder or link.
int OpenRootsFolderOf(const std::string& path, bool followLast, std::string* reached, std::string* refusal);

// The name a base is opened by: with root's rights the one
// OpenRootsFolderOf reaches (a link of root's at its name followed), else
// realpath's. "" when there is none, with *refusal as above.
std::string ReachedBase(const std::string& path, std::string* refusal);

}  // namespace data
}  // namespace kvx
