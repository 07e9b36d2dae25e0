// The web file: the size probe, streamed reads, the resumed download and the retry loop.
#define COMMON_SOURCE_NAME "enterprise/installer/installation_files/impl/web_file"

#include "enterprise/installer/installation_files/impl/web_file.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "core/common/error_info.h"
#include "core/common/localized_text.h"
#include "core/common/string_utils.h"
#include "core/include/file/file_error.h"
#include "enterprise/installer/installation_files/impl/content_range.h"
#include "enterprise/installer/installation_files/impl/progress_reporter.h"
#include "vindal/common/impl/string_format.h"

namespace EnterpriseInstaller {
namespace Detail {
namespace {

constexpr char kSchemeCharacters[] =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.";

// The "content-range" of the last answer whose header lines it is given: each answer of a
// redirection or a proxy's tunnel starts afresh.
class LastContentRange {
 public:
  void Take(std::string_view line) {
    static constexpr std::string_view kStatusLine = "http/";
    static constexpr std::string_view kName = "content-range:";
    if (StartsWithIgnoringCase(line, kStatusLine)) {
      value_.clear();
    } else if (StartsWithIgnoringCase(line, kName)) {
      value_ = line.substr(kName.size());
    }
  }
  void Clear() noexcept { value_.clear(); }
  const std::string& Value() const noexcept { return value_; }

 private:
  std::string value_;
};

// libcurl's write and header functions for a `Receiver` given as their data, which takes
// body bytes with Take(data, size) and header lines with TakeHeader(line). An exception ends
// the transfer instead of crossing libcurl.
template <typename Receiver>
class CurlReceiver {
 public:
  static std::size_t Write(char* data, std::size_t size, std::size_t count, void* self) {
    try {
      return static_cast<Receiver*>(self)->Take(data, size * count);
    } catch (...) {
      return 0;
    }
  }
  static std::size_t Header(char* data, std::size_t size, std::size_t count, void* self) {
    const std::size_t length = size * count;
    try {
      static_cast<Receiver*>(self)->TakeHeader(std::string_view(data, length));
      return length;
    } catch (...) {
      return 0;
    }
  }
};

}  // namespace

// Takes the body of a ranged GET and delivers exactly the bytes of its range, whatever the
// server sent: a 206 from its start, a 200 (the whole file) from the range's offset on, or,
// with a restart, from its first byte after the restart emptied the receiver. Bodies of other
// answers are dropped. With its header function installed, a 206 whose "content-range" is not
// a range of the file that starts at the asked offset and ends within the asked range is
// refused before its first byte.
// No byte beyond the range that the answer serves is delivered: the write of the first one is
// refused, which ends the transfer. What follows depends on what came before it. A 200, or a
// 206 whose "content-range" names the whole asked range, has delivered that range: the
// transfer counts as complete and the download succeeds, the surplus cut off (the streamed
// read, ReadStream, refuses such a 206 instead). A 206 that named less fails as a refused
// range, and the retry policy may go on from the byte reached.
class RangeSink : public CurlReceiver<RangeSink> {
 public:
  using Deliver = std::function<bool(const char* data, std::size_t size)>;
  // Before the first byte of a 200 to a range that does not start at 0; false refuses it.
  using Restart = std::function<bool()>;

  RangeSink(CurlFile::CurlEasy& easy, Deliver deliver, Restart restart = nullptr)
      : easy_(easy), deliver_(std::move(deliver)), restart_(std::move(restart)) {}

  // Before every transfer; `size` is the file's when known.
  void Start(std::uint64_t offset, std::uint64_t length,
             std::optional<std::uint64_t> size) noexcept {
    offset_ = offset;
    length_ = length;
    size_ = size;
    limit_ = length;
    statusKnown_ = false;
    rangeRefused_ = false;
    skip_ = 0;
    received_ = 0;
    contentRange_.Clear();
  }
  bool Complete() const noexcept { return received_ == length_; }
  // The server's 206 named another range than the asked one.
  bool RangeRefused() const noexcept { return rangeRefused_; }

  // Write is CURLOPT_WRITEFUNCTION with the sink as CURLOPT_WRITEDATA; Header, installed as
  // CURLOPT_HEADERFUNCTION with the sink as CURLOPT_HEADERDATA, has 206 answers checked.

 private:
  friend class CurlReceiver<RangeSink>;

  void TakeHeader(std::string_view line) {
    checksRange_ = true;
    contentRange_.Take(line);
  }

