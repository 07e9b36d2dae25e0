// Host side: the logging library. Keeps every trace record and log line in memory for the
// tests (or hands it to the listener that the stand-in host sets) and appends each as one
// line to the file that HOSTSTUB_LOG names.
//
// The tracer record is a constant and the journal a function-local static, so the library
// answers from the moment it is loaded, the plug-in's static initialisation included.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>

#include "ext/include/logging/log.h"
#include "host/tracekit/test_control.h"

namespace {

using HostTest::TraceKit::EntryKind;
using HostTest::TraceKit::Journal;
using HostTest::TraceKit::LogLine;
using HostTest::TraceKit::TraceRecord;

// Turns each trace or log call into an entry that owns its text and passes it to one process-wide
// store. Trace calls arrive through the function table in g_tracer and log calls through the
// Logging_ functions; both end in JournalStore::Add. Add writes the entry to the log file, then
// gives it either to the listener or to the in-memory journal, under one mutex, so that all of
// them see the same order. Tracer and context pointers are kept as given and are not followed.
constexpr std::uint32_t kNarrowTextKind = 7;

// Enough of UTF-8 for the file; unpaired surrogates are written as U+FFFD.
std::string ToUtf8(const std::u16string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t c = text[i];
    // A high half counts as a pair only when a low half follows; the bound on i + 1 keeps a high
    // half at the end of the text from reading past it.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // The pre-increment consumes the low half, so the loop does not meet it again. D83D DE00
      // gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string Hex(std::uint64_t value) {
  // The longest result, "0x" with 16 digits and the terminator, takes 19 bytes.
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

std::string Describe(const TraceRecord& record) {
  std::string line = "trace level=" + std::to_string(record.level) +
                     " facility=" + Hex(record.facility) + " code=" + Hex(record.code);
  // TraceErrorEntry passes no text, so an error record shows its chain instead.
  if (record.entry != EntryKind::kError) line += " text=" + ToUtf8(record.text);
  // A field that is not a narrow text has an empty text here, so only its name and "=" appear.
  for (const auto& field : record.fields) line += " " + field.name + "=" + field.text;
  for (const auto& node : record.errorChain) {
    line += " error=" + Hex(node.code) + " \"" + ToUtf8(node.message) + "\" at " + node.function +
            " " + node.file + ":" + std::to_string(node.line);
  }
  return line;
}

std::string Describe(const LogLine& line) {
  std::string text = "log level=" + std::to_string(line.level);
  if (line.lineTag != 0) text += " tag=" + Hex(line.lineTag);
  return text + " " + line.text;
}

class JournalStore {
 public:
  template <typename Entry>
  void Add(Entry entry) {
    // Built before the lock is taken, so the conversion does not hold up other threads, and before
    // the entry is moved away below.
    const std::string described = Describe(entry);
    std::lock_guard lock(mutex_);
    // Looked up for each entry; unset or empty means no file. The file is closed after each line,
    // so earlier lines are already out if the process dies. If it cannot be opened, the entry
    // still reaches the listener or the journal.
    if (const char* path = std::getenv("HOSTSTUB_LOG"); path != nullptr && *path != '\0') {
      if (std::FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%s\n", described.c_str());
        std::fclose(file);
      }
    }
    if constexpr (std::is_same_v<Entry, TraceRecord>) {
      // The listener gets the address of this local entry, which is valid only during the call.
      // The mutex is not recursive, so a listener that logs would block on its own thread.
      if (listener_ != nullptr) return listener_(listenerContext_, &entry, nullptr);
      journal_.records.push_back(std::move(entry));
    } else {
      if (listener_ != nullptr) return listener_(listenerContext_, nullptr, &entry);
      journal_.lines.push_back(std::move(entry));
    }
  }

  void SetListener(HostTest::TraceKit::Listener listener, void* context) {
    // The lock changes both values together and waits for a listener call in progress. Once this
    // returns, the previous listener is no longer running and its context can be released.
    std::lock_guard lock(mutex_);
    listener_ = listener;
    listenerContext_ = context;
  }

  Journal Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(journal_, Journal{});
  }

 private:
  std::mutex mutex_;
  Journal journal_;
  HostTest::TraceKit::Listener listener_ = nullptr;
  void* listenerContext_ = nullptr;
};

JournalStore& Store() {
  // Built on first use, which the language makes thread-safe, so a call during another module's
  // static initialisation finds a complete store.
  static JournalStore store;
  return store;
}

// The value by its layout (kind at offset 0, first payload word at offset 8), as the host
// reads values of every kind; only a narrow text is decoded further.
HostTest::TraceKit::Field DecodeField(const Common::TraceField& field) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&field.value);
  std::uint32_t kind = 0;
  std::uintptr_t payload = 0;
  // Copied bytewise, so neither alignment nor the declared type of the value matters.
  std::memcpy(&kind, bytes, sizeof kind);
  std::memcpy(&payload, bytes + 8, sizeof payload);
  // The payload is treated as an address for this one kind; for others it may be a plain number
  // that must not be followed.
  const char* text = kind == kNarrowTextKind ? reinterpret_cast<const char*>(payload) : nullptr;
  return {field.name ? field.name : "", kind, text ? text : ""};
}

