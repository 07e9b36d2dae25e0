// Switches the job service stand-in's mode for a scope and restores the program's mode.
#pragma once

#include <cstdlib>
#include <cstring>

#include "host/jobpump/test_control.h"

namespace AsyncTest {

class ScopedJobPumpMode {
 public:
  ScopedJobPumpMode(HostTest::JobPump::Mode mode, unsigned workers)
      : previous_(HostTest::JobPump::GetMode()) {
    HostTest::JobPump::SetMode(mode, workers);
  }
  ~ScopedJobPumpMode() {
    HostTest::JobPump::SetMode(previous_, ProgramWorkers());
    HostTest::JobPump::SetMetronomePeriod(60);
  }
  ScopedJobPumpMode(const ScopedJobPumpMode&) = delete;
  ScopedJobPumpMode& operator=(const ScopedJobPumpMode&) = delete;

  // The pool size that HOSTSTUB_JOBPUMP gave the program, 1 without one.
  static unsigned ProgramWorkers() {
    const char* setting = std::getenv("HOSTSTUB_JOBPUMP");
    if (setting == nullptr || std::strncmp(setting, "pool:", 5) != 0) return 1;
    return static_cast<unsigned>(std::strtoul(setting + 5, nullptr, 10));
  }

 private:
  HostTest::JobPump::Mode previous_;
};

}  // namespace AsyncTest
