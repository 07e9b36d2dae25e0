// The error of an operation that the command layer answers but does not carry out.
#define COMMON_SOURCE_NAME "enterprise/common/vex/utils/not_supported_yet"

#include "enterprise/common/vex/utils/not_supported_yet.h"

#include "core/common/localized_text.h"

namespace Vex {

Common::Error MakeNotSupportedYetError() {
  return Common::Error(kNotSupportedYet,
                       Common::GetLocalizedText(Common::MessageKey::VexNotSupportedYet),
                       ERROR_LOCATION_AT("NotSupportedYet", __LINE__));
}

}  // namespace Vex
