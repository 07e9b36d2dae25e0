// The registry store: keys and typed values below four roots, kept in XML files on disk.
//
// A caller opens a root with CreateRegistry (or a key below it with OpenRegistryKey) and
// works through RegKey and RegValue handles. Every opening builds a fresh view of the files;
// handles of one view may be used from several threads, and views meet only in the files.
// Key and value names compare without regard to case and keep the spelling they were
// written with. Changes reach the disk when the last handle into a key file is released.
#pragma once

#include <boost/variant.hpp>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/common/error.h"
#include "core/common/non_copyable.h"
#include "core/common/string.h"

namespace Common {

// The predefined roots.
inline constexpr std::uint32_t kRegistryClassesRoot = 0x80000000;
inline constexpr std::uint32_t kRegistryCurrentUser = 0x80000001;
inline constexpr std::uint32_t kRegistryLocalMachine = 0x80000002;
inline constexpr std::uint32_t kRegistryUsers = 0x80000003;

// The error codes of the store (facility 0xBE).
inline constexpr std::uint32_t kRegistryNotPossibleHere = 0xBE0060;
inline constexpr std::uint32_t kRegistryCannotCreate = 0xBE0061;
inline constexpr std::uint32_t kRegistryValueUnreachable = 0xBE0062;
inline constexpr std::uint32_t kRegistryUnknownValueType = 0xBE0063;
inline constexpr std::uint32_t kRegistryKeyGone = 0xBE0064;
inline constexpr std::uint32_t kRegistryEntryGone = 0xBE0065;
inline constexpr std::uint32_t kRegistryMountFailed = 0xBE0066;
inline constexpr std::uint32_t kRegistryElementNotRemoved = 0xBE0068;
inline constexpr std::uint32_t kRegistryKeyNotFound = 0xBE0081;
inline constexpr std::uint32_t kRegistryValueNotFound = 0xBE0082;
inline constexpr std::uint32_t kRegistryWrongValueType = 0xBE0083;

// Binary data tagged with a type of the caller's.
struct RegTypedBinary {
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;

  friend bool operator==(const RegTypedBinary&, const RegTypedBinary&) = default;
};

// One value; which() tells its type: 0 "TString", 1 "TMultiString", 2 "Tdword",
// 3 "Tqword", 4 "TBinaryValue", 5 "TTypedBinaryValue". A new one holds the empty text.
using RegValueData = boost::variant<String, std::vector<String>, std::uint32_t, std::uint64_t,
                                    std::vector<std::uint8_t>, RegTypedBinary>;

// Indexes of the alternatives of RegValueData.
enum RegValueType : int {
  kRegString = 0,
  kRegMultiString = 1,
  kRegDword = 2,
  kRegQword = 3,
  kRegBinary = 4,
  kRegTypedBinary = 5,
};

// A value of a key. Once the value or a key above it was deleted, GetValue and SetValue
// fail with 0xBE0062.
class RegValue : private NonCopyable {
 public:
  virtual ~RegValue();
  // On failure `data` is left as it was.
  virtual Error GetValue(RegValueData& data) = 0;
  // Marks the key file changed even when nothing differs.
  virtual Error SetValue(const RegValueData& data) = 0;
  virtual Error GetName(String& name) = 0;
};

// A key. Paths are key names separated by '\'; names are taken whole where a single name
// is asked for. Operations that hand out a handle store it in the caller's pointer, which
// is left alone on failure.
class RegKey : private NonCopyable {
 public:
  class Iterator;
  class KeyIterator;
  class ValueIterator;

  virtual ~RegKey();
  virtual Error GetName(String& name) = 0;
  // Null once the key was deleted.
  virtual std::unique_ptr<ValueIterator> GetValueIterator() = 0;
  virtual std::unique_ptr<KeyIterator> GetKeyIterator() = 0;
  // Finds the value or makes it as an empty "TString".
  virtual Error CreateValue(const char16_t* name, std::unique_ptr<RegValue>& value) = 0;
  virtual Error OpenValue(const char16_t* name, std::unique_ptr<RegValue>& value) = 0;
  virtual Error DeleteValue(const char16_t* name) = 0;
  // Finds or makes every key of the path; the keys made before a failure stay.
  virtual Error CreateSubkey(const char16_t* path, std::unique_ptr<RegKey>& key) = 0;
  virtual Error OpenSubkey(const char16_t* path, std::unique_ptr<RegKey>& key) = 0;
  // Deletes the key with everything below it; handles on them become invalid.
  virtual Error DeleteSubkey(const char16_t* path) = 0;
  virtual Error DeleteTree(const char16_t* path) = 0;
};

// Walks the subkeys or the values of a key in the order of the store. Next and Open may be
// called only while IsValid is true.
class RegKey::Iterator : private NonCopyable {
 public:
  virtual ~Iterator();
  virtual void Next() = 0;
  // False at the end and once the key was deleted.
  virtual bool IsValid() = 0;
};

class RegKey::KeyIterator : public RegKey::Iterator {
 public:
  // Null when the entry cannot be opened.
  virtual std::unique_ptr<RegKey> Open() = 0;
};

class RegKey::ValueIterator : public RegKey::Iterator {
 public:
  // Null when the entry cannot be opened.
  virtual std::unique_ptr<RegValue> Open() = 0;
};

// A fresh view of the store for the calling user, opened at the key of `root`. The flag is
// not used.
Error CreateRegistry(std::unique_ptr<RegKey>& key, std::uint32_t root, bool flag);

// A fresh view opened at `path` below `root`.
Error OpenRegistryKey(std::uint32_t root, const char16_t* path, std::unique_ptr<RegKey>& key,
                      bool flag);
// The data of the value `name` of `key`.
Error ReadRegistryKeyValue(RegKey& key, const char16_t* name, RegValueData& data, bool flag);
// The data of the value `name` of the key at `path` below `root`, from a fresh view.
Error ReadRegistryValue(std::uint32_t root, const char16_t* path, const char16_t* name,
                        RegValueData& data, bool flag);

}  // namespace Common
