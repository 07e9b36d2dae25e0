// Tests of file-system type names.
#include "core/common/file_system_type.h"

#include <gtest/gtest.h>
#include <sys/vfs.h>

namespace Common {
namespace {

TEST(FileSystemTypeTest, NamesKnownMagicNumbersOnly) {
  const struct {
    std::uint32_t magic;
    const char* name;
  } cases[] = {
      {0xEF53, "ext2"},      {0xEF51, "ext2"},     {0x58465342, "xfs"},   {0x0, ""},
      {0x2F, "qnx4fs"},      {0x2478, "minix"},    {0x12FF7B6, "sysvfs"}, {0x12FF7B8, ""},
      {0x9123683E, "btrfs"}, {0xFF534D42, "cifs"}, {0xFFFFFFFF, ""},      {0x1021994, "tmpfs"},
      {0xEF52, ""},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(GetFileSystemTypeName(c.magic), c.name) << std::hex << c.magic;
  }
}

TEST(FileSystemTypeTest, NamesTheTypeOfProc) {
  struct statfs status;
  ASSERT_EQ(::statfs("/proc", &status), 0);
  EXPECT_STREQ(GetFileSystemTypeName(static_cast<std::uint32_t>(status.f_type)), "procfs");
}

}  // namespace
}  // namespace Common
