// Tests of the HTTP proxy settings with the registry's proxy key: each runs in a child whose
// "/etc" is a private tmpfs, since every read of the key reaches "/etc/Orvanta".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "enterprise/installer/installation_files/impl/http_proxy_settings.h"
#include "tests/core/common/registry/linux/registry_test_support.h"
#include "tests/enterprise/installer/installation_files/impl/proxy_test_support.h"

namespace Network {
namespace {

using ProxyTest::Expected;
using ProxyTest::ExpectSettings;
using ProxyTest::ProxyEnvironment;
using ProxyTest::TraceCapture;
using RegistryTest::RunWithPrivateEtc;

// Loads proxy settings from the environment and the registry key together, and compares the
// fields, the answer and the traces. A test first writes the key file into its private "/etc" and
// sets the proxy variables, then starts the trace capture and only then loads, since the load
// reads all of them. The environment is applied first and an enabled key on top of it, and the
// traces come in that same order. Further tests cover a key that must change nothing and passwords
// that must not reach a trace.
constexpr char kKeyFile[] = "/etc/Orvanta/Global.config";

// Name, type and data go into the line as they are, without escaping, so callers must pass text
// that holds no quotes or markup characters. The type is free, which lets a case store a value
// under a type that the load does not accept.
std::string Value(const std::string& name, const std::string& type, const std::string& data) {
  return "\t\t<value name=\"" + name + "\" type=\"" + type + "\">\"" + data + "\"</value>\r\n";
}
// The number is passed as decimal text, so a case can name one that does not fit a port, such as
// 4294967295.
std::string Dword(const std::string& name, const std::string& data) {
  return Value(name, "Tdword", data);
}
std::string Text(const std::string& name, const std::string& data) {
  return Value(name, "TString", data);
}

// Global.config with the key HttpProxy holding `values`, or no file at all for nullopt.
void WriteProxyKey(const std::optional<std::string>& values) {
  // Removing the old file first makes nullopt mean "no file" even after an earlier case wrote one.
  // Removing a missing file is not an error.
  std::filesystem::remove(kKeyFile);
  if (!values) return;
  std::filesystem::create_directories("/etc/Orvanta");
  // The temporary stream is closed at the end of this statement, so the file is complete before a
  // load reads it.
  std::ofstream(kKeyFile, std::ios::binary) << RegistryTest::KeyFile(
      "Global", "\t<key name=\"HttpProxy\">\r\n" + *values + "\t</key>\r\n");
}

const char kNotSet[] = "HTTP proxy environment variable is not set";
const char kDisabled[] = "HTTP proxy is disabled by Orvanta settings";
const char kEnabled[] = "HTTP proxy is enabled by Orvanta settings";

std::string FromEnvironment(const std::string& address) {
  return "Environment variable provided HTTP proxy settings " + address;
}
// The address is host and port only. Login and password have no place in any of the expected
// texts.
std::string FromRegistry(const std::string& address) {
  return "Orvanta provided HTTP proxy settings " + address;
}
std::string Overridden(const std::string& address) {
  return "System HTTP proxy settings have been overridden by Orvanta. Using " + address;
}
// The port stays text because the refused numbers do not fit the 16-bit port field of the
// settings.
std::string NoSuchPort(const std::string& port) {
  return "Orvanta settings name the HTTP proxy port " + port +
         ", which does not exist; no proxy is used";
}

// In the second case the environment gives h1, 3128 and login u, and the key names only host h2.
// The result is h2 with port 80 and no login, and the "overridden" trace follows because usable
// settings were changed. The third case has a key equal to the environment, so that trace is
// absent. Port 65616 is 65536 + 80: cut to 16 bits it would pass as port 80, so the case shows
// that the number is refused whole and h1:3128 stays.
TEST(HttpProxySettingsRegistryTest, EnvironmentAndProxyKeyGiveTheseSettingsAndTraces) {
  const std::string on = Dword("Enabled", "1");
  const struct {
    const char* environment;  // https_proxy; unset when null
    // The lines inside the HttpProxy key. With nullopt there is no key file at all, which is
    // traced as disabled just like a key that is switched off.
    std::optional<std::string> values;
    Expected expected;
    // The complete list in order, so a trace too many fails the case as well as a missing one.
    std::vector<std::string> traces;
  } cases[] = {
      {"http://user:secret@h1:3128",
       std::nullopt,
       {"h1", 3128, "user", "secret", "http", true},
       {FromEnvironment("h1:3128"), kDisabled}},
      // The key wins and brings its defaults: port 80, no login.
      {"u@h1:3128",
       on + Text("Host", "h2"),
       {"h2", 80, "", "", "", true},
       {FromEnvironment("h1:3128"), kEnabled, FromRegistry("h2:80"), Overridden("h2:80")}},
      {"h1:3128",
       on + Text("Host", "h1") + Dword("Port", "3128"),
       {"h1", 3128, "", "", "", true},
       {FromEnvironment("h1:3128"), kEnabled, FromRegistry("h1:3128")}},
      {nullptr,
       Dword("Enabled", "0") + Text("Host", "h2"),
       {"", 80, "", "", "", false},
       {kNotSet, kDisabled}},
      {nullptr,
       Text("Enabled", "1") + Text("Host", "h2"),
       {"", 80, "", "", "", false},
       {kNotSet, kDisabled}},
      {nullptr,
       on + Text("Host", "h2") + Dword("Port", "8080"),
       {"h2", 8080, "", "", "", true},
       {kNotSet, kEnabled, FromRegistry("h2:8080")}},
      {nullptr,
       on + Text("Host", "pr\xC3\xB8xy") + Dword("Port", "65535") + Text("Login", "l") +
           Text("Password", "p"),
       {"pr\xC3\xB8xy", 65535, "l", "p", "", true},
       {kNotSet, kEnabled, FromRegistry("pr\xC3\xB8xy:65535")}},
      // Values of another type, empty texts and port 0 count as absent.
      {nullptr,
       on + Text("Host", "h2") + Text("Port", "8080") + Dword("Login", "5") + Text("Password", ""),
       {"h2", 80, "", "", "", true},
       {kNotSet, kEnabled, FromRegistry("h2:80")}},
      {nullptr,
       on + Text("Host", "") + Dword("Port", "0"),
       {"", 80, "", "", "", false},
       {kNotSet, kEnabled, FromRegistry(":80")}},
      // Ports that do not exist name no proxy instead of another one.
      {nullptr,
       on + Text("Host", "h2") + Dword("Port", "65536"),
       {"", 80, "", "", "", false},
       {kNotSet, kEnabled, NoSuchPort("65536")}},
      {nullptr,
       on + Text("Host", "h2") + Dword("Port", "4294967295") + Text("Login", "l"),
       {"", 80, "", "", "", false},
       {kNotSet, kEnabled, NoSuchPort("4294967295")}},
      {"h1:3128",
       on + Text("Host", "h2") + Dword("Port", "65616"),
       {"h1", 3128, "", "", "", true},
       {FromEnvironment("h1:3128"), kEnabled, NoSuchPort("65616")}},
      // Unusable environment settings are completed by the key; its host drops their scheme.
      {"https://h1:",
       on + Text("Host", "h2"),
       {"h2", 0, "", "", "", false},
       {FromEnvironment("h1:0"), kEnabled, FromRegistry("h2:0")}},
      {"https://h1:",
       on + Dword("Port", "3128"),
       {"h1", 3128, "", "", "https", true},
       {FromEnvironment("h1:0"), kEnabled, FromRegistry("h1:3128")}},
  };
  // All cases share one private "/etc", so each has to replace the key file of the one before.
  RunWithPrivateEtc([&cases](const std::string&) {
    for (const auto& c : cases) {
      // A null variable is shown as "-", because a std::string must not be built from a null
      // pointer.
      const std::string label = std::string(c.environment ? c.environment : "-") + " | " +
                                c.values.value_or("no key file");
      WriteProxyKey(c.values);
      // The null second argument unsets http_proxy, so a value inherited from the caller's
      // environment cannot supply a proxy.
      const ProxyEnvironment environment(c.environment, nullptr);
      // A new capture for each case keeps the records of earlier cases out of the comparison.
      const TraceCapture traces;
      HttpProxySettings settings;
      const bool usable = settings.Load();
      ExpectSettings(settings, usable, c.expected, label);
      EXPECT_EQ(traces.Texts(), c.traces) << label;
    }
  });
}

TEST(HttpProxySettingsRegistryTest, ADisabledOrMissingKeyChangesNothing) {
  RunWithPrivateEtc([](const std::string&) {
    // Three ways to have no enabled key: no file, a key without values, and a key with Enabled 0
    // whose other values must then be ignored.
    for (const std::optional<std::string>& values :
         {std::optional<std::string>(), std::optional<std::string>(""),
          std::optional<std::string>(Dword("Enabled", "0") + Text("Host", "h2") +
                                     Text("Password", "p"))}) {
      WriteProxyKey(values);
      // Each field differs from its default (port 80, empty texts), so a reset to defaults would
      // show just as an override would.
      HttpProxySettings settings{"h1", 0, "u", "pw", "https"};
      const bool usable = settings.LoadFromRegistry();
      ExpectSettings(settings, usable, {"h1", 0, "u", "pw", "https", false},
                     values.value_or("no key file"));
    }
  });
}

TEST(HttpProxySettingsRegistryTest, NoTraceHoldsAPassword) {
  RunWithPrivateEtc([](const std::string&) {
    // Both passwords, this one and the one in the environment, contain "secret", so a single
    // search below finds either.
    const std::string key = Dword("Enabled", "1") + Text("Login", "l") +
                            Text("Password", "key-secret") + Text("Host", "h2");
    // Port 8080 takes the path that adopts the key's settings and 65536 the one that refuses them.
    // The two write different traces.
    for (const char* port : {"8080", "65536"}) {
      WriteProxyKey(key + Dword("Port", port));
      const ProxyEnvironment environment("http://u:env-secret@h1:3128", nullptr);
      const TraceCapture traces;
      HttpProxySettings settings;
      settings.Load();
      const std::vector<std::string> texts = traces.Texts();
      // Even the refused port gives three traces: the environment's address, "enabled" and the
      // missing port. Without this check an empty list would pass the loop unnoticed.
      ASSERT_GE(texts.size(), 3u) << port;
      for (const std::string& text : texts) {
        // An empty text would be an error record, whose fields the capture does not show.
        EXPECT_FALSE(text.empty()) << port;
        EXPECT_EQ(text.find("secret"), std::string::npos) << text;
      }
    }
  });
}

TEST(HttpProxySettingsRegistryTest, ABadEscapeLeavesNoProxyAndNoTraceOfThePassword) {
  RunWithPrivateEtc([](const std::string&) {
    // "%zz" is not a valid percent escape, so the text cannot be decoded. No key file is written
    // here, so the registry brings no proxy either.
    const ProxyEnvironment environment("http://user:se%zzcret@h1:3128", nullptr);
    const TraceCapture traces;
    HttpProxySettings settings;
    // Values from before the load show that a failed read empties the settings instead of leaving
    // an older proxy in use.
    settings.host = "earlier";
    settings.password = "earlier";
    EXPECT_FALSE(settings.Load());
    EXPECT_EQ(settings.host, "");
    EXPECT_EQ(settings.password, "");
    const std::vector<std::string> texts = traces.Texts();
    ASSERT_FALSE(texts.empty());
    for (const std::string& text : texts) {
      // The password is searched in two pieces, the broken escape and the text after it, so a
      // trace that quotes only a part of it is found too.
      EXPECT_EQ(text.find("se%zz"), std::string::npos) << text;
      EXPECT_EQ(text.find("cret"), std::string::npos) << text;
    }
  });
}

}  // namespace
}  // namespace Network
