// The process's poller of watched POSIX directories: one thread visiting them in a ring.
#pragma once

#include <cstdint>
#include <string>

#include "core/common/error.h"
#include "core/include/file/dir_notification.h"

namespace Detail {

// One watched directory; shared by the directory object that watches and by the temporary
// objects handed to its subscriber.
struct Notification;

// Starts watching `path` with `subscriber` or replaces the subscriber; with null ends the
// watch held through `record` (which becomes null). OpenFailed when the thread cannot start.
Common::Error EnableNotification(Notification*& record, const std::string& path,
                                 dir_notification* subscriber) noexcept;
// Puts a reported record back into the ring; nothing for null or a record in the ring.
void ResumeNotification(Notification* record) noexcept;

// The wait between two polls while `count` directories are watched.
std::uint32_t NotificationPeriodMs(std::uint32_t count) noexcept;

// Holds the poller before its next poll while `paused`.
void PausePollingForTesting(bool paused) noexcept;
// The number of polls made so far.
std::uint64_t GetPollCountForTesting() noexcept;
// Waits until `count` polls were made; false when the time-out came first.
bool WaitForPollsForTesting(std::uint64_t count, std::uint32_t milliseconds) noexcept;

}  // namespace Detail
