// Host side, tests only: what the logging library stand-in received.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ext/include/host/api.h"

namespace HostTest::TraceKit {

enum class EntryKind { kText, kFields, kError };

// A field as the host decoded it: its name, the value's kind and, for a narrow text (kind
// 7), the text.
struct Field {
  std::string name;
  std::uint32_t kind;
  std::string text;
};

// One node of a traced error, head first.
struct ErrorNode {
  std::uint32_t code;
  std::u16string message;
  std::string file;
  std::string function;
  std::uint32_t line;
};

// A record that arrived through one of the tracer's entries, with the tracer and the
// context it was given.
struct TraceRecord {
  EntryKind entry;
  const void* tracer;
  void* context;
  std::int32_t level;
  std::uint16_t facility;
  std::uint16_t code;
  std::u16string text;
  std::vector<Field> fields;
  std::vector<ErrorNode> errorChain;
};

// A log line; `lineTag` is 0 unless it came through Logging_LogWithTag.
struct LogLine {
  const void* tracer;
  void* context;
  std::int32_t level;
  std::uint64_t lineTag;
  std::string text;
};

struct Journal {
  std::vector<TraceRecord> records;
  std::vector<LogLine> lines;
};

// Everything received since the last Take or Clear, in arrival order; the memory is
// emptied, the file that HOSTSTUB_LOG names keeps its lines.
HOST_API Journal Take();
HOST_API void Clear();

// Receives each entry as it arrives, instead of the journal: exactly one of `record` and
// `line` is set. It is called under the journal's lock, so entries come in arrival order and
// the listener must not log.
using Listener = void (*)(void* context, const TraceRecord* record, const LogLine* line);
// `listener` (nullptr: none, the journal keeps the entries again) and its borrowed context.
HOST_API void SetListener(Listener listener, void* context);

}  // namespace HostTest::TraceKit
