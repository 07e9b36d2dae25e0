// Host side: the text-bundle library, handing out the table of the current language.
#include "ext/include/qvd_text_bundle/text_bundle.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "host/qvd_text_bundle/test_control.h"
#include "host/qvd_text_bundle/text_tables.h"

namespace {

// Hands out a message table chosen by two independent atomic settings, the language index and the
// mode. The test controls write them and qvd_text_bundle_get_text reads them on each call, so a
// change shows at the next request and not in pointers already handed out.
std::atomic<unsigned> g_language{0};
std::atomic<HostTest::TextBundleMode> g_mode{HostTest::TextBundleMode::kNormal};

// Tables handed out stay valid for the life of the process, the altered ones too.
const unsigned char* WrongStampCopy(const unsigned char* table) {
  // Guards the list below, which concurrent callers share.
  static std::mutex mutex;
  static std::vector<std::vector<unsigned char>> copies;
  std::lock_guard lock(mutex);
  std::uint32_t size;
  std::memcpy(&size, table, sizeof size);
  // The table's first four bytes give its whole length. Growth of the outer vector moves the inner
  // ones, which keep their buffers, so earlier pointers stay valid.
  std::vector<unsigned char>& copy = copies.emplace_back(table, table + size);
  const std::uint32_t stamp = 12031;
  std::memcpy(copy.data() + 4, &stamp, sizeof stamp);
  return copy.data();
}

}  // namespace

extern "C" const void* qvd_text_bundle_get_text() {
  const unsigned char* table = HostTextBundle::kTextTables[g_language.load()].table;
  switch (g_mode.load()) {
    case HostTest::TextBundleMode::kNormal:
      return table;
    case HostTest::TextBundleMode::kNoTable:
      return nullptr;
    case HostTest::TextBundleMode::kWrongStamp:
      return WrongStampCopy(table);
  }
  // Reached only when the mode holds none of the listed values.
  return nullptr;
}

namespace HostTest {

bool SetTextBundleLanguage(const char* language) {
  for (unsigned i = 0; i < HostTextBundle::kTextTableCount; ++i) {
    if (std::strcmp(HostTextBundle::kTextTables[i].language, language) == 0) {
      g_language.store(i);
      return true;
    }
  }
  // An unknown language leaves the earlier choice in force.
  return false;
}

void SetTextBundleMode(TextBundleMode mode) { g_mode.store(mode); }

}  // namespace HostTest
