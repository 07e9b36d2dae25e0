// Forwarding of trace records to the host's tracer record.
#include "enterprise/core/addons/impl/logging_bind.h"

#include <atomic>

#include "ext/include/logging/log.h"

namespace Logging {
namespace {

// Objects made so far; never decremented, so a later object never registers, even after
// the first is gone.
constinit std::atomic<std::uint32_t> g_madeCount{0};

}  // namespace

Bind::Bind() : registered_(g_madeCount.fetch_add(1, std::memory_order_relaxed) == 0) {
  if (registered_) Common::RegisterTraceLogic(this);
}

Bind::~Bind() {
  if (registered_) Common::UnregisterTraceLogic(this);
}

void Bind::Trace(std::int32_t level, std::uint16_t facility, std::uint16_t code,
                 const char16_t* text) {
  Trace(nullptr, level, facility, code, text);
}

// The host's record is asked for on every record; the sink keeps nothing of it.
void Bind::Trace(void* context, std::int32_t level, std::uint16_t facility, std::uint16_t code,
                 const char16_t* text) {
  const LoggingTracer* tracer = Logging_GetTracer();
  tracer->trace(tracer, context, level, facility, code, text);
}

void Bind::TraceFields(std::int32_t level, std::uint16_t facility, std::uint16_t code,
                       const char16_t* text, const Common::TraceField* fields,
                       std::uint32_t count) {
  TraceFields(nullptr, level, facility, code, text, fields, count);
}

void Bind::TraceFields(void* context, std::int32_t level, std::uint16_t facility,
                       std::uint16_t code, const char16_t* text, const Common::TraceField* fields,
                       std::uint32_t count) {
  const LoggingTracer* tracer = Logging_GetTracer();
  tracer->traceFields(tracer, context, level, facility, code, text, fields, count);
}

void Bind::TraceError(std::int32_t level, const Common::Error& error) {
  TraceError(nullptr, level, error);
}

void Bind::TraceError(void* context, std::int32_t level, const Common::Error& error) {
  const LoggingTracer* tracer = Logging_GetTracer();
  tracer->traceError(tracer, context, level, error);
}

bool Bind::WantsAllLevels() { return true; }

}  // namespace Logging
