// Lookup of message texts in the host's text bundle, following language changes.
#include "core/common/localized_text.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "ext/include/qvd_text_bundle/text_bundle.h"
#include "ext/include/resmod/resource_api.h"

namespace Common {
namespace {

// The current table; replaced as a whole by the language callback. Earlier tables stay
// valid, so texts handed out before a change remain readable.
constinit std::atomic<const unsigned char*> g_table{nullptr};
constinit std::atomic<bool> g_exitHandlerRegistered{false};

std::uint32_t ReadWord(const unsigned char* at) noexcept {
  std::uint32_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

void UnsubscribeAtExit() { ResourceApi::UnsubscribeLanguageEvents(&OnLanguageChanged); }

const unsigned char* SubscribeForTable() noexcept {
  const int savedErrno = errno;
  ResourceApi::SubscribeLanguageEvents(&OnLanguageChanged);
  if (!g_exitHandlerRegistered.exchange(true)) std::atexit(&UnsubscribeAtExit);
  errno = savedErrno;
  return g_table.load(std::memory_order_acquire);
}

}  // namespace

const char16_t* GetLocalizedText(MessageKey key) noexcept {
  const unsigned char* table = g_table.load(std::memory_order_acquire);
  if (table == nullptr) table = SubscribeForTable();
  if (table == nullptr) return nullptr;

  const std::uint32_t entry = static_cast<std::uint32_t>(key);
  const std::uint32_t size = ReadWord(table);
  if (size < sizeof(std::uint32_t) || entry > size - sizeof(std::uint32_t)) return nullptr;
  return reinterpret_cast<const char16_t*>(table + entry + ReadWord(table + entry));
}

void OnLanguageChanged() {
  const auto* table = static_cast<const unsigned char*>(qvd_text_bundle_get_text());
  // A table of another build would hand out wrong texts for every key.
  if (table == nullptr || ReadWord(table + sizeof(std::uint32_t)) != TextBundleStamp) {
    std::abort();
  }
  g_table.store(table, std::memory_order_release);
}

namespace Detail {

bool IsInLoadedBundle(const void* address) noexcept {
  const unsigned char* table = g_table.load(std::memory_order_acquire);
  if (table == nullptr || address == nullptr) return false;
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  const auto start = reinterpret_cast<std::uintptr_t>(table);
  return at >= start && at - start < ReadWord(table);
}

}  // namespace Detail
}  // namespace Common
