// The type names that the "Is" traits of a pattern carry.
#include "enterprise/common/zar/extract_is_values.h"

#include "enterprise/common/mek/name.h"
#include "enterprise/common/mek/value_getter.h"
#include "enterprise/common/mek/view.h"

namespace Zar::Operation::Impl {

void ExtractIsValues::Collect(const Mek::View::Traits& traits) {
  static const Mek::Name kIs("Is");
  traits.ForEachNamed(kIs, *this);
}

bool ExtractIsValues::Process(const Mek::View::Trait& trait) {
  const Common::String* const none = nullptr;
  if (const Common::String* text =
          Mek::Util::GetUnitValueOr<Common::String>(trait.GetValue(), none)) {
    values_->insert(*text);
  }
  return false;
}

}  // namespace Zar::Operation::Impl
