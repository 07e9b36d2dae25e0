// Breakpoint trap for the configured "break" reactions; without a debugger it ends the process.
#pragma once

namespace Common::Detail {

[[gnu::always_inline]] inline void ExecuteBreakpointTrap() noexcept { __asm__ volatile("int3"); }

}  // namespace Common::Detail