  std::size_t Take(const char* data, std::size_t size) {
    if (!statusKnown_) {
      long status = 0;
      easy_.GetInfo(CURLINFO_RESPONSE_CODE, &status);
      dropAll_ = status < 200 || status > 299;
      statusKnown_ = true;
      if (status == 206) {
        // Bytes of another range or file would be taken for the asked ones.
        const std::optional<std::uint64_t> served =
            checksRange_ ? ServedRangeLength(contentRange_.Value(), offset_, length_, size_)
                         : length_;
        if (!served) {
          rangeRefused_ = true;
          return 0;
        }
        limit_ = *served;
      } else if (!dropAll_ && offset_ != 0 && restart_ != nullptr) {
        if (!restart_()) return 0;
        length_ += offset_;
        limit_ = length_;
        offset_ = 0;
      } else if (!dropAll_) {
        skip_ = offset_;
      }
    }
    if (dropAll_) return size;
    std::size_t at = 0;
    if (skip_ > 0) {
      at = static_cast<std::size_t>(std::min<std::uint64_t>(skip_, size));
      skip_ -= at;
    }
    const auto taken =
        static_cast<std::size_t>(std::min<std::uint64_t>(size - at, limit_ - received_));
    if (taken > 0 && !deliver_(data + at, taken)) return 0;
    received_ += taken;
    if (at + taken < size && limit_ < length_) rangeRefused_ = true;
    return at + taken < size ? 0 : size;
  }

