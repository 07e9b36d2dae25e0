// Fuzzes the proxy text: it fills the settings or throws the escape error and changes
// nothing, and the environment's text never leaves a proxy it could not read.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/common/error.h"
#include "core/common/uri/utils.h"
#include "enterprise/installer/installation_files/impl/http_proxy_settings.h"

namespace {

bool Same(const Network::HttpProxySettings& a, const Network::HttpProxySettings& b) {
  return a.host == b.host && a.port == b.port && a.login == b.login && a.password == b.password &&
         a.scheme == b.scheme;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // No host before, so that any host after comes from the text.
  const Network::HttpProxySettings preset{"", 8080, "login", "password", "http"};
  Network::HttpProxySettings settings = preset;
  try {
    Network::ParseProxyUrl(text, settings);
    if (!settings.host.empty() && text.find(settings.host) == std::string::npos) std::abort();
  } catch (const Common::Error& error) {
    if (error.GetCode() != Common::kBadPercentEscapeError || !Same(settings, preset)) std::abort();
  }

  // The environment cannot hold a zero byte: the text ends at the first one.
  setenv("https_proxy", text.c_str(), 1);
  Network::HttpProxySettings loaded;
  const bool usable = loaded.LoadFromEnvironment();
  if (usable != loaded.IsUsable()) std::abort();
  return 0;
}
