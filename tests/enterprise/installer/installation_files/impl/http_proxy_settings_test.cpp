// Tests of the HTTP proxy settings taken from the environment.
#include "enterprise/installer/installation_files/impl/http_proxy_settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "core/common/string_utils.h"
#include "tests/core/common/recording_trace_sink.h"

namespace Network {
namespace {

using Common::Testing::RecordingTraceSink;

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

  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& record : sink_.records) {
      EXPECT_EQ(record.level, 1);
      texts.push_back(Common::Utf16ToUtf8String(record.text.c_str()));
    }
    return texts;
  }

 private:
  RecordingTraceSink sink_{true};
};

struct Expected {
  std::string host;
  std::uint16_t port;
  std::string login;
  std::string password;
  std::string scheme;
  bool usable;
};

TEST(HttpProxySettingsTest, EnvironmentTextsGiveTheseSettings) {
  const struct {
    const char* https;
    const char* http;
    Expected expected;
  } cases[] = {
      {"http://user:p%40ss@h1:3128/", "ignored:1", {"h1", 3128, "user", "p@ss", "http", true}},
      {"", "h1", {"h1", 80, "", "", "", true}},
      {nullptr, "http=a:1;https=b:2;http=c:3", {"b", 2, "", "", "", true}},
      {nullptr, "http=a:1;ftp=x:9;http=c:3", {"c", 3, "", "", "", true}},
      {nullptr, "plain:5;http=", {"plain", 5, "", "", "", true}},
      {nullptr, "[::1]:8080", {"[::1]", 8080, "", "", "", true}},
      {nullptr, "[::1]", {"[::1]", 80, "", "", "", true}},
      {nullptr, "h1:65616", {"", 80, "", "", "", false}},
      {nullptr, "h1:65535", {"h1", 65535, "", "", "", true}},
      {nullptr, "h1:", {"h1", 0, "", "", "", false}},
      {nullptr, "h1:12ab", {"h1", 12, "", "", "", true}},
      {nullptr, "user:pw@", {"", 80, "", "", "", false}},
      {nullptr, "h1;", {"", 80, "", "", "", false}},
      {nullptr, "https://h2:8443", {"h2", 8443, "", "", "https", true}},
      {nullptr, "HTTP://h2", {"HTTP", 0, "", "", "", false}},  // schemes in lower case only
      {nullptr, "u@h1", {"h1", 80, "u", "", "", true}},
      {nullptr, "a@b:c@h1", {"h1", 80, "a@b", "c", "", true}},
      {nullptr, "u:pw@[fe80::1]:3128", {"[fe80::1]", 3128, "u", "pw", "", true}},
  };
  for (const auto& c : cases) {
    const ProxyEnvironment environment(c.https, c.http);
    HttpProxySettings settings;
    const bool usable = settings.LoadFromEnvironment();
    const std::string label = std::string(c.https ? c.https : "-") + " " + c.http;
    EXPECT_EQ(usable, c.expected.usable) << label;
    EXPECT_EQ(settings.host, c.expected.host) << label;
    EXPECT_EQ(settings.port, c.expected.port) << label;
    EXPECT_EQ(settings.login, c.expected.login) << label;
    EXPECT_EQ(settings.password, c.expected.password) << label;
    EXPECT_EQ(settings.scheme, c.expected.scheme) << label;
  }
}

TEST(HttpProxySettingsTest, ALoginWithoutPasswordKeepsTheEarlierPassword) {
  const ProxyEnvironment environment(nullptr, "u@h1");
  HttpProxySettings settings;
  settings.login = "old";
  settings.password = "kept";
  EXPECT_TRUE(settings.LoadFromEnvironment());
  EXPECT_EQ(settings.login, "u");
  EXPECT_EQ(settings.password, "kept");
}

TEST(HttpProxySettingsTest, UnsetVariablesChangeNothingAndSaySo) {
  const ProxyEnvironment environment(nullptr, nullptr);
  const TraceCapture traces;
  HttpProxySettings settings;
  settings.host = "preset";
  EXPECT_FALSE(settings.LoadFromEnvironment());
  EXPECT_EQ(settings.host, "preset");
  EXPECT_EQ(traces.Texts(), std::vector<std::string>{"HTTP proxy environment variable is not set"});
}

TEST(HttpProxySettingsTest, LoadTracesTheEnvironmentsProxyAndTheDisabledRegistryKey) {
  const ProxyEnvironment environment("http://user:secret@h1:3128", nullptr);
  const TraceCapture traces;
  HttpProxySettings settings;
  EXPECT_TRUE(settings.Load());
  EXPECT_EQ(settings.host, "h1");
  EXPECT_EQ(settings.password, "secret");
  EXPECT_EQ(traces.Texts(),
            (std::vector<std::string>{"Environment variable provided HTTP proxy settings h1:3128",
                                      "HTTP proxy is disabled by Orvanta settings"}));
}

TEST(HttpProxySettingsTest, ABadEscapeLeavesNoProxyAndNoTraceOfThePassword) {
  const ProxyEnvironment environment("http://user:se%zzcret@h1:3128", nullptr);
  const TraceCapture traces;
  HttpProxySettings settings;
  settings.host = "earlier";
  settings.password = "earlier";
  EXPECT_FALSE(settings.Load());
  EXPECT_EQ(settings.host, "");
  EXPECT_EQ(settings.password, "");
  const std::vector<std::string> texts = traces.Texts();
  ASSERT_FALSE(texts.empty());
  for (const std::string& text : texts) {
    EXPECT_EQ(text.find("se%zz"), std::string::npos) << text;
    EXPECT_EQ(text.find("cret"), std::string::npos) << text;
  }
}

TEST(HttpProxySettingsTest, TheRegistrysSettingsReplaceEveryFieldThatDiffers) {
  const TraceCapture traces;
  HttpProxySettings settings{"h1", 3128, "u", "p", "https"};
  HttpProxySettings registry;
  registry.host = "h2";
  Detail::OverrideWithRegistrySettings(settings, registry);
  EXPECT_EQ(settings.host, "h2");
  EXPECT_EQ(settings.port, 80);
  EXPECT_EQ(settings.login, "");
  EXPECT_EQ(settings.password, "");
  EXPECT_EQ(settings.scheme, "");

  Detail::OverrideWithRegistrySettings(settings, registry);
  EXPECT_EQ(traces.Texts(),
            std::vector<std::string>{
                "System HTTP proxy settings have been overridden by Orvanta. Using h2:80"});
}

}  // namespace
}  // namespace Network
