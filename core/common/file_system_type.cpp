// Names of file-system types by their statfs magic numbers.
#include "core/common/file_system_type.h"

namespace Common {

const char* GetFileSystemTypeName(std::uint32_t magic) noexcept {
  switch (magic) {
    case 0x2F:
      return "qnx4fs";
    case 0x1373:
      return "devfs";
    case 0x137D:
    case 0xEF51:
    case 0xEF53:
      return "ext2";
    case 0x137F:
    case 0x138F:
    case 0x2468:
    case 0x2478:
      return "minix";
    case 0x4244:
      return "hfs";
    case 0x4D44:
      return "vfat";
    case 0x517B:
      return "smbfs";
    case 0x564C:
      return "ncpfs";
    case 0x6969:
      return "nfs";
    case 0x7275:
      return "romfs";
    case 0x72B6:
      return "jffs2";
    case 0x9660:
      return "isofs";
    case 0x9FA0:
      return "procfs";
    case 0x9FA1:
      return "openprom";
    case 0x9FA2:
      return "usbfs";
    case 0xADF5:
      return "adfs";
    case 0xADFF:
      return "affs";
    case 0x11954:
      return "ufs";
    case 0x414A53:
      return "efs";
    case 0x1021994:
      return "tmpfs";
    case 0x12FD16D:
      return "xiafs";
    case 0x12FF7B4:
      return "xenix";
    case 0x12FF7B5:
    case 0x12FF7B6:
      return "sysvfs";
    case 0x12FF7B7:
      return "coh";
    case 0x15013346:
      return "udf";
    case 0x1BADFACE:
      return "bfs";
    case 0x28CD3D45:
      return "cramfs";
    case 0x3153464A:
      return "jfs";
    case 0x42465331:
      return "befs";
    case 0x52654973:
      return "reiserfs";
    case 0x5346544E:
      return "ntfs";
    case 0x58465342:
      return "xfs";
    case 0x73757245:
      return "coda";
    case 0x9123683E:
      return "btrfs";
    case 0x958458F6:
      return "hugetlbfs";
    case 0xA501FCF5:
      return "vxfs";
    case 0xF995E849:
      return "hpfs";
    case 0xFF534D42:
      return "cifs";
    default:
      return "";
  }
}

}  // namespace Common
