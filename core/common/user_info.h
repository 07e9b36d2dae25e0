// User accounts from the system's user database, with a short-lived process-wide cache.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "core/common/unix/mutex.h"

namespace Common {

inline constexpr std::uint32_t kUnknownUserId = 0xFFFFFFFF;

// One account; an unknown user has both ids kUnknownUserId and empty texts. The password
// field is never filled.
struct UserInfo {
  std::uint32_t uid = kUnknownUserId;
  std::uint32_t gid = kUnknownUserId;
  std::string name;
  std::string password;
  std::string gecos;
  std::string home;
  std::string shell;
};

// One direct lookup in the user database; false (and the unknown form) when there is no
// such user or the lookup fails.
bool LookupUser(std::uint32_t uid, UserInfo& out);

// The same through the cache: an answer, known user or not, is reused for 20 seconds unless
// `forceRefresh` is set. While the process exits, lookups go to the system directly.
bool GetUserInfo(std::uint32_t uid, UserInfo& out, bool forceRefresh = false);

namespace Detail {

// The cache behind GetUserInfo, with its lookup and clock (seconds since the epoch) given.
class UserCache {
 public:
  using Lookup = std::function<bool(std::uint32_t uid, UserInfo& out)>;
  using Clock = std::function<std::int64_t()>;

  UserCache(Lookup lookup, Clock clock) : lookup_(std::move(lookup)), clock_(std::move(clock)) {}

  bool Get(std::uint32_t uid, UserInfo& out, bool forceRefresh);

 private:
  struct Entry {
    UserInfo info;
    std::int64_t stamp;
  };

  const Lookup lookup_;
  const Clock clock_;
  // Held for the whole lookup, so that one uid is asked of the system once at a time.
  Mutex mutex_;
  std::unordered_map<std::uint32_t, Entry> entries_;
};

}  // namespace Detail
}  // namespace Common