  CurlFile::CurlEasy& easy_;
  Deliver deliver_;
  Restart restart_;
  std::uint64_t offset_ = 0;
  std::uint64_t length_ = 0;
  std::optional<std::uint64_t> size_;
  // What the answer may bring: the asked length, or less where its range says so.
  std::uint64_t limit_ = 0;
  bool statusKnown_ = false;
  bool dropAll_ = false;
  bool checksRange_ = false;
  bool rangeRefused_ = false;
  std::uint64_t skip_ = 0;
  std::uint64_t received_ = 0;
  LastContentRange contentRange_;
};

namespace {

using ParsedUrl = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

// libcurl's own reading of the URL, as the transfer reads it; null when it refuses it.
ParsedUrl ParseUrl(const std::string& url) {
  ParsedUrl parsed(curl_url(), &curl_url_cleanup);
  if (parsed != nullptr &&
      curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(),
                   CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    parsed.reset();
  }
  return parsed;
}

std::string UrlPart(const ParsedUrl& parsed, CURLUPart which) {
  char* text = nullptr;
  std::string value;
  if (curl_url_get(parsed.get(), which, &text, 0) == CURLUE_OK && text != nullptr) value = text;
  curl_free(text);
  return value;
}

}  // namespace

std::string UrlForDisplay(const std::string& url) {
  if (url.empty()) return url;
  // What is shown is where the request goes, whatever the user information holds.
  const ParsedUrl parsed = ParseUrl(url);
  if (parsed != nullptr) {
    const std::string port = UrlPart(parsed, CURLUPART_PORT);
    return UrlPart(parsed, CURLUPART_SCHEME) + "://" + UrlPart(parsed, CURLUPART_HOST) +
           (port.empty() ? "" : ":") + port + UrlPart(parsed, CURLUPART_PATH);
  }
  // Refused: nothing after the scheme can be told apart from user information.
  const std::size_t separator = url.find("://");
  const bool schemeLike = separator != std::string::npos && separator != 0 &&
                          std::isalpha(static_cast<unsigned char>(url[0])) != 0 &&
                          url.find_first_not_of(kSchemeCharacters) >= separator;
  return (schemeLike ? url.substr(0, separator) : std::string()) + "://\u2026";
}

std::string UrlScheme(const std::string& url) {
  const ParsedUrl parsed = ParseUrl(url);
  return parsed != nullptr ? UrlPart(parsed, CURLUPART_SCHEME) : std::string();
}

}  // namespace Detail

namespace {

using UrlErrorInfo = Common::ErrorInfo<Common::TextField<"Url">>;

std::size_t Discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

// Installed with a CA file; the context stays as libcurl made it.
CURLcode KeepSslContext(CURL*, void*, void*) { return CURLE_OK; }

// A clean decimal number of 0 or more that fits; anything else is refused.
bool ReadLength(const std::string& text, std::int64_t& out) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  std::int64_t value = 0;
  for (const char c : text) {
    if (value > (std::numeric_limits<std::int64_t>::max() - (c - '0')) / 10) return false;
    value = value * 10 + (c - '0');
  }
  out = value;
  return true;
}

std::string Trim(const std::string& text) {
  auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && isSpace(text[begin])) ++begin;
  while (end > begin && isSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::string RangeText(std::uint64_t first, std::uint64_t last) {
  return std::to_string(first) + "-" + std::to_string(last);
}

Common::Error LibcurlError(CURLcode code) {
  return Common::Error(kWebLibcurlError, curl_easy_strerror(code),
                       ERROR_LOCATION_AT("Perform", __LINE__));
}

Common::Error UnexpectedStatus(long status) {
  Vindal::StringFormat text(Common::GetLocalizedText(Common::MessageKey::WebUnexpectedHttpStatus));
  text.Arg(Common::StringFromUtf8(std::to_string(status).c_str()));
  return Common::Error(kWebUnexpectedStatus, text.GetText().c_str(),
                       ERROR_LOCATION_AT("Perform", __LINE__));
}

[[noreturn]] void ThrowCancelled(const char* function, std::uint32_t line) {
  throw Common::Error(kWebCancelled,
                      Common::GetLocalizedText(Common::MessageKey::WebOperationCancelled),
                      ERROR_LOCATION_AT(function, line));
}

[[noreturn]] void ThrowSeekFailed(ro_file& target, std::uint32_t line) {
  Common::Error error =
      MakeFileError(FileErrorCode::SeekFailed, ERROR_LOCATION_AT("Download", line));
  error.AddSubError(TakeLastError(target));
  throw error;
}

// The callbacks of one operation, removed again when it ends, so that no later transfer
// reaches a sink or reporter that is gone.
class TransferCallbacks {
 public:
  TransferCallbacks(CurlFile::CurlEasy& easy, Detail::RangeSink& sink, ProgressReporter& reporter)
      : easy_(easy) {
    easy_.SetOption(CURLOPT_WRITEFUNCTION, &Detail::RangeSink::Write);
    easy_.SetOption(CURLOPT_WRITEDATA, static_cast<void*>(&sink));
    easy_.SetOption(CURLOPT_XFERINFOFUNCTION, &ForwardProgress);
    easy_.SetOption(CURLOPT_XFERINFODATA, static_cast<void*>(&reporter));
    easy_.SetOption(CURLOPT_NOPROGRESS, 0L);
  }
  ~TransferCallbacks() {
    easy_.SetOption(CURLOPT_NOPROGRESS, 1L);
    easy_.SetOption(CURLOPT_XFERINFODATA, static_cast<void*>(nullptr));
    easy_.SetOption(CURLOPT_WRITEFUNCTION, &Discard);
    easy_.SetOption(CURLOPT_WRITEDATA, static_cast<void*>(nullptr));
  }
  TransferCallbacks(const TransferCallbacks&) = delete;
  TransferCallbacks& operator=(const TransferCallbacks&) = delete;

 private:
  CurlFile::CurlEasy& easy_;
};

// The sink's header function for one operation, so that it sees the range of each answer.
class RangeHeaders {
 public:
  RangeHeaders(CurlFile::CurlEasy& easy, Detail::RangeSink& sink) : easy_(easy) {
    easy_.SetOption(CURLOPT_HEADERFUNCTION, &Detail::RangeSink::Header);
    easy_.SetOption(CURLOPT_HEADERDATA, static_cast<void*>(&sink));
  }
  ~RangeHeaders() {
    easy_.SetOption(CURLOPT_HEADERFUNCTION, static_cast<curl_write_callback>(nullptr));
    easy_.SetOption(CURLOPT_HEADERDATA, static_cast<void*>(nullptr));
  }
  RangeHeaders(const RangeHeaders&) = delete;
  RangeHeaders& operator=(const RangeHeaders&) = delete;

 private:
  CurlFile::CurlEasy& easy_;
};

}  // namespace

namespace Detail {

// The open transfer of sequential reads: one ranged GET from a position to the end of the
// file, whose bytes go straight into the buffer of the Read in progress. Once that buffer is
// full the transfer pauses: libcurl keeps the piece that did not fit whole and hands it over
// again from its start when receiving goes on, so that no more than one write callback's
// bytes ever wait outside the caller's buffer. A 200 (the whole file) is taken from the
// range's offset on and cut off at its end; a 206 must answer for the asked range of the
// file itself and bring no byte beyond what its "content-range" names, or the transfer is
// refused. A transfer that ends short of the file after the read's bytes came keeps its
// failure for the read that needs the bytes after them.
class ReadStream : public CurlReceiver<ReadStream> {
 public:
  ReadStream(CurlFile::CurlEasy& easy, Common::Event& cancel) : easy_(easy), reporter_(cancel) {}
  ~ReadStream() { End(); }
  ReadStream(const ReadStream&) = delete;
  ReadStream& operator=(const ReadStream&) = delete;

  // Whether an open transfer's next byte is the one at `offset`.
  bool OpenAt(std::uint64_t offset) const noexcept {
    return easy_.TransferOpen() && offset_ + received_ == offset;
  }

