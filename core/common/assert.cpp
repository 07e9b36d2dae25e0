// Assertion reports: configured once from ORVANTA_SAFE_ASSERT, written, traced and aborted on.
#include "core/common/assert.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/common/breakpoint.h"
#include "core/common/call_stack.h"
#include "core/common/module_path.h"
#include "core/common/safe_close.h"
#include "core/common/trace.h"

namespace Common {
namespace Detail {
namespace {

// Longest part of the variable that is read as a list of words; the rest is ignored.
constexpr std::size_t kWordListChars = 127;

// Pairs a word of the environment variable with the flag it sets. Matching is exact, so "Log" is
// not "log".
struct ActionWord {
  std::string_view word;
  std::uint32_t bit;
};

constexpr ActionWord kActionWords[] = {
    {"break", kAssertBreak}, {"debug", kAssertDebug},   {"log", kAssertLog},
    {"event", kAssertEvent}, {"msgbox", kAssertMsgBox}, {"abort", kAssertAbort},
    {"stack", kAssertStack},
};

// The whole text as a hexadecimal number, with or without a 0x prefix; false otherwise.
bool ParseHexFlags(std::string_view text, std::uint32_t* flags) {
  // Needs at least one character after the prefix: a bare "0x" keeps its prefix and then fails at
  // the x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
  }
  if (text.empty()) return false;
  std::uint32_t value = 0;
  for (const char c : text) {
    std::uint32_t digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<std::uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      return false;
    }
    // Leading zeros are allowed; a value beyond 32 bits is no flag word.
    if (value > 0x0FFFFFFFU) return false;
    // Each digit moves the earlier ones up by four bits: "1F" goes from 1 to 1 * 16 + 15 = 31. The
    // check above guarantees that no set bit is shifted out. The output is written only once the
    // whole text has been accepted.
    value = value << 4 | digit;
  }
  *flags = value;
  return true;
}

}  // namespace

// Tries the value as one hexadecimal number first and then as words separated by blanks. The value
// must not be null. The second result tells ReadConfig whether a log destination has to be looked
// up.
std::uint32_t ParseAssertActions(const char* value, bool* readsLogTarget) {
  *readsLogTarget = false;
  std::uint32_t flags = 0;
  // A number of zero is not accepted as flags. The text "0" falls through to the word list,
  // matches no word there and so turns handling off.
  if (ParseHexFlags(value, &flags) && flags != 0) {
    *readsLogTarget = (flags & kAssertLog) != 0;
    return flags;
  }
  std::string_view words(value);
  words = words.substr(0, kWordListChars);
  flags = 0;
  while (!words.empty()) {
    const std::size_t blank = words.find(' ');
    const std::string_view word = words.substr(0, blank);
    // Without a further blank, the word is the whole remainder and the list becomes empty, which
    // ends the loop.
    words = blank == std::string_view::npos ? std::string_view() : words.substr(blank + 1);
    // Repeated or leading blanks produce empty words; they are skipped, or they would count as
    // unknown and switch handling off.
    if (word.empty()) continue;
    std::uint32_t bit = 0;
    for (const ActionWord& known : kActionWords) {
      if (known.word == word) bit = known.bit;
    }
    // An unknown word switches handling off for good.
    if (bit == 0 || flags == kAssertOff) {
      flags = kAssertOff;
      continue;
    }
    flags |= bit;
    if (bit == kAssertLog) *readsLogTarget = true;
  }
  return flags;
}

namespace {

struct AssertionConfig {
  std::uint32_t flags = kDefaultAssertActions;
  // A report that races with the exit handler falls back to standard error.
  std::atomic<std::FILE*> target{stderr};
  // Set only for a file opened here. Standard output as a target is not recorded, so the exit
  // handler never closes it.
  std::FILE* logFile = nullptr;
};

AssertionConfig& GetConfig();

void CloseLogFile() {
  AssertionConfig& config = GetConfig();
  // The target is switched away before the file is closed, so that a report starting later does
  // not pick up a closed stream.
  config.target.store(stderr);
  SafeFClose(config.logFile);
  config.logFile = nullptr;
}

void ReadConfig(AssertionConfig& config) {
  const char* value = std::getenv("ORVANTA_SAFE_ASSERT");
  // An empty variable counts as unset and leaves the default actions in force.
  if (value == nullptr || *value == '\0') return;
  bool readsLogTarget = false;
  config.flags = ParseAssertActions(value, &readsLogTarget);
  if (!readsLogTarget) return;
  const char* target = std::getenv("ORVANTA_SAFE_ASSERT_LOGFILE");
  if (target == nullptr || std::strcmp(target, "stderr") == 0) return;
  if (std::strcmp(target, "stdout") == 0) {
    config.target.store(stdout);
    return;
  }
  // Appends, so reports of earlier runs are kept. If the file cannot be opened, the target remains
  // standard error.
  config.logFile = std::fopen(target, "a");
  if (config.logFile == nullptr) return;
  config.target.store(config.logFile);
  // Registered only when there is a file to close.
  std::atexit(&CloseLogFile);
}

AssertionConfig& GetConfig() {
  static AssertionConfig config;
  // The initialisation of a local static runs once, and other threads wait for it, so the
  // environment is read a single time and no caller sees a half-filled configuration.
  static const bool configured = (ReadConfig(config), true);
  static_cast<void>(configured);
  return config;
}

// Constant initialisation makes the default sink available even to assertions that fail in
// constructors of static objects.
constinit std::atomic<AssertionCallback> g_callback{&AssertionTraceSink};

constexpr std::int32_t kAssertLevel = 5;
constexpr std::uint16_t kAssertFacility = 0;
constexpr std::uint16_t kAssertCode = 27;

struct StackDumpContext {
  std::FILE* log;
  AssertionCallback callback;
  std::string collected;
};

// Called for each frame of the dump. Writes the line to the log at once, but gathers the text for
// the callback, which gets the whole stack in one call.
bool WriteStackLine(unsigned index, const char* line, void* data) {
  // Frames 0 and 1 are the dump and the handler.
  if (index < 2) return true;
  auto* context = static_cast<StackDumpContext*>(data);
  if (context->log != nullptr) std::fprintf(context->log, "%s\n", line);
  if (context->callback != nullptr) {
    if (!context->collected.empty()) context->collected += '\n';
    const std::size_t needed = context->collected.size() + std::strlen(line) + 1;
    if (needed > context->collected.capacity()) {
      // Rounds up to a multiple of 1024, so the string does not grow line by line: a need of 1030
      // reserves 2048.
      context->collected.reserve((needed + 1023) / 1024 * 1024);
    }
    context->collected += line;
  }
  return true;
}

}  // namespace
}  // namespace Detail

