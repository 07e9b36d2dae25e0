// One file on an HTTP(S) server as a read-only random-access file, and its download.
#pragma once

// The constructor learns the size with a header-only request (or, when the server names an
// encoding other than "identity", with the range "0-0"); Read takes its bytes from a
// ranged GET kept open across reads; Download writes the whole file into a local one,
// resuming after what it holds. Every failed transfer is offered to the retry policy; when
// it refuses, the failure stays as the file's last error (0x40001 with the transfer's error
// as cause). Only http and https are spoken, also after redirections, and an https URL is
// redirected to https only.
//
//   EnterpriseInstaller::WebFile file(url, caFile, proxy, retry);
//   if (!file.GetLastError().IsSuccess()) ...;  // the probe failed for good
//   file.Read(buffer, 65536, count);

#include <cstdint>
#include <memory>
#include <string>

#include "core/common/error.h"
#include "core/common/string.h"
#include "core/common/unix/event.h"
#include "core/include/file/file.h"
#include "enterprise/installer/installation_files/impl/curl_easy.h"
#include "enterprise/installer/installation_files/impl/http_proxy_settings.h"
#include "enterprise/installer/installation_files/impl/progress_callback.h"
#include "enterprise/installer/installation_files/impl/query_retry.h"

namespace EnterpriseInstaller {

// Codes of the web download (facility 0x0176).
inline constexpr std::uint32_t kWebRangeBeyondEnd = 0x1760001;
inline constexpr std::uint32_t kWebLibcurlError = 0x1760005;
inline constexpr std::uint32_t kWebCancelled = 0x1760006;
// Fields "Url" (without user information and query) and "$module"; the cause is
// kWebLibcurlError or kWebUnexpectedStatus.
inline constexpr std::uint32_t kWebTransferFailed = 0x176001C;
inline constexpr std::uint32_t kWebUnexpectedStatus = 0x176001D;

namespace Detail {
class RangeSink;
class ReadStream;
}  // namespace Detail

class WebFile final : public ri_file {
 public:
  // `caFile` (UTF-8) replaces libcurl's default certificate authorities when not empty.
  // `cancel` is a manual-reset event that cancels the file's transfers once set, shared by
  // files that are cancelled together (one is made when it is null); set before or during
  // the size probe, it makes the constructor throw kWebCancelled. Never throws for a failed
  // transfer: see the last error.
  WebFile(const std::string& url, const std::string& caFile,
          std::shared_ptr<Network::HttpProxySettings> proxy, std::shared_ptr<QueryRetry> retry,
          std::shared_ptr<Common::Event> cancel = nullptr);
  // The same over a given easy handle, so that a test can see what is asked of libcurl.
  WebFile(std::unique_ptr<CurlFile::CurlEasy> handle, const std::string& url,
          const std::string& caFile, std::shared_ptr<Network::HttpProxySettings> proxy,
          std::shared_ptr<QueryRetry> retry, std::shared_ptr<Common::Event> cancel = nullptr);
  ~WebFile() override;

  // From any thread: the transfer in progress and every later one end with kWebCancelled,
  // and no retry follows.
  void Cancel() noexcept;

  using i_file::Read;
  // At most `size` bytes from the position, never beyond the end; 0 bytes and no request
  // at the end or for a size of 0. The bytes come from one GET of the range from the
  // position to the end of the file, paused between reads and taken up by the next read in
  // order; a read elsewhere ends it and starts another. A transfer that ends before the end
  // of the file, or a 206 for other bytes than asked, for a file of another size or with a
  // body beyond its "content-range", is a failed transfer, offered to the retry policy by the
  // read that needs the bytes it lacks; a retry goes on at the byte reached.
  bool Read(void* buffer, std::uint64_t size, std::uint64_t& count) override;

  // No bounds are checked.
  std::uint64_t Seek(std::uint64_t position) override;
  std::uint64_t SeekCurrent(std::int64_t delta) override;
  std::uint64_t SeekEnd(std::int64_t delta) override;
  std::uint64_t Size() override { return static_cast<std::uint64_t>(size_); }
  void Rewind() override { position_ = 0; }

  // Writes the remote file into `target` after the bytes it holds already: a target as
  // long as the file is reported complete without a request, a longer one is emptied
  // first. Progress goes to `callback` as a share of `total` through `done`; a signalled
  // `cancel` throws kWebCancelled (and is cleared), and so does the file's own cancel.
  // Transfer failures stay as the last error; throws kWebRangeBeyondEnd for a remote file of
  // size 0 and 0x40005 when the target cannot be truncated or positioned.
  void Download(ProgressCallback& callback, const Common::String& name, ro_file& target,
                std::int64_t total, std::uint64_t& done, Common::Event& cancel);

 private:
  enum class Attempt { kSucceeded, kRetry, kFailed };

  static std::size_t ParseHeaderLine(char* data, std::size_t size, std::size_t count, void* self);
  bool TakeHeader(const std::string& line);

  void ResolveSize();
  void ApplyProxy();
  // One transfer: its error, empty on success, and the effective URL it ended at. Throws
  // kWebCancelled when a progress function aborted it.
  Common::Error Perform(std::string& effectiveUrl, const Detail::RangeSink* sink);
  // The error of a transfer that ended with `result` (see Perform); `ranged` transfers must
  // be `complete`.
  Common::Error Outcome(CURLcode result, bool complete, bool ranged, std::string& effectiveUrl);
  // Runs the read stream until the read's buffer is full (success) or its transfer ended.
  Common::Error FillFromStream(std::string& effectiveUrl);
  // ApplyProxy and `transfer`, unless the file is cancelled (kWebCancelled is thrown); a
  // failure is offered to the retry policy, and its refusal stored as 0x40001 for
  // `operation`.
  template <typename Transfer>
  Attempt TryTransfer(const char* operation, std::uint32_t line, Transfer&& transfer);
  // Success, or a failure offered to the retry policy and stored when it refuses.
  Attempt Judge(const char* operation, std::uint32_t line, Common::Error error,
                const std::string& effectiveUrl);
  template <typename Transfer>
  bool TransferWithRetry(const char* operation, std::uint32_t line, Transfer&& transfer);

  std::unique_ptr<CurlFile::CurlEasy> easy_;
  std::shared_ptr<Network::HttpProxySettings> proxy_;
  std::shared_ptr<QueryRetry> retry_;
  std::string caFile_;
  std::int64_t position_ = 0;
  std::int64_t size_ = 0;
  std::shared_ptr<Common::Event> cancel_;
  std::unique_ptr<Detail::ReadStream> stream_;
  bool identity_ = true;
  std::int64_t contentLength_ = 0;
  std::int64_t rangeTotal_ = 0;
};

namespace Detail {

// The URL as traces and error fields show it: scheme, host, port and path as libcurl reads
// them; a URL that libcurl refuses is only its scheme and "://…".
std::string UrlForDisplay(const std::string& url);
// The scheme in lower case as libcurl reads the URL ("http" when it names none); empty when
// libcurl refuses the URL.
std::string UrlScheme(const std::string& url);

}  // namespace Detail
}  // namespace EnterpriseInstaller
