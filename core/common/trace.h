// Trace records and their fan-out to the registered trace sinks above the level threshold.
#pragma once

#include <cstdint>

#include "core/common/error.h"
#include "core/common/non_copyable.h"
#include "core/common/trace_value.h"

namespace Common {

// A trace sink. The dispatcher calls the forms with a context, always with a null context;
// sinks usually forward the forms without context to them.
class TraceLogic : NonCopyable {
 public:
  virtual ~TraceLogic() = default;

  virtual void Trace(std::int32_t level, std::uint16_t facility, std::uint16_t code,
                     const char16_t* text) = 0;
  virtual void Trace(void* context, std::int32_t level, std::uint16_t facility, std::uint16_t code,
                     const char16_t* text) = 0;
  virtual void TraceFields(std::int32_t level, std::uint16_t facility, std::uint16_t code,
                           const char16_t* text, const TraceField* fields, std::uint32_t count) = 0;
  virtual void TraceFields(void* context, std::int32_t level, std::uint16_t facility,
                           std::uint16_t code, const char16_t* text, const TraceField* fields,
                           std::uint32_t count) = 0;
  virtual void TraceError(std::int32_t level, const Error& error) = 0;
  virtual void TraceError(void* context, std::int32_t level, const Error& error) = 0;
  // True when the sink wants every record whatever the threshold.
  virtual bool WantsAllLevels() = 0;
};

// Registration is not locked: it happens while no record is traced (static initialisation,
// first use of the addon controller, exit). A sink is registered at most once; the records
// reach the sinks in the order of their addresses.
void RegisterTraceLogic(TraceLogic* sink);
void UnregisterTraceLogic(TraceLogic* sink);

// Records below the threshold reach only sinks that want all levels. 2 at load.
void SetTraceThreshold(std::int32_t level);
std::int32_t GetTraceThreshold();

void TraceText(std::int32_t level, std::uint16_t facility, std::uint16_t code,
               const char16_t* text);
void TraceTextWithFields(std::int32_t level, std::uint16_t facility, std::uint16_t code,
                         const char16_t* text, const TraceField* fields, std::uint32_t count);
void TraceError(std::int32_t level, const Error& error);

// Traces a narrow text with each byte as one UTF-16 unit; the assertion callback that is
// installed at load.
void AssertionTraceSink(std::int32_t level, std::uint16_t facility, std::uint16_t code,
                        const char* text);

namespace Detail {

// The composite of the registered sinks, or null while none is registered.
const TraceLogic* GetCompositeTraceLogic();

}  // namespace Detail
}  // namespace Common
