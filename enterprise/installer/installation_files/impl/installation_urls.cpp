// The URLs of installer files below a base URL.
#include "enterprise/installer/installation_files/impl/installation_urls.h"

namespace EnterpriseInstaller {

Common::String JoinUrl(const Common::String& base, const Common::String& name) {
  Common::String url = base;
  if (!base.empty() && base.back() != u'/' && base.back() != u'\\') url += u'/';
  url += name;
  return url;
}

Common::String GetUrl(const Common::String& base, const Common::String& name) {
  if (name.empty()) return base;
  Common::String url = base;
  url += u'/';
  url += name;
  return url;
}

}  // namespace EnterpriseInstaller