TraceRecord MakeRecord(EntryKind entry, const LoggingTracer* tracer, void* context,
                       std::int32_t level, std::uint16_t facility, std::uint16_t code,
                       const char16_t* text) {
  // A null text becomes an empty one, as a string cannot be built from a null pointer.
  return {entry, tracer, context, level, facility, code, text ? text : u"", {}, {}};
}

void TraceEntry(const LoggingTracer* tracer, void* context, std::int32_t level,
                std::uint16_t facility, std::uint16_t code, const char16_t* text) {
  Store().Add(MakeRecord(EntryKind::kText, tracer, context, level, facility, code, text));
}

void TraceFieldsEntry(const LoggingTracer* tracer, void* context, std::int32_t level,
                      std::uint16_t facility, std::uint16_t code, const char16_t* text,
                      const Common::TraceField* fields, std::uint32_t count) {
  TraceRecord record = MakeRecord(EntryKind::kFields, tracer, context, level, facility, code, text);
  for (std::uint32_t i = 0; i < count; ++i) {
    record.fields.push_back(DecodeField(fields[i]));
  }
  Store().Add(std::move(record));
}

// Read through the nodes themselves: the host has no code of the plug-in's error kinds,
// only their tables.
void TraceErrorEntry(const LoggingTracer* tracer, void* context, std::int32_t level,
                     const Common::Error& error) {
  TraceRecord record = MakeRecord(EntryKind::kError, tracer, context, level, 0, 0, nullptr);
  for (const Common::ErrorNode* node = error.GetHead(); node != nullptr; node = node->next) {
    // A fresh string per node, so a node without GetMessage gets an empty message and not its
    // predecessor's.
    Common::String message;
    if (node->ops != nullptr && node->ops->GetMessage != nullptr)
      node->ops->GetMessage(message, node);
    record.errorChain.push_back({node->code, std::move(message), node->file ? node->file : "",
                                 node->function ? node->function : "", node->line});
  }
  if (!record.errorChain.empty()) {
    // The record takes its identity from the head node: 0x4000D splits into facility 4 and code
    // 0xD. An error without nodes keeps 0 for both.
    record.facility = static_cast<std::uint16_t>(record.errorChain.front().code >> 16);
    record.code = static_cast<std::uint16_t>(record.errorChain.front().code & 0xFFFF);
  }
  Store().Add(std::move(record));
}

constinit const LoggingTracer g_tracer = {
    {nullptr, nullptr}, &TraceEntry, &TraceFieldsEntry, &TraceErrorEntry};

std::string Format(const char* format, va_list args) {
  if (format == nullptr) return {};
  va_list measure;
  // The measuring pass uses up its argument list, so it works on a copy and leaves `args` for the
  // second pass.
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length <= 0) return {};
  // The extra byte is room for the terminator that vsnprintf writes; the resize below drops it
  // again.
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

}  // namespace

const LoggingTracer* Logging_GetTracer() { return &g_tracer; }

void Logging_Log(void* context, std::int32_t level, const char* format, va_list args) {
  Store().Add(LogLine{nullptr, context, level, 0, Format(format, args)});
}

void Logging_LogBuffer(void* context, std::int32_t level, const char* text, std::size_t length) {
  // The length is taken from the caller, so the text needs no terminator.
  Store().Add(
      LogLine{nullptr, context, level, 0, text ? std::string(text, length) : std::string()});
}

void Logging_LogWithTag(const LoggingTracer* tracer, std::int32_t level, std::uint64_t lineTag,
                        const char* format, va_list args) {
  Store().Add(LogLine{tracer, nullptr, level, lineTag, Format(format, args)});
}

// FNV-1a of the file name with the low 20 bits left for the line.
std::uint64_t Logging_BuildLineTag(const char* file, std::uint32_t line) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char* at = file ? file : ""; *at != '\0'; ++at) {
    // The cast keeps bytes from 0x80 up from being sign-extended, which would flip the upper bits
    // of the hash.
    hash = (hash ^ static_cast<unsigned char>(*at)) * 0x100000001b3ULL;
  }
  return (hash & ~0xFFFFFULL) + line;
}

namespace HostTest::TraceKit {

Journal Take() { return Store().Take(); }
// Drops the journal's entries; a listener that is set stays set.
void Clear() { Store().Take(); }
void SetListener(Listener listener, void* context) { Store().SetListener(listener, context); }

}  // namespace HostTest::TraceKit
