// File-name conversion through one process-wide ICU converter for the native charset.
#include "core/file/unix/native_name.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "core/common/module_path.h"
#include "core/common/unix/mutex.h"

namespace {

// U+F880..U+F8FF stand for the raw bytes 0x80..0xFF that the charset cannot decode.
constexpr char16_t kEscapeBase = 0xF800;
constexpr char16_t kFirstEscape = 0xF880;
constexpr char16_t kLastEscape = 0xF8FF;

bool IsEscape(char16_t unit) { return unit >= kFirstEscape && unit <= kLastEscape; }

constinit Common::Mutex g_converterMutex;
// Null until the first conversion that needs it; never closed. Read without the mutex only
// to choose the fast path, which never touches the converter.
constinit std::atomic<UConverter*> g_converter{nullptr};

void EscapeUndecodableBytes(const void*, UConverterToUnicodeArgs* args, const char* bytes,
                            int32_t length, UConverterCallbackReason reason, UErrorCode* error) {
  if (reason != UCNV_UNASSIGNED && reason != UCNV_ILLEGAL && reason != UCNV_IRREGULAR) return;
  *error = U_ZERO_ERROR;
  for (int32_t i = 0; i < length && U_SUCCESS(*error); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    const UChar unit = byte >= 0x80 ? static_cast<UChar>(kEscapeBase + byte) : byte;
    ucnv_cbToUWriteUChars(args, &unit, 1, 0, error);
  }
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

bool ConvertRunToNative(UConverter* converter, const char16_t* units, int32_t count,
                        std::string& out) {
  UErrorCode error = U_ZERO_ERROR;
  const int32_t length = ucnv_fromUChars(converter, nullptr, 0, units, count, &error);
  if (error != U_BUFFER_OVERFLOW_ERROR && error != U_STRING_NOT_TERMINATED_WARNING) return false;
  auto bytes = std::make_unique<char[]>(static_cast<std::size_t>(length) + 1);
  error = U_ZERO_ERROR;
  ucnv_fromUChars(converter, bytes.get(), length + 1, units, count, &error);
  if (U_FAILURE(error)) return false;
  out.append(bytes.get(), static_cast<std::size_t>(length));
  return true;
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
  UErrorCode error = U_ZERO_ERROR;
  const int32_t length = ucnv_toUChars(converter, nullptr, 0, text, -1, &error);
  if (error != U_BUFFER_OVERFLOW_ERROR && error != U_STRING_NOT_TERMINATED_WARNING) return {};
  Common::String out(static_cast<std::size_t>(length) + 1, u'\0');
  error = U_ZERO_ERROR;
  ucnv_toUChars(converter, out.data(), length + 1, text, -1, &error);
  if (U_FAILURE(error)) return {};
  out.resize(static_cast<std::size_t>(length));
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