  // Installs the callbacks and starts the transfer of `length` (> 0) bytes from `offset` of a
  // file of `size` bytes.
  CURLcode Start(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
    End();
    offset_ = offset;
    length_ = length;
    fileSize_ = size;
    limit_ = length;
    received_ = 0;
    statusKnown_ = false;
    dropAll_ = false;
    partial_ = false;
    refused_ = false;
    drop_ = 0;
    paused_ = false;
    contentRange_.Clear();
    easy_.SetOption(CURLOPT_RANGE, RangeText(offset, offset + length - 1).c_str());
    easy_.SetOption(CURLOPT_BUFFERSIZE, kPieceSize);
    easy_.SetOption(CURLOPT_HEADERFUNCTION, &ReadStream::Header);
    easy_.SetOption(CURLOPT_HEADERDATA, static_cast<void*>(this));
    easy_.SetOption(CURLOPT_WRITEFUNCTION, &ReadStream::Write);
    easy_.SetOption(CURLOPT_WRITEDATA, static_cast<void*>(this));
    easy_.SetOption(CURLOPT_XFERINFOFUNCTION, &ForwardProgress);
    easy_.SetOption(CURLOPT_XFERINFODATA, static_cast<void*>(&reporter_));
    easy_.SetOption(CURLOPT_NOPROGRESS, 0L);
    installed_ = true;
    return easy_.StartTransfer();
  }

  // Stops an open transfer and removes the callbacks, so that nothing reaches the stream
  // from a later transfer of the handle.
  void End() noexcept {
    easy_.EndTransfer();
    failure_.reset();
    if (!installed_) return;
    installed_ = false;
    easy_.SetOption(CURLOPT_NOPROGRESS, 1L);
    easy_.SetOption(CURLOPT_XFERINFODATA, static_cast<void*>(nullptr));
    easy_.SetOption(CURLOPT_WRITEFUNCTION, &Discard);
    easy_.SetOption(CURLOPT_WRITEDATA, static_cast<void*>(nullptr));
    easy_.SetOption(CURLOPT_HEADERFUNCTION, static_cast<curl_write_callback>(nullptr));
    easy_.SetOption(CURLOPT_HEADERDATA, static_cast<void*>(nullptr));
  }

  // The bytes of the next Read go to `buffer`, `size` of them.
  void Into(void* buffer, std::uint64_t size) noexcept {
    buffer_ = static_cast<char*>(buffer);
    size_ = size;
    filled_ = 0;
  }
  std::uint64_t Filled() const noexcept { return filled_; }
  bool Full() const noexcept { return filled_ == size_; }

  // Runs the open transfer until the buffer is full (`ended` false) or the transfer ends
  // (`ended` true, its result).
  CURLcode Fill(bool& ended) {
    ended = false;
    if (paused_) {
      paused_ = false;
      // libcurl may hand the kept piece over inside this call already.
      const CURLcode resumed = easy_.Pause(CURLPAUSE_CONT);
      if (resumed != CURLE_OK) {
        ended = true;
        easy_.EndTransfer();
        return resumed;
      }
    }
    while (filled_ < size_) {
      const CURLcode result = easy_.Step(ended);
      if (ended) return result;
      if (filled_ < size_) easy_.Wait(kWaitMs);
    }
    return CURLE_OK;
  }

  // Of an ended transfer: the range came whole, or the answer was no file at all (an HTTP
  // error, whose status tells).
  bool Complete() const noexcept { return received_ == length_; }
  // Of an ended transfer: a 206 for other bytes than asked.
  bool Refused() const noexcept { return refused_; }

  struct Failure {
    Common::Error error;
    std::string effectiveUrl;
  };
  // The failure of a transfer that ended short of its range once the read's buffer was full.
  void Keep(Failure failure) { failure_ = std::move(failure); }
  // The kept failure, once, for a read that goes on at the byte where its transfer ended.
  std::optional<Failure> TakeFailureAt(std::uint64_t offset) noexcept {
    if (!failure_ || offset_ + received_ != offset) return std::nullopt;
    std::optional<Failure> failure = std::move(failure_);
    failure_.reset();
    return failure;
  }

 private:
  // CURLOPT_BUFFERSIZE: the largest piece libcurl hands over at once.
  static constexpr long kPieceSize = 65536;
  // A transfer that cannot move is looked at again after this long, for its time-outs and
  // its cancel.
  static constexpr int kWaitMs = 1000;

  friend class CurlReceiver<ReadStream>;

  void TakeHeader(std::string_view line) { contentRange_.Take(line); }

