// Registry handles of one view used from several threads: deletions of a key and of its
// values race without deadlock, and listings run beside changes of the same key file.
#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

#include "tests/core/common/registry/linux/registry_test_support.h"

namespace {

using Common::RegKey;
using Common::RegValue;

TEST(RegistryConcurrency, DeleteValueRacingDeleteSubkeyOfItsKeyNeverDeadlocks) {
  RegistryTest::ScratchRegistry registry;
  for (int round = 0; round < 100; ++round) {
    auto company = registry.Company();
    std::unique_ptr<RegKey> global;
    ASSERT_TRUE(company->CreateSubkey(u"Global", global).IsSuccess());
    std::unique_ptr<RegKey> key;
    ASSERT_TRUE(global->CreateSubkey(u"K", key).IsSuccess());
    for (const char16_t* name : {u"a", u"b", u"c"}) {
      std::unique_ptr<RegValue> value;
      ASSERT_TRUE(key->CreateValue(name, value).IsSuccess());
    }
    std::latch start(3);
    Common::Error subkeyResult;
    std::vector<Common::Error> valueResults(3);
    std::thread deleteKey([&] {
      start.arrive_and_wait();
      subkeyResult = global->DeleteSubkey(u"K");
    });
    std::thread deleteValues([&] {
      start.arrive_and_wait();
      valueResults[0] = key->DeleteValue(u"a");
      valueResults[1] = key->DeleteValue(u"B");
    });
    // Entries deleted under a listing may shift it; it must not fault.
    std::thread list([&] {
      start.arrive_and_wait();
      for (auto it = global->GetKeyIterator(); it && it->IsValid(); it->Next()) it->Open();
      std::unique_ptr<RegValue> value;
      valueResults[2] = global->CreateValue(u"beside", value);
    });
    deleteKey.join();
    deleteValues.join();
    list.join();
    EXPECT_TRUE(subkeyResult.IsSuccess());
    for (int i = 0; i < 2; ++i) {
      const std::uint32_t code = valueResults[i].GetCode();
      EXPECT_TRUE(code == 0 || code == 0xBE0062 || code == 0xBE0064 || code == 0xBE0082)
          << std::hex << code;
    }
    EXPECT_TRUE(valueResults[2].IsSuccess());
    std::unique_ptr<RegKey> gone;
    EXPECT_EQ(global->OpenSubkey(u"K", gone).GetCode(), 0xBE0081u);
  }
}

}  // namespace
