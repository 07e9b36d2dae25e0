// Concurrency tests of the file-name conversion: one converter shared by many threads.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <thread>
#include <vector>

#include "core/file/unix/native_name.h"

namespace {

// Eight threads convert a name to native bytes and back through one shared converter, 500 rounds
// each. Each name ends in the thread's own letter, so text from another thread fails the
// comparison.
TEST(NativeNameConcurrentTest, ThreadsConvertThroughTheSharedConverter) {
  ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t] {
      const std::u16string name =
          u"n\u00e9\uF8FF" + std::u16string(1, static_cast<char16_t>(u'a' + t));
      const std::string native = "n\xC3\xA9\xFF" + std::string(1, static_cast<char>('a' + t));
      for (int round = 0; round < 500; ++round) {
        // A failed ASSERT returns from the lambda only: that thread ends early and is still
        // joined.
        ASSERT_EQ(ToNativeFileName(name.c_str()), native);
        ASSERT_EQ(FromNativeFileName(native.c_str()), name);
      }
    });
  }
  for (auto& thread : threads) thread.join();
}

}  // namespace
