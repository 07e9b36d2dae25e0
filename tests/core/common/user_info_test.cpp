// Tests of user-account lookups and of their 20-second cache.
#include "core/common/user_info.h"

#include <gtest/gtest.h>

namespace Common {
namespace {

// A uid that no test system hands out.
constexpr std::uint32_t kNoSuchUser = 0x7FFFFF00;

TEST(UserInfoTest, LooksUpRootAndReportsUnknownUsers) {
  UserInfo root;
  ASSERT_TRUE(LookupUser(0, root));
  EXPECT_EQ(root.uid, 0u);
  EXPECT_EQ(root.gid, 0u);
  EXPECT_EQ(root.name, "root");
  EXPECT_EQ(root.home, "/root");
  EXPECT_EQ(root.password, "");
  EXPECT_FALSE(root.shell.empty());

  // Starts as a filled copy of root, so the checks below prove that a failed lookup clears the old
  // fields.
  UserInfo unknown = root;
  EXPECT_FALSE(LookupUser(kNoSuchUser, unknown));
  EXPECT_EQ(unknown.uid, kUnknownUserId);
  EXPECT_EQ(unknown.gid, kUnknownUserId);
  EXPECT_EQ(unknown.name + unknown.gecos + unknown.home + unknown.shell, "");

  UserInfo cached;
  EXPECT_TRUE(GetUserInfo(0, cached));
  EXPECT_EQ(cached.name, "root");
  EXPECT_FALSE(GetUserInfo(kNoSuchUser, cached));
  EXPECT_EQ(cached.uid, kUnknownUserId);
}

// A cache over a counting lookup and a clock the test sets.
class UserCacheTest : public ::testing::Test {
 protected:
  bool Get(std::uint32_t uid, bool forceRefresh = false) {
    return cache_.Get(uid, answer_, forceRefresh);
  }

  std::int64_t now_ = 1000;
  int lookups_ = 0;
  UserInfo answer_;
  // Numbers each answer by its lookup, so the name "user2" proves that the second lookup made it.
  // Uid 7 plays the unknown user. The lambdas use now_ and lookups_ through this, and both are
  // declared before the cache.
  Detail::UserCache cache_{[this](std::uint32_t uid, UserInfo& out) {
                             ++lookups_;
                             out = UserInfo{};
                             if (uid == 7) return false;
                             out.uid = uid;
                             out.name = "user" + std::to_string(lookups_);
                             return true;
                           },
                           [this] { return now_; }};
};

TEST_F(UserCacheTest, AnswersAreReusedForTwentySeconds) {
  EXPECT_TRUE(Get(5));
  EXPECT_EQ(answer_.name, "user1");
  // The age limit is inclusive: an answer fetched at 1000 still serves at 1020, and the step to
  // 1021 causes lookup 2.
  now_ += 20;
  EXPECT_TRUE(Get(5));
  EXPECT_EQ(lookups_, 1);
  now_ += 1;
  EXPECT_TRUE(Get(5));
  EXPECT_EQ(answer_.name, "user2");
  // The clock has not moved since lookup 2, so only the forced refresh can explain the third one.
  EXPECT_TRUE(Get(5, true));
  EXPECT_EQ(answer_.name, "user3");
  EXPECT_EQ(lookups_, 3);
}

TEST_F(UserCacheTest, UnknownUsersAreCachedToo) {
  EXPECT_FALSE(Get(7));
  EXPECT_EQ(answer_.uid, kUnknownUserId);
  // The negative answer comes from the cache as well: the result is false again, yet the count
  // stays at 1.
  EXPECT_FALSE(Get(7));
  EXPECT_EQ(lookups_, 1);
  EXPECT_FALSE(Get(7, true));
  EXPECT_EQ(lookups_, 2);
}

}  // namespace
}  // namespace Common
