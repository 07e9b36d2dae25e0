// Test helpers of the HTTP proxy settings: the proxy variables, the recorded traces and the
// expected fields.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/common/string_utils.h"
#include "enterprise/installer/installation_files/impl/http_proxy_settings.h"
#include "tests/core/common/recording_trace_sink.h"

namespace ProxyTest {

// Sets the two variables for one test and restores their absence afterwards.
class ProxyEnvironment {
 public:
  ProxyEnvironment(const char* https, const char* http) {
    Set("https_proxy", https);
    Set("http_proxy", http);
  }
  ~ProxyEnvironment() {
    unsetenv("https_proxy");
    unsetenv("http_proxy");
  }
  ProxyEnvironment(const ProxyEnvironment&) = delete;
  ProxyEnvironment& operator=(const ProxyEnvironment&) = delete;

 private:
  static void Set(const char* name, const char* value) {
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
};

// Records the traces of one test, level 1 included.
class TraceCapture {
 public:
  TraceCapture() { Common::RegisterTraceLogic(&sink_); }
  ~TraceCapture() { Common::UnregisterTraceLogic(&sink_); }
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;

  // Every record is a level-1 text: an error record would show up as an empty text.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& record : sink_.records) {
      EXPECT_EQ(record.level, 1);
      texts.push_back(Common::Utf16ToUtf8String(record.text.c_str()));
    }
    return texts;
  }

 private:
  Common::Testing::RecordingTraceSink sink_{true};
};

// The fields of the settings and the answer of the load that filled them.
struct Expected {
  std::string host;
  std::uint16_t port;
  std::string login;
  std::string password;
  std::string scheme;
  bool usable;
};

inline void ExpectSettings(const Network::HttpProxySettings& settings, bool usable,
                           const Expected& expected, const std::string& label) {
  EXPECT_EQ(usable, expected.usable) << label;
  EXPECT_EQ(settings.host, expected.host) << label;
  EXPECT_EQ(settings.port, expected.port) << label;
  EXPECT_EQ(settings.login, expected.login) << label;
  EXPECT_EQ(settings.password, expected.password) << label;
  EXPECT_EQ(settings.scheme, expected.scheme) << label;
}

}  // namespace ProxyTest
