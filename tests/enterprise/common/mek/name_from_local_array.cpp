// Compiled by a build check, never linked: names from constants compile, and with
// NAME_FROM_LOCAL_ARRAY defined a name from a local array must fail to compile, since the
// name would keep pointing at the array after it is gone.
#include <cstdint>

#include "enterprise/common/mek/name.h"

namespace Mek {

constexpr char kConstant[] = "PrimaryKey";

std::uint64_t HashesOfConstants() {
  static constexpr char kLocalConstant[] = "ID";
  return Name("Is").GetHash() ^ Name(kConstant).GetHash() ^ Name(kLocalConstant).GetHash();
}

#ifdef NAME_FROM_LOCAL_ARRAY
const char* TextOfLocalArray() {
  const char local[] = "Is";
  return Name(local).GetText();
}
#endif

}  // namespace Mek
