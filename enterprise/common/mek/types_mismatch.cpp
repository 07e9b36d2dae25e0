// The type-mismatch error 0xFA000A, its throwers and the stack logging before each.
#define COMMON_SOURCE_NAME "enterprise/common/mek/types_mismatch"

#include "enterprise/common/mek/types_mismatch.h"

#include <string>
#include <vector>

#include "core/common/call_stack.h"
#include "core/common/localized_text.h"
#include "core/common/string_utils.h"
#include "core/common/trace.h"
#include "enterprise/common/mek/model_error.h"
#include "enterprise/common/mek/module_error.h"
#include "enterprise/common/mek/value_kind.h"

namespace Mek::Util::Detail {
namespace {

// The recorded lines of the three sites are fixed; their line tags follow from them.
constexpr std::uint32_t kPlainSiteLine = 50;
constexpr std::uint32_t kKindsSiteLine = 62;
constexpr std::uint32_t kPropertySiteLine = 69;

constexpr std::int32_t kStackTraceLevel = 2;
// Caps the frames asked of one dump, so a deep recursion cannot flood the trace.
constexpr unsigned kStackFrameLimit = 32;

// Callback for DumpCallStack; the unnamed parameter is the context, for which LogCallStack passes
// null.
bool TraceStackFrame(unsigned index, const char* line, void*) {
  const Common::String text = Mek::Detail::FormatMessage(
      Common::MessageKey::MekStackFrame,
      {Common::StringFromUtf8(std::to_string(index).c_str()), Common::StringFromUtf8(line)});
  Common::TraceText(kStackTraceLevel, 0, 0, text.c_str());
  return true;
}

}  // namespace

void LogCallStack(const char* function) noexcept {
  // Capturing and symbolizing the stack is costly; with no sink nobody would see it.
  if (!Common::Detail::GetCompositeTraceLogic()) return;
  // Building the texts can throw, for instance when memory runs out; leaving a noexcept function
  // that way would end the process instead of raising the mismatch error.
  try {
    const Common::String header = Common::SubstituteArgs(
        Common::GetLocalizedText(Common::MessageKey::MekStackLogging), function);
    Common::TraceText(kStackTraceLevel, 0, 0, header.c_str());
    Common::DumpCallStack(kStackFrameLimit, &TraceStackFrame, nullptr);
  } catch (...) {
    // The stack logging reports nothing back; the error is built all the same.
  }
}

// Returns the error instead of throwing it, so the caller picks the thrown type: the throwers
// below wrap it in ModuleError, while the type-mismatch visitors throw it as it is.
Common::Error MakeTypeMismatchError() {
  LogCallStack("Mek::Util::Detail::MakeTypeMismatchError");
  return Mek::Detail::MakeTracedError(kTypeMismatchErrorCode, Common::MessageKey::MekTypeMismatch,
                                      {},
                                      ERROR_LOCATION_AT("MakeTypeMismatchError", kPlainSiteLine));
}

Common::Error MakeTypeMismatchError(std::uint32_t expectedKind, std::uint32_t actualKind) {
  // Both overloads log the same function name; the recorded location, 50 without kinds and 62 with
  // them, tells them apart.
  LogCallStack("Mek::Util::Detail::MakeTypeMismatchError");
  return Mek::Detail::MakeTracedError(
      kTypeMismatchErrorCode, Common::MessageKey::MekTypeMismatchKinds,
      {Util::GetValueKindName(expectedKind), Util::GetValueKindName(actualKind)},
      ERROR_LOCATION_AT("MakeTypeMismatchError", kKindsSiteLine));
}

// Differs from the two-kind builder in its message, which takes the property's name ahead of the
// kinds; the error code is the same, so handlers that test the code treat both alike.
Common::Error MakePropertyTypeMismatchError(const Name& property, std::uint32_t expectedKind,
                                            std::uint32_t actualKind) {
  LogCallStack("Mek::Util::Detail::MakePropertyTypeMismatchError");
  return Mek::Detail::MakeTracedError(
      kTypeMismatchErrorCode, Common::MessageKey::MekPropertyTypeMismatch,
      {NameText(property), Util::GetValueKindName(expectedKind),
       Util::GetValueKindName(actualKind)},
      ERROR_LOCATION_AT("MakePropertyTypeMismatchError", kPropertySiteLine));
}

// The stack is logged while the builder runs, before the throw unwinds anything, so the trace
// still shows the callers.
void ThrowTypeMismatchError() { throw ModuleError(MakeTypeMismatchError()); }

void ThrowTypeMismatchError(std::uint32_t expectedKind, std::uint32_t actualKind) {
  throw ModuleError(MakeTypeMismatchError(expectedKind, actualKind));
}

}  // namespace Mek::Util::Detail
