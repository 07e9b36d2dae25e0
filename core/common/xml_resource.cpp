// Keyed strings of "resource.xml", read through the host's resource library.
#define COMMON_SOURCE_NAME "core/common/xml_resource"

#include "core/common/xml_resource.h"

#include "core/common/assert.h"
#include "core/common/non_copyable.h"
#include "core/common/zipopen.h"
#include "ext/include/resmod/resource_api.h"

namespace Common {
namespace {

// Opened after the module, so its destructor closes it before the module's exit handler runs.
class ResourceXml : NonCopyable {
 public:
  ResourceXml() : document_(ResourceApi::OpenXml(OpenResourceModule(), "resource.xml")) {
    if (document_ == nullptr) AssertFailed("ResourceLoader", COMMON_SOURCE_NAME, 25);
  }
  ~ResourceXml() {
    if (document_ != nullptr) ResourceApi::CloseXml(document_);
  }

  ResourceApi::XmlDocument* Get() const noexcept { return document_; }

 private:
  ResourceApi::XmlDocument* document_;
};

}  // namespace

const char16_t* GetResourceXmlString(const char* key) {
  static const ResourceXml xml;
  return ResourceApi::GetXmlString(xml.Get(), key);
}

}  // namespace Common