  std::size_t Take(const char* data, std::size_t size) {
    if (!statusKnown_) {
      long status = 0;
      easy_.GetInfo(CURLINFO_RESPONSE_CODE, &status);
      dropAll_ = status < 200 || status > 299;
      partial_ = status == 206;
      drop_ = partial_ ? 0 : offset_;
      statusKnown_ = true;
      if (partial_) {
        const std::optional<std::uint64_t> served =
            ServedRangeLength(contentRange_.Value(), offset_, length_, fileSize_);
        if (!served) {
          refused_ = true;
          return 0;
        }
        limit_ = *served;
      }
    }
    if (dropAll_) return size;
    std::size_t at = static_cast<std::size_t>(std::min<std::uint64_t>(drop_, size));
    drop_ -= at;
    if (at == size) return size;
    const std::uint64_t taken =
        std::min({static_cast<std::uint64_t>(size - at), limit_ - received_, size_ - filled_});
    std::memcpy(buffer_ + filled_, data + at, static_cast<std::size_t>(taken));
    filled_ += taken;
    received_ += taken;
    at += static_cast<std::size_t>(taken);
    if (at == size) return size;
    if (received_ == limit_) {
      // Beyond the range: a 206 that brings more than its range is refused; a whole file is
      // cut off here, which the transfer's end counts as complete.
      refused_ = partial_;
      return 0;
    }
    // The buffer is full; the piece comes again from its start, its first `at` bytes done.
    drop_ = at;
    paused_ = true;
    return CURL_WRITEFUNC_PAUSE;
  }

