// A read-only pointer-like value that steps to children by name and fails only when asked.
#define COMMON_SOURCE_NAME "const_data_accessor"

#include "enterprise/common/mek/const_data_accessor.h"

#include <sstream>
#include <string>
#include <vector>

#include "core/common/string_utils.h"
#include "enterprise/common/mek/map_element.h"
#include "enterprise/common/mek/model_error.h"
#include "enterprise/common/mek/module_error.h"
#include "enterprise/common/mek/unit_printer.h"

namespace Mek {

ConstDataAccessor ConstDataAccessor::operator[](const Name& name) const {
  // The step fails without a lookup and passes the first missing name on: if x is absent,
  // ["x"]["y"] still reports x.
  if (unit_ == nullptr) return ConstDataAccessor(owner_, nullptr, missing_);
  const View::Unit* child = FindMapElement(unit_, name);
  // The name is remembered only when the step found nothing; the owner goes along in both cases,
  // so the tree stays alive and can be dumped later.
  return ConstDataAccessor(owner_, child, child ? Name() : name);
}

void ConstDataAccessor::EnsureUnitIsValid() const {
  if (unit_ != nullptr) return;
  const Common::String missing = NameText(missing_);
  // Only an owner gives a tree to print; an accessor made from a bare pointer, or from a null
  // owner, takes the shorter message below.
  if (owner_) {
    std::ostringstream dump;
    dump << "Unit: ";
    // Prints the tree from its root, since the accessor has no unit of its own at this point. The
    // cost of the dump is paid only on failure.
    Util::PrintUnitToStream(*owner_, "", dump, true);
    const std::string text = std::move(dump).str();
    Common::String wideDump;
    Common::ConvertUtf8ToUtf16(wideDump, text.c_str(), text.size());
    const Common::String message =
        Detail::FormatMessage(Common::MessageKey::MekDataAccessorUnitMissing, {missing, wideDump});
    throw ModuleError(Common::Error(kDataAccessorUnitMissingErrorCode, message.c_str(),
                                    ERROR_LOCATION_AT("EnsureUnitIsValid", 122)));
  }
  // The dump's place stays empty rather than showing its placeholder.
  const Common::String message =
      Detail::FormatMessage(Common::MessageKey::MekDataAccessorUnitMissing, {missing, {}});
  throw ModuleError(Common::Error(kDataAccessorUnitMissingErrorCode, message.c_str(),
                                  ERROR_LOCATION_AT("EnsureUnitIsValid", 125)));
}

}  // namespace Mek