using namespace Detail;

// Common end of all reports: writes the text, then the stack, then traps or aborts as the flags
// say. Returns 0 when handling is off or a debugger was trapped into, otherwise 1, unless it
// aborts.
int HandleAssertion(const char* expression, const char* file, int line, const char* text) {
  static_cast<void>(file);
  static_cast<void>(line);
  const AssertionConfig& config = GetConfig();
  const std::uint32_t flags = config.flags;
  if (flags == kAssertOff) return 0;
  std::FILE* log = (flags & kAssertLog) != 0 ? config.target.load() : nullptr;
  // The acquire pairs with the release in SetAssertionCallback, so what a thread prepared before
  // installing its callback is visible here. A null callback just disables this output.
  const AssertionCallback callback =
      (flags & kAssertEvent) != 0 ? g_callback.load(std::memory_order_acquire) : nullptr;

  if (text != nullptr) {
    if (log != nullptr) std::fprintf(log, "%s\n", text);
    if (callback != nullptr) callback(kAssertLevel, kAssertFacility, kAssertCode, text);
  }
  // The stack flag alone does nothing; it needs at least one of debug, log or event beside it.
  if ((flags & kAssertStack) != 0 && (flags & (kAssertDebug | kAssertLog | kAssertEvent)) != 0) {
    StackDumpContext context{log, callback, {}};
    context.collected.reserve(1024);
    DumpCallStack(32, &WriteStackLine, &context);
    if (callback != nullptr) {
      callback(kAssertLevel, kAssertFacility, kAssertCode, context.collected.c_str());
    }
  }
  if ((flags & kAssertMsgBox) != 0 && expression != nullptr) {
    if (IsDebuggerAttached()) {
      ExecuteBreakpointTrap();
      // Returning here skips the abort, so the program can be continued from the debugger.
      return 0;
    }
  } else if ((flags & kAssertBreak) != 0 && IsDebuggerAttached()) {
    ExecuteBreakpointTrap();
    return 0;
  }
  if ((flags & kAssertAbort) != 0) std::abort();
  return 1;
}

int AssertFailed(const char* expression, const char* file, int line) {
  char text[540];
  // An overlong message is cut to fit and still terminated. A negative result means that
  // formatting failed; then no text is written, but the configured actions still follow.
  const int written = std::snprintf(text, sizeof text, "Assertion failed: %s, file %s, line %d",
                                    expression, file, line);
  return HandleAssertion(expression, file, line, written < 0 ? nullptr : text);
}

int ReportUnexpectedError(int errnoValue, const char* file, unsigned line, const char* text) {
  char reason[256];
  // This is the GNU form, which returns the message and may leave the buffer unused, so the
  // returned pointer is the one to print.
  const char* reasonText = strerror_r(errnoValue, reason, sizeof reason);
  const std::string module = GetOwnModuleFileName();
  char report[4096];
  const int written =
      std::snprintf(report, sizeof report, "%s: %s:%u: %s%sUnexpected error: %s.", module.c_str(),
                    file, line, text ? text : "", text ? ": " : "", reasonText);
  // The null expression bypasses the message box branch, so the break flag is honoured even when
  // both are set.
  return HandleAssertion(nullptr, file, static_cast<int>(line), written < 0 ? nullptr : report);
}

void SetAssertionCallback(AssertionCallback callback) {
  g_callback.store(callback, std::memory_order_release);
}

// Reads the tracer's process id from the kernel's status text. If the file cannot be opened or the
// field is not found, the answer is false.
bool IsDebuggerAttached() {
  const int descriptor = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return false;
  char status[1025];
  std::size_t length = 0;
  // A read may deliver less than asked for, so it repeats until the buffer is full, the file ends
  // or an error occurs; an interrupted read is tried again. One byte stays free for the
  // terminator.
  while (length < sizeof status - 1) {
    const ssize_t got = read(descriptor, status + length, sizeof status - 1 - length);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    length += static_cast<std::size_t>(got);
  }
  SafeClose(descriptor);
  status[length] = '\0';
  const char* tracer = std::strstr(status, "TracerPid:");
  if (tracer == nullptr) return false;
  // strtol skips the white space after the colon. A value of 0 means that no process is tracing
  // this one; any other is the id of the tracer.
  return std::strtol(tracer + std::strlen("TracerPid:"), nullptr, 10) != 0;
}

}  // namespace Common