  CurlFile::CurlEasy& easy_;
  CancellableProgressReporter reporter_;
  bool installed_ = false;
  std::uint64_t offset_ = 0;
  std::uint64_t length_ = 0;
  std::uint64_t fileSize_ = 0;
  // What the answer may bring: the asked length, or less where a 206's range says so.
  std::uint64_t limit_ = 0;
  std::uint64_t received_ = 0;
  bool statusKnown_ = false;
  bool dropAll_ = false;
  bool partial_ = false;
  bool refused_ = false;
  std::uint64_t drop_ = 0;
  bool paused_ = false;
  LastContentRange contentRange_;
  std::optional<Failure> failure_;
  char* buffer_ = nullptr;
  std::uint64_t size_ = 0;
  std::uint64_t filled_ = 0;
};

}  // namespace Detail

WebFile::WebFile(const std::string& url, const std::string& caFile,
                 std::shared_ptr<Network::HttpProxySettings> proxy,
                 std::shared_ptr<QueryRetry> retry, std::shared_ptr<Common::Event> cancel)
    : WebFile(CurlFile::MakeCurlEasy(), url, caFile, std::move(proxy), std::move(retry),
              std::move(cancel)) {}

WebFile::WebFile(std::unique_ptr<CurlFile::CurlEasy> handle, const std::string& url,
                 const std::string& caFile, std::shared_ptr<Network::HttpProxySettings> proxy,
                 std::shared_ptr<QueryRetry> retry, std::shared_ptr<Common::Event> cancel)
    : easy_(std::move(handle)),
      proxy_(std::move(proxy)),
      retry_(std::move(retry)),
      caFile_(caFile),
      cancel_(cancel != nullptr ? std::move(cancel)
                                : std::make_shared<Common::Event>(true, false)) {
  CurlFile::CurlEasy& easy = *easy_;
  easy.SetOption(CURLOPT_URL, url.c_str());
  // A stored or redirected file:// URL would copy a local file; nothing but the web is read.
  easy.SetOption(CURLOPT_PROTOCOLS_STR, "http,https");
  // Neither the request nor its credentials may go out in clear text after a redirection.
  easy.SetOption(CURLOPT_REDIR_PROTOCOLS_STR,
                 Detail::UrlScheme(url) == "https" ? "https" : "http,https");
  easy.SetOption(CURLOPT_SSL_VERIFYPEER, 1L);
  easy.SetOption(CURLOPT_SSL_VERIFYHOST, 2L);
  if (!caFile_.empty()) {
    easy.SetOption(CURLOPT_CAINFO, caFile_.c_str());
    easy.SetOption(CURLOPT_CERTINFO, 1L);
    easy.SetOption(CURLOPT_SSL_CTX_FUNCTION, &KeepSslContext);
    easy.SetOption(CURLOPT_SSL_CTX_DATA, static_cast<void*>(this));
  }
  easy.SetOption(CURLOPT_FOLLOWLOCATION, 1L);
  easy.SetOption(CURLOPT_MAXREDIRS, 10L);
  // The host process has many threads: no signal may serve libcurl's time-outs.
  easy.SetOption(CURLOPT_NOSIGNAL, 1L);
  easy.SetOption(CURLOPT_CONNECTTIMEOUT, 30L);
  easy.SetOption(CURLOPT_ACCEPT_ENCODING, "identity");
  easy.SetOption(CURLOPT_LOW_SPEED_LIMIT, 1L);
  easy.SetOption(CURLOPT_LOW_SPEED_TIME, 20L);
  easy.SetOption(CURLOPT_NOPROGRESS, 1L);
  easy.SetOption(CURLOPT_WRITEFUNCTION, &Discard);
  easy.SetOption(CURLOPT_HEADERFUNCTION, &WebFile::ParseHeaderLine);
  easy.SetOption(CURLOPT_HEADERDATA, static_cast<void*>(this));
  easy.SetOption(CURLOPT_NOBODY, 1L);

  // The probe has no body to take, only a cancel to heed.
  CancellableProgressReporter probeReporter(*cancel_);
  easy.SetOption(CURLOPT_XFERINFOFUNCTION, &ForwardProgress);
  easy.SetOption(CURLOPT_XFERINFODATA, static_cast<void*>(&probeReporter));
  easy.SetOption(CURLOPT_NOPROGRESS, 0L);
  const bool probed = TransferWithRetry("WebFile", __LINE__, [this](std::string& effectiveUrl) {
    return Perform(effectiveUrl, nullptr);
  });
  easy.SetOption(CURLOPT_NOPROGRESS, 1L);
  easy.SetOption(CURLOPT_XFERINFODATA, static_cast<void*>(nullptr));
  if (!probed) return;
  ResolveSize();
  if (HasFailed()) return;
  easy.SetOption(CURLOPT_NOBODY, 0L);
  easy.SetOption(CURLOPT_HEADERFUNCTION, static_cast<curl_write_callback>(nullptr));
  easy.SetOption(CURLOPT_HEADERDATA, static_cast<void*>(nullptr));
}

WebFile::~WebFile() = default;

void WebFile::Cancel() noexcept { cancel_->Set(); }

std::size_t WebFile::ParseHeaderLine(char* data, std::size_t size, std::size_t count, void* self) {
  const std::size_t length = size * count;
  try {
    return static_cast<WebFile*>(self)->TakeHeader(std::string(data, length)) ? length : 0;
  } catch (...) {
    return 0;
  }
}

bool WebFile::TakeHeader(const std::string& line) {
  std::string lower = line;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // Each answer of a redirection or a proxy's tunnel starts afresh: what an earlier one
  // declared says nothing about the file.
  if (lower.rfind("http/", 0) == 0) {
    identity_ = true;
    contentLength_ = 0;
    rangeTotal_ = 0;
    return true;
  }
  const std::size_t colon = lower.find(':');
  if (colon == std::string::npos) return true;
  const std::string name = lower.substr(0, colon);
  const std::string value = Trim(lower.substr(colon + 1));
  if (name == "content-encoding") {
    identity_ = value == "identity";
  } else if (name == "content-length") {
    return ReadLength(value, contentLength_);
  } else if (name == "content-range") {
    const std::size_t slash = value.rfind('/');
    return ReadLength(slash == std::string::npos ? value : value.substr(slash + 1), rangeTotal_);
  }
  return true;
}

void WebFile::ResolveSize() {
  if (identity_) {
    size_ = contentLength_;
    return;
  }
  // The length of an encoded answer is not the file's: the total of a one-byte range is.
  easy_->SetOption(CURLOPT_NOBODY, 0L);
  easy_->SetOption(CURLOPT_RANGE, "0-0");
  CancellableProgressReporter reporter(*cancel_);
  Detail::RangeSink sink(*easy_, [](const char*, std::size_t) { return true; });
  const TransferCallbacks callbacks(*easy_, sink, reporter);
  long status = 0;
  const bool resolved = TransferWithRetry("ResolveSize", __LINE__, [&](std::string& effectiveUrl) {
    sink.Start(0, 1, std::nullopt);
    Common::Error error = Perform(effectiveUrl, &sink);
    easy_->GetInfo(CURLINFO_RESPONSE_CODE, &status);
    return error;
  });
  if (!resolved) return;
  // A server that ignored the range sent the whole file and told its length.
  size_ = status == 206 ? rangeTotal_ : contentLength_;
}

void WebFile::ApplyProxy() {
  CurlFile::CurlEasy& easy = *easy_;
  if (proxy_ == nullptr || proxy_->host.empty()) {
    // An empty text keeps libcurl from taking a proxy from the environment itself.
    easy.SetOption(CURLOPT_PROXY, "");
    return;
  }
  const std::string proxy = (proxy_->scheme.empty() ? "" : proxy_->scheme + "://") + proxy_->host;
  easy.SetOption(CURLOPT_PROXY, proxy.c_str());
  easy.SetOption(CURLOPT_PROXYPORT, static_cast<long>(proxy_->port));
  easy.SetOption(CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_ANY));
  // Every host goes through the proxy, whatever no_proxy says.
  easy.SetOption(CURLOPT_NOPROXY, "");
  if (!caFile_.empty()) easy.SetOption(CURLOPT_PROXY_CAINFO, caFile_.c_str());
  // Login and password travel apart: a text joining them could not hold every login.
  if (!proxy_->login.empty() && !proxy_->password.empty()) {
    easy.SetOption(CURLOPT_PROXYUSERNAME, proxy_->login.c_str());
    easy.SetOption(CURLOPT_PROXYPASSWORD, proxy_->password.c_str());
  }
}

