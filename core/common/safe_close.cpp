// SafeClose and SafeFClose: close through the C library and react to EBADF by the policy.
#include "core/common/safe_close.h"

#include <dlfcn.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/common/breakpoint.h"

namespace Common {
namespace Detail {
namespace {

// Lies outside the values of SafeClosePolicy, so it cannot be mistaken for a policy that was read.
constexpr int kPolicyUnread = -1;

// Constant initialization makes these usable from the static initializers of other files, whatever
// order those run in.
constinit std::atomic<int> g_policy{kPolicyUnread};
constinit std::atomic<int> g_suspended{0};

}  // namespace

SafeClosePolicy ParseSafeClosePolicy(const char* value) {
  if (value == nullptr) return SafeClosePolicy::Abort;
  // A substring is enough, and "break" is tested first, so a value naming both words gives Break.
  // A value with neither word, such as "off", gives Ignore, whereas an unset variable gives Abort.
  if (std::strstr(value, "break") != nullptr) return SafeClosePolicy::Break;
  if (std::strstr(value, "abort") != nullptr) return SafeClosePolicy::Abort;
  return SafeClosePolicy::Ignore;
}

SafeClosePolicy GetSafeClosePolicy() {
  int policy = g_policy.load(std::memory_order_relaxed);
  // Threads that arrive together may each read the environment; they store the same result as long
  // as it is unchanged, and no other data hangs on the flag, so relaxed order suffices.
  if (policy == kPolicyUnread) {
    policy = static_cast<int>(ParseSafeClosePolicy(std::getenv("ORVANTA_SAFE_CLOSE")));
    g_policy.store(policy, std::memory_order_relaxed);
  }
  return static_cast<SafeClosePolicy>(policy);
}

}  // namespace Detail

namespace {

using Detail::SafeClosePolicy;

// The policy is fixed at load, before anything could change the environment.
[[maybe_unused]] const SafeClosePolicy g_policyAtLoad = Detail::GetSafeClosePolicy();

template <typename Function>
Function ResolveLibcFunction(std::atomic<Function>& cache, const char* name) {
  Function function = cache.load(std::memory_order_acquire);
  if (function != nullptr) return function;
  // A race resolves the same function twice, which is harmless; the handle stays open.
  if (void* libc = dlopen("libc.so.6", RTLD_NOW)) {
    // Looking the name up through the C library's own handle finds its definition even if the
    // program defines a function of that name. The cast is unchecked: the cache's type must match
    // the real signature.
    function = reinterpret_cast<Function>(dlsym(libc, name));
    if (function == nullptr) dlclose(libc);
  }
  if (function == nullptr) {
    // Nothing could be closed any more.
    if (Detail::GetSafeClosePolicy() == SafeClosePolicy::Break) Detail::ExecuteBreakpointTrap();
    std::abort();
  }
  cache.store(function, std::memory_order_release);
  return function;
}

template <typename Result>
Result CheckClose(Result result) {
  // errno means something only after a failure, so the result is tested first.
  if (result == 0 || errno != EBADF || Detail::g_suspended.load(std::memory_order_relaxed) != 0) {
    return result;
  }
  switch (Detail::GetSafeClosePolicy()) {
    case SafeClosePolicy::Break:
      // If the process continues after the trap, the caller still gets the failed result.
      Detail::ExecuteBreakpointTrap();
      break;
    case SafeClosePolicy::Abort:
      std::abort();
    case SafeClosePolicy::Ignore:
      break;
  }
  return result;
}

constinit std::atomic<int (*)(int)> g_close{nullptr};
constinit std::atomic<int (*)(std::FILE*)> g_fclose{nullptr};

}  // namespace

int SafeClose(int descriptor) {
  // The function is resolved before it is called, so errno changes made by the lookup cannot hide
  // the one that CheckClose reads.
  return CheckClose(ResolveLibcFunction(g_close, "close")(descriptor));
}

int SafeFClose(std::FILE* stream) {
  return CheckClose(ResolveLibcFunction(g_fclose, "fclose")(stream));
}

// A flag and not a counter: after two suspensions a single resume turns the check on again.
void SuspendSafeClose() { Detail::g_suspended.store(1, std::memory_order_relaxed); }

void ResumeSafeClose() { Detail::g_suspended.store(0, std::memory_order_relaxed); }

}  // namespace Common
