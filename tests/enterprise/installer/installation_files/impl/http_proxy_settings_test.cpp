// Tests of the HTTP proxy settings taken from the environment and of the registry's override.
#include "enterprise/installer/installation_files/impl/http_proxy_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/enterprise/installer/installation_files/impl/proxy_test_support.h"

namespace Network {
namespace {

using ProxyTest::Expected;
using ProxyTest::ExpectSettings;
using ProxyTest::ProxyEnvironment;
using ProxyTest::TraceCapture;

// Fixes how the proxy variables are split into host, port, login, password and scheme, and how
// registry settings replace them. ProxyEnvironment sets or unsets both variables before each load.
// A non-empty https_proxy is taken before http_proxy, and an empty one counts as unset. The last
// test hands two settings objects straight to the override, so it needs no registry.
TEST(HttpProxySettingsTest, EnvironmentTextsGiveTheseSettings) {
  const struct {
    const char* https;
    const char* http;
    // A port outside 16 bits leaves no host and the default port 80: 65616 is not shortened to 80,
    // and -8080 is treated alike. A port text without digits, as in "h1:", reads as 0 and keeps
    // the host, but the settings are not usable.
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
      // The port text is read as atoi reads it.
      {nullptr, "h1: 8080", {"h1", 8080, "", "", "", true}},
      {nullptr, "h1:\t\n8080", {"h1", 8080, "", "", "", true}},
      {nullptr, "h1:+8080", {"h1", 8080, "", "", "", true}},
      {nullptr, "h1:-8080", {"", 80, "", "", "", false}},
      {nullptr, "h1:-0", {"h1", 0, "", "", "", false}},
      {nullptr, "h1:+", {"h1", 0, "", "", "", false}},
      {nullptr, "h1:+-1", {"h1", 0, "", "", "", false}},
      {nullptr, "h1:99999999999999999999", {"", 80, "", "", "", false}},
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
    // Only the first variable may be null in this table. The second is appended as it is, so every
    // row needs a text there.
    const std::string label = std::string(c.https ? c.https : "-") + " " + c.http;
    ExpectSettings(settings, usable, c.expected, label);
  }
}

TEST(HttpProxySettingsTest, ALoginWithoutPasswordKeepsTheEarlierPassword) {
  const ProxyEnvironment environment(nullptr, "u@h1");
  HttpProxySettings settings;
  settings.login = "old";
  // "u@h1" has no password part, and the load then leaves that field alone while it replaces the
  // login.
  settings.password = "kept";
  EXPECT_TRUE(settings.LoadFromEnvironment());
  EXPECT_EQ(settings.login, "u");
  EXPECT_EQ(settings.password, "kept");
}

TEST(HttpProxySettingsTest, UnsetVariablesChangeNothingAndSaySo) {
  const ProxyEnvironment environment(nullptr, nullptr);
  const TraceCapture traces;
  HttpProxySettings settings;
  // A host with the default port 80 would be usable, yet the load answers false, because the
  // environment gave nothing.
  settings.host = "preset";
  EXPECT_FALSE(settings.LoadFromEnvironment());
  EXPECT_EQ(settings.host, "preset");
  EXPECT_EQ(traces.Texts(), std::vector<std::string>{"HTTP proxy environment variable is not set"});
}

TEST(HttpProxySettingsTest, TheRegistrysSettingsReplaceEveryFieldThatDiffers) {
  const TraceCapture traces;
  HttpProxySettings settings{"h1", 3128, "u", "p", "https"};
  // Only the host is set below, so the port 80 and the empty texts expected afterwards are this
  // object's defaults and not leftovers of `settings`.
  HttpProxySettings registry;
  registry.host = "h2";
  Detail::OverrideWithRegistrySettings(settings, registry);
  EXPECT_EQ(settings.host, "h2");
  EXPECT_EQ(settings.port, 80);
  EXPECT_EQ(settings.login, "");
  EXPECT_EQ(settings.password, "");
  EXPECT_EQ(settings.scheme, "");

  // Now both objects are equal, so this call must not trace. The capture spans both calls, and the
  // single expected text belongs to the first.
  Detail::OverrideWithRegistrySettings(settings, registry);
  EXPECT_EQ(traces.Texts(),
            std::vector<std::string>{
                "System HTTP proxy settings have been overridden by Orvanta. Using h2:80"});
}

}  // namespace
}  // namespace Network