Common::Error WebFile::Perform(std::string& effectiveUrl, const Detail::RangeSink* sink) {
  CURLcode result = easy_->Perform();
  const bool complete = sink != nullptr && sink->Complete();
  // A write refused for an answer of another range is that answer's failure.
  if (result == CURLE_WRITE_ERROR && !complete && sink != nullptr && sink->RangeRefused()) {
    result = CURLE_RANGE_ERROR;
  }
  return Outcome(result, complete, sink != nullptr, effectiveUrl);
}

Common::Error WebFile::Outcome(CURLcode result, bool complete, bool ranged,
                               std::string& effectiveUrl) {
  const char* url = nullptr;
  effectiveUrl =
      easy_->GetInfo(CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url != nullptr ? url : "";
  if (result == CURLE_ABORTED_BY_CALLBACK) ThrowCancelled("Perform", __LINE__);
  if (result == CURLE_WRITE_ERROR && ranged && complete) result = CURLE_OK;

  Common::Error cause;
  if (result != CURLE_OK) {
    cause = LibcurlError(result);
  } else {
    long status = 0;
    if (easy_->GetInfo(CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) status = 0;
    if (status > 399) {
      cause = UnexpectedStatus(status);
    } else if (ranged && !complete) {
      // Fewer bytes than asked for are no end of the file: the transfer failed.
      cause = LibcurlError(CURLE_PARTIAL_FILE);
    }
  }
  if (cause.IsSuccess()) return cause;
  Common::Error error = UrlErrorInfo::Make(
      kWebTransferFailed, Common::GetLocalizedText(Common::MessageKey::WebTransferFailed),
      Detail::UrlForDisplay(effectiveUrl).c_str(), ERROR_LOCATION_AT("Perform", __LINE__));
  error.AddSubError(cause);
  return error;
}

Common::Error WebFile::FillFromStream(std::string& effectiveUrl) {
  bool ended = false;
  CURLcode result = stream_->Fill(ended);
  if (!ended) return {};
  // A read whose bytes all came stays good whatever ends the transfer after them, unless
  // the answer was refused or the read cancelled; a transfer that ended before the end of the
  // file fails the read that goes on after it, which offers it to the retry policy.
  if (stream_->Full() && !stream_->Refused() && result != CURLE_ABORTED_BY_CALLBACK) {
    if (!stream_->Complete()) {
      Common::Error error = Outcome(result, false, true, effectiveUrl);
      stream_->Keep({std::move(error), effectiveUrl});
    }
    return {};
  }
  if (stream_->Refused()) result = CURLE_RANGE_ERROR;
  return Outcome(result, stream_->Complete(), true, effectiveUrl);
}

template <typename Transfer>
WebFile::Attempt WebFile::TryTransfer(const char* operation, std::uint32_t line,
                                      Transfer&& transfer) {
  if (cancel_->Wait(0)) ThrowCancelled(operation, line);
  ApplyProxy();
  std::string effectiveUrl;
  Common::Error error = transfer(effectiveUrl);
  return Judge(operation, line, std::move(error), effectiveUrl);
}

WebFile::Attempt WebFile::Judge(const char* operation, std::uint32_t line, Common::Error error,
                                const std::string& effectiveUrl) {
  if (error.IsSuccess()) return Attempt::kSucceeded;
  if (retry_ != nullptr && retry_->ShouldRetry(effectiveUrl)) return Attempt::kRetry;
  Common::Error failed =
      MakeFileError(FileErrorCode::ReadFailed, ERROR_LOCATION_AT(operation, line));
  failed.AddSubError(error);
  SetLastError(std::move(failed));
  return Attempt::kFailed;
}

template <typename Transfer>
bool WebFile::TransferWithRetry(const char* operation, std::uint32_t line, Transfer&& transfer) {
  for (;;) {
    switch (TryTransfer(operation, line, transfer)) {
      case Attempt::kSucceeded:
        return true;
      case Attempt::kFailed:
        return false;
      case Attempt::kRetry:
        break;
    }
  }
}

bool WebFile::Read(void* buffer, std::uint64_t size, std::uint64_t& count) {
  count = 0;
  if (HasFailed()) return false;
  if (size == 0 || position_ < 0 || position_ >= size_) return true;
  const auto first = static_cast<std::uint64_t>(position_);
  const std::uint64_t wanted =
      std::min<std::uint64_t>(size, static_cast<std::uint64_t>(size_) - first);
  if (stream_ == nullptr) stream_ = std::make_unique<Detail::ReadStream>(*easy_, *cancel_);
  Detail::ReadStream& stream = *stream_;
  stream.Into(buffer, wanted);
  // The open transfer goes on where the last read ended; any other position, and a failed
  // transfer that the policy retries, start one at the byte reached.
  for (;;) {
    const std::uint64_t at = first + stream.Filled();
    Attempt attempt;
    if (std::optional<Detail::ReadStream::Failure> failure = stream.TakeFailureAt(at)) {
      attempt = Judge("Read", __LINE__, std::move(failure->error), failure->effectiveUrl);
    } else if (stream.OpenAt(at)) {
      if (cancel_->Wait(0)) {
        stream.End();
        ThrowCancelled("Read", __LINE__);
      }
      std::string effectiveUrl;
      Common::Error error = FillFromStream(effectiveUrl);
      attempt = Judge("Read", __LINE__, std::move(error), effectiveUrl);
    } else {
      // No option changes under a transfer still running.
      stream.End();
      attempt = TryTransfer("Read", __LINE__, [&](std::string& effectiveUrl) {
        const auto fileSize = static_cast<std::uint64_t>(size_);
        const CURLcode started = stream.Start(at, fileSize - at, fileSize);
        return started == CURLE_OK ? FillFromStream(effectiveUrl)
                                   : Outcome(started, false, true, effectiveUrl);
      });
    }
    if (attempt == Attempt::kFailed) return false;
    // A retried transfer may have brought every byte of the read before it failed.
    if (attempt == Attempt::kSucceeded || stream.Full()) break;
  }
  count = wanted;
  position_ += static_cast<std::int64_t>(wanted);
  return true;
}

std::uint64_t WebFile::Seek(std::uint64_t position) {
  position_ = static_cast<std::int64_t>(position);
  return position;
}

std::uint64_t WebFile::SeekCurrent(std::int64_t delta) {
  position_ += delta;
  return static_cast<std::uint64_t>(position_);
}

std::uint64_t WebFile::SeekEnd(std::int64_t delta) {
  position_ = size_ + delta;
  return static_cast<std::uint64_t>(position_);
}

void WebFile::Download(ProgressCallback& callback, const Common::String& name, ro_file& target,
                       std::int64_t total, std::uint64_t& done, Common::Event& cancel) {
  InternalProgressReporter reporter(callback, name, total, done, cancel, cancel_.get());
  const auto size = static_cast<std::uint64_t>(size_);
  std::uint64_t length = target.Size();
  if (length != 0) {
    if (length == size) {
      done += size;
      callback.OnProgress(ProgressPercent(done, total), name);
      return;
    }
    if (length < size) {
      done += length;
      callback.OnProgress(ProgressPercent(done, total), name);
    } else {
      target.Truncate(0);
      if (!target.GetLastError().IsSuccess()) ThrowSeekFailed(target, __LINE__);
    }
  }

  // A 200 to a resumed range is the whole file, which may have changed since the target's
  // bytes came: the target starts over, and so does its share of the done counter.
  std::uint64_t counted = 0;
  Detail::RangeSink sink(
      *easy_, [&target](const char* data, std::size_t count) { return target.Write(data, count); },
      [&target, &done, &counted] {
        target.Truncate(0);
        target.SeekEnd(0);
        if (!target.GetLastError().IsSuccess()) return false;
        done -= std::min(done, counted);
        return true;
      });
  const TransferCallbacks callbacks(*easy_, sink, reporter);
  const RangeHeaders headers(*easy_, sink);
  for (;;) {
    length = target.Size();
    if (length >= size) {
      throw Common::Error(kWebRangeBeyondEnd,
                          Common::GetLocalizedText(Common::MessageKey::WebRangeBeyondEnd),
                          ERROR_LOCATION_AT("Download", __LINE__));
    }
    target.SeekEnd(0);
    if (!target.GetLastError().IsSuccess()) ThrowSeekFailed(target, __LINE__);
    position_ = static_cast<std::int64_t>(length);
    counted = length;
    easy_->SetOption(CURLOPT_RANGE, RangeText(length, size - 1).c_str());
    // A retry goes on after what the failed transfer wrote.
    const Attempt attempt = TryTransfer("Download", __LINE__, [&](std::string& effectiveUrl) {
      sink.Start(length, size - length, size);
      reporter.StartTransfer();
      return Perform(effectiveUrl, &sink);
    });
    if (attempt != Attempt::kRetry) return;
  }
}

}  // namespace EnterpriseInstaller
