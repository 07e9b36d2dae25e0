// Name of the plug-in's resource module, which every error answers as its "$module" field.
#pragma once

namespace Common {

inline constexpr char kResourceModuleName[] = "wendrel_lxa64_43601";

}  // namespace Common
