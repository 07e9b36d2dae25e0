// Registry handles of one view used from several threads: deletions of a key and of its
// values race without deadlock, and listings run beside changes of the same key file.
#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "tests/core/common/registry/linux/registry_test_support.h"

namespace {

using Common::RegKey;
using Common::RegValue;

TEST(RegistryConcurrency, DeleteValueRacingDeleteSubkeyOfItsKeyNeverDeadlocks) {
  RegistryTest::ScratchRegistry registry;
  // The registry directory is shared by the rounds, while the handles are declared inside the loop
  // and go at its end. K is deleted in a round and made anew in the next, so a round does not
  // depend on how the previous race ended.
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
    // The count equals the number of threads below. A thread waits in arrive_and_wait until the
    // third has arrived, so the calls start together; a higher count would leave them waiting for
    // good.
    std::latch start(3);
    Common::Error subkeyResult;
    // The threads write to separate elements, 0 and 1 in deleteValues and 2 in list, so the vector
    // needs no lock. The results are read after the joins.
    std::vector<Common::Error> valueResults(3);
    std::thread deleteKey([&] {
      start.arrive_and_wait();
      subkeyResult = global->DeleteSubkey(u"K");
    });
    std::thread deleteValues([&] {
      start.arrive_and_wait();
      valueResults[0] = key->DeleteValue(u"a");
      // The capital letter is meant: names match without regard to case, so this deletes the value
      // created as "b".
      valueResults[1] = key->DeleteValue(u"B");
    });
    // Entries deleted under a listing may shift it; it must not fault.
    std::thread list([&] {
      start.arrive_and_wait();
      for (auto it = global->GetKeyIterator(); it && it->IsValid(); it->Next()) it->Open();
      std::unique_ptr<RegValue> value;
      // This changes Global, the parent of the deleted key, and so has to succeed whichever thread
      // comes first. From the second round on the value may already exist, which CreateValue
      // accepts.
      valueResults[2] = global->CreateValue(u"beside", value);
    });
    deleteKey.join();
    deleteValues.join();
    list.join();
    EXPECT_TRUE(subkeyResult.IsSuccess());
    for (int i = 0; i < 2; ++i) {
      // Either order of the race is legal. 0 means that the value went before its key; the other
      // codes stand for an entry already invalid or no longer found because DeleteSubkey came
      // first.
      const std::uint32_t code = valueResults[i].GetCode();
      EXPECT_TRUE(code == 0 || code == 0xBE0062 || code == 0xBE0064 || code == 0xBE0082)
          << std::hex << code;
    }
    EXPECT_TRUE(valueResults[2].IsSuccess());
    std::unique_ptr<RegKey> gone;
    EXPECT_EQ(global->OpenSubkey(u"K", gone).GetCode(), 0xBE0081u);
  }
}

// Opened entries are used without a check, so call this when no other thread changes the key, as
// below after the joins. A null iterator gives an empty list.
std::vector<Common::String> Names(RegKey& key, bool keys) {
  std::vector<Common::String> names;
  // The lambda is generic because the key iterator and the value iterator have different types.
  const auto collect = [&](auto it) {
    for (; it && it->IsValid(); it->Next()) {
      Common::String name;
      it->Open()->GetName(name);
      names.push_back(name);
    }
  };
  if (keys) {
    collect(key.GetKeyIterator());
  } else {
    collect(key.GetValueIterator());
  }
  return names;
}

TEST(RegistryConcurrency, DeletingNeighboursFromTwoThreadsLeavesExactlyTheOthers) {
  RegistryTest::ScratchRegistry registry;
  auto company = registry.Company();
  std::unique_ptr<RegKey> global;
  ASSERT_TRUE(company->CreateSubkey(u"Global", global).IsSuccess());
  // Bad rounds are counted rather than reported one by one, so the race runs its full number of
  // rounds and a failure shows how often it went wrong.
  int wrong = 0;
  for (int round = 0; round < 300; ++round) {
    std::unique_ptr<RegKey> key;
    ASSERT_TRUE(global->CreateSubkey(u"K", key).IsSuccess());
    // Values and subkeys side by side, so that each deletion shifts the entries after it.
    for (const char16_t* name : {u"0", u"1", u"2", u"3", u"4"}) {
      std::unique_ptr<RegValue> value;
      std::unique_ptr<RegKey> subkey;
      ASSERT_TRUE(key->CreateValue((std::u16string(u"v") + name).c_str(), value).IsSuccess());
      ASSERT_TRUE(key->CreateSubkey((std::u16string(u"s") + name).c_str(), subkey).IsSuccess());
    }
    std::latch start(3);
    std::vector<Common::Error> results(4);
    int missed = 0;
    std::thread first([&] {
      start.arrive_and_wait();
      // The two threads take the kinds in opposite order, value then subkey here and subkey then
      // value in the other, so deletions of both kinds can overlap.
      results[0] = key->DeleteValue(u"v1");
      results[1] = key->DeleteSubkey(u"s2");
    });
    std::thread second([&] {
      start.arrive_and_wait();
      results[2] = key->DeleteSubkey(u"s0");
      results[3] = key->DeleteValue(u"v2");
    });
    // Lookups of entries after the deleted ones never miss them.
    std::thread reader([&] {
      start.arrive_and_wait();
      for (int i = 0; i < 4; ++i) {
        std::unique_ptr<RegValue> value;
        std::unique_ptr<RegKey> subkey;
        // A failed lookup adds 1, so a round can miss up to 8. The counter belongs to this thread
        // until it is joined.
        missed += !key->OpenValue(u"v4", value).IsSuccess();
        missed += !key->OpenSubkey(u"s4", subkey).IsSuccess();
      }
    });
    first.join();
    second.join();
    reader.join();
    for (const Common::Error& result : results) EXPECT_TRUE(result.IsSuccess());
    // The comparison covers the order too: v0 to v4 without v1 and v2 leaves v0, v3, v4, and s0 to
    // s4 without s0 and s2 leaves s1, s3, s4. A deletion that hit a shifted neighbour would show
    // here.
    const bool exact = Names(*key, false) == std::vector<Common::String>{u"v0", u"v3", u"v4"} &&
                       Names(*key, true) == std::vector<Common::String>{u"s1", u"s3", u"s4"};
    wrong += !exact || missed != 0;
    // The handle goes before its key is deleted, so the next round creates K with no handle left
    // on the old one.
    key.reset();
    ASSERT_TRUE(global->DeleteSubkey(u"K").IsSuccess());
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
