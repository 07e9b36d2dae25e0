// User accounts from the system's user database, with a short-lived process-wide cache.
#include "core/common/user_info.h"

#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <memory>
#include <mutex>

namespace Common {
namespace {

constexpr long kMaxSuggestedBufferSize = 0x100000;
constexpr long kDefaultBufferSize = 0x4000;
constexpr std::int64_t kCacheSeconds = 20;

constinit std::atomic<bool> g_cacheDestroyed{false};

// The process-wide cache; its destruction at exit sends later callers to the system.
class ProcessUserCacheImpl {
 public:
  ~ProcessUserCacheImpl() { g_cacheDestroyed.store(true); }

  Detail::UserCache cache{&LookupUser,
                          [] { return static_cast<std::int64_t>(std::time(nullptr)); }};
};

}  // namespace

bool LookupUser(std::uint32_t uid, UserInfo& out) {
  const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::size_t size = static_cast<std::size_t>(
      suggested >= 1 && suggested <= kMaxSuggestedBufferSize ? suggested : kDefaultBufferSize);
  passwd record{};
  passwd* found = nullptr;
  std::unique_ptr<char[]> buffer;
  int result;
  while (true) {
    buffer = std::make_unique_for_overwrite<char[]>(size);
    result = ::getpwuid_r(uid, &record, buffer.get(), size, &found);
    if (result != ERANGE || size > kMaxSuggestedBufferSize) break;
    size *= 2;
  }
  if (result != 0 || found == nullptr) {
    out = UserInfo{};
    return false;
  }
  out.uid = record.pw_uid;
  out.gid = record.pw_gid;
  out.name = record.pw_name ? record.pw_name : "";
  out.password.clear();
  out.gecos = record.pw_gecos ? record.pw_gecos : "";
  out.home = record.pw_dir ? record.pw_dir : "";
  out.shell = record.pw_shell ? record.pw_shell : "";
  return true;
}

bool GetUserInfo(std::uint32_t uid, UserInfo& out, bool forceRefresh) {
  if (g_cacheDestroyed.load()) return LookupUser(uid, out);
  static ProcessUserCacheImpl process;
  return process.cache.Get(uid, out, forceRefresh);
}

namespace Detail {

bool UserCache::Get(std::uint32_t uid, UserInfo& out, bool forceRefresh) {
  std::lock_guard lock(mutex_);
  const std::int64_t now = clock_();
  auto entry = entries_.find(uid);
  if (entry == entries_.end() || forceRefresh || entry->second.stamp < now - kCacheSeconds) {
    UserInfo answer;
    lookup_(uid, answer);
    entry = entries_.insert_or_assign(uid, Entry{std::move(answer), now}).first;
  }
  out = entry->second.info;
  return out.uid != kUnknownUserId || !out.name.empty();
}

}  // namespace Detail
}  // namespace Common
