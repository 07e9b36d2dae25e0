// File-name conversion through one process-wide ICU converter for the native charset.
#include "core/file/unix/native_name.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/common/module_path.h"
#include "core/common/unix/mutex.h"

namespace {

// U+F880..U+F8FF stand for the raw bytes 0x80..0xFF that the charset cannot decode.
constexpr char16_t kEscapeBase = 0xF800;
constexpr char16_t kFirstEscape = 0xF880;
constexpr char16_t kLastEscape = 0xF8FF;

// What ICU's overflow buffer of a converter holds; its converters hand over at most 8 bytes.
constexpr int32_t kMaxEscapedSequence = 32;

bool IsEscape(char16_t unit) { return unit >= kFirstEscape && unit <= kLastEscape; }

constinit Common::Mutex g_converterMutex;
// Null until the first conversion that needs it; never closed. Read without the mutex only
// to choose the fast path, which never touches the converter.
constinit std::atomic<UConverter*> g_converter{nullptr};

void EscapeUndecodableBytes(const void*, UConverterToUnicodeArgs* args, const char* bytes,
                            int32_t length, UConverterCallbackReason reason, UErrorCode* error) {
  if (reason != UCNV_UNASSIGNED && reason != UCNV_ILLEGAL && reason != UCNV_IRREGULAR) return;
  // All units go out in one write: ICU keeps what does not fit in the target for its next
  // call, whereas a unit written after an overflow would be lost. A longer sequence than the
  // overflow buffer holds leaves the error, so the conversion fails.
  if (length > kMaxEscapedSequence) return;
  UChar units[kMaxEscapedSequence];
  for (int32_t i = 0; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    units[i] = byte >= 0x80 ? static_cast<UChar>(kEscapeBase + byte) : byte;
  }
  *error = U_ZERO_ERROR;
  ucnv_cbToUWriteUChars(args, units, length, 0, error);
}

void UnescapeRawBytes(const void*, UConverterFromUnicodeArgs* args, const UChar*, int32_t,
                      UChar32 codePoint, UConverterCallbackReason reason, UErrorCode* error) {
  if (reason != UCNV_UNASSIGNED || codePoint < kFirstEscape || codePoint > kLastEscape) return;
  *error = U_ZERO_ERROR;
  const char byte = static_cast<char>(codePoint - kEscapeBase);
  ucnv_cbFromUWriteBytes(args, &byte, 1, 0, error);
}

// Called with the mutex held.
UConverter* OpenNameConverter() {
  UConverter* converter = g_converter.load(std::memory_order_relaxed);
  if (converter != nullptr) return converter;
  UErrorCode error = U_ZERO_ERROR;
  converter = ucnv_open(nullptr, &error);
  ucnv_setToUCallBack(converter, &EscapeUndecodableBytes, nullptr, nullptr, nullptr, &error);
  ucnv_setFromUCallBack(converter, &UnescapeRawBytes, nullptr, nullptr, nullptr, &error);
  // No file name could be converted without it.
  if (U_FAILURE(error)) std::abort();
  g_converter.store(converter, std::memory_order_release);
  return converter;
}

// Appends what one streaming conversion produces, growing the text whenever the target is
// full: the length is that of the real conversion, never a separate measurement that could
// disagree with it. `step` converts into (target, limit) and advances target.
template <typename Text, typename Step>
bool AppendConverted(Text& out, std::size_t expected, Step step) {
  std::size_t done = out.size();
  out.resize(done + expected);
  for (;;) {
    auto* target = out.data() + done;
    UErrorCode error = U_ZERO_ERROR;
    step(target, out.data() + out.size(), error);
    done = static_cast<std::size_t>(target - out.data());
    if (error != U_BUFFER_OVERFLOW_ERROR) {
      out.resize(done);
      return U_SUCCESS(error);
    }
    out.resize(out.size() + out.size() / 2 + 16);
  }
}

bool ConvertRunToNative(UConverter* converter, const char16_t* units, int32_t count,
                        std::string& out) {
  ucnv_resetFromUnicode(converter);
  const UChar* source = units;
  // ICU's bound for the run: one call does it.
  const auto bound = static_cast<std::size_t>(
      UCNV_GET_MAX_BYTES_FOR_STRING(count, ucnv_getMaxCharSize(converter)));
  return AppendConverted(out, bound, [&](char*& target, char* limit, UErrorCode& error) {
    ucnv_fromUnicode(converter, &target, limit, &source, units + count, nullptr, true, &error);
  });
}

// Runs outside the escape range go through the converter, escapes become their bytes. Called
// with the mutex held.
bool ConvertToNative(UConverter* converter, Common::StringView text, std::string& out) {
  std::size_t at = 0;
  while (at < text.size()) {
    if (IsEscape(text[at])) {
      out += static_cast<char>(text[at++] & 0xFF);
      continue;
    }
    const std::size_t start = at;
    while (at < text.size() && !IsEscape(text[at])) ++at;
    if (!ConvertRunToNative(converter, text.data() + start, static_cast<int32_t>(at - start),
                            out)) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string ToNativeFileName(const char16_t* name) {
  const Common::StringView text(name ? name : u"");
  std::string out;
  out.reserve(text.size());
  if (g_converter.load(std::memory_order_acquire) == nullptr) {
    bool plain = true;
    for (const char16_t unit : text) plain = plain && (unit < 0x80 || IsEscape(unit));
    if (plain) {
      for (const char16_t unit : text) out += static_cast<char>(unit & 0xFF);
      return out;
    }
  }
  std::lock_guard lock(g_converterMutex);
  if (!ConvertToNative(OpenNameConverter(), text, out)) return {};
  return out;
}

Common::String FromNativeFileName(const char* name) {
  const char* text = name ? name : "";
  std::lock_guard lock(g_converterMutex);
  UConverter* converter = OpenNameConverter();
  ucnv_resetToUnicode(converter);
  const std::size_t size = std::strlen(text);
  const char* source = text;
  Common::String out;
  // One unit per byte is enough for UTF-8 and the single-byte charsets.
  if (!AppendConverted(out, size, [&](UChar*& target, UChar* limit, UErrorCode& error) {
        ucnv_toUnicode(converter, &target, limit, &source, text + size, nullptr, true, &error);
      })) {
    return {};
  }
  // A name that holds the escape characters themselves would come back as other bytes;
  // such a name keeps every byte above 0x7F as its escape instead.
  if (std::any_of(out.begin(), out.end(), IsEscape)) {
    std::string back;
    if (!ConvertToNative(converter, out, back) || back != text) {
      return Common::Detail::WidenRawBytes(text);
    }
  }
  return out;
}

namespace Detail {

bool IsNameConverterOpen() noexcept { return g_converter.load() != nullptr; }

}  // namespace Detail
