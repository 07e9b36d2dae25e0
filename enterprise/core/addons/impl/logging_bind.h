// The trace sink that hands the plug-in's trace records to the host's logging library.
#pragma once

#include <cstdint>

#include "core/common/trace.h"

namespace Logging {

// Only the first object made in the process registers itself as a sink, so that a record
// reaches the host once however many objects exist. It wants every level: the host's
// logging decides what it keeps, the threshold filters only the other sinks.
class Bind : public Common::TraceLogic {
 public:
  Bind();
  ~Bind() override;

  void Trace(std::int32_t level, std::uint16_t facility, std::uint16_t code,
             const char16_t* text) override;
  void Trace(void* context, std::int32_t level, std::uint16_t facility, std::uint16_t code,
             const char16_t* text) override;
  void TraceFields(std::int32_t level, std::uint16_t facility, std::uint16_t code,
                   const char16_t* text, const Common::TraceField* fields,
                   std::uint32_t count) override;
  void TraceFields(void* context, std::int32_t level, std::uint16_t facility, std::uint16_t code,
                   const char16_t* text, const Common::TraceField* fields,
                   std::uint32_t count) override;
  void TraceError(std::int32_t level, const Common::Error& error) override;
  void TraceError(void* context, std::int32_t level, const Common::Error& error) override;
  bool WantsAllLevels() override;

 private:
  bool registered_;
};

}  // namespace Logging
