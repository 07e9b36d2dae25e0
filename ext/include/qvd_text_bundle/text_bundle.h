// Interface of the host's text-bundle library: the localized text table of the current language.
#pragma once

#include "ext/include/host/api.h"

extern "C" {

// The text table of the current user-interface language, or null; the memory stays valid
// for the life of the process.
HOST_API const void* qvd_text_bundle_get_text();

}  // extern "C"
