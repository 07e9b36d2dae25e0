// One libcurl easy handle behind a small interface of options, information and transfers.
#pragma once

#include <curl/curl.h>

#include <memory>

#include "core/common/non_copyable.h"

namespace CurlFile {

// Owns a CURL* from curl_easy_init; Get() is null when libcurl could not make one.
class CurlHandle : Common::NonCopyable {
 public:
  CurlHandle();
  ~CurlHandle();
  CURL* Get() const noexcept { return handle_; }

 private:
  CURL* handle_;
};

// Each operation answers libcurl's result code; a handle that could not be made answers
// CURLE_FAILED_INIT.
class CurlEasy : Common::NonCopyable {
 public:
  virtual ~CurlEasy() = default;
  virtual CURLcode SetOption(CURLoption option, const char* text) = 0;
  virtual CURLcode SetOption(CURLoption option, void* data) = 0;
  virtual CURLcode SetOption(CURLoption option, long value) = 0;
  // The three kinds of function that the web file installs; null removes one.
  virtual CURLcode SetOption(CURLoption option, curl_write_callback function) = 0;
  virtual CURLcode SetOption(CURLoption option, curl_xferinfo_callback function) = 0;
  virtual CURLcode SetOption(CURLoption option, curl_ssl_ctx_callback function) = 0;
  virtual CURLcode GetInfo(CURLINFO info, long* value) = 0;
  virtual CURLcode GetInfo(CURLINFO info, const char** value) = 0;
  // Ends a transfer that StartTransfer left open before it runs its own.
  virtual CURLcode Perform() = 0;

  // The transfer on libcurl's multi interface, run step by step on the calling thread, so
  // that its receiving can pause between the steps while the handle keeps its connection:
  // StartTransfer begins it; Step moves it as far as it goes without waiting and says
  // through `ended` whether it ended, answering its result then (the transfer is no longer
  // open); Wait blocks until it can move on or `timeoutMs` passed; Pause is curl_easy_pause;
  // EndTransfer stops it wherever it is.
  virtual CURLcode StartTransfer() = 0;
  virtual CURLcode Step(bool& ended) = 0;
  virtual CURLcode Wait(int timeoutMs) = 0;
  virtual CURLcode Pause(int bitmask) = 0;
  virtual void EndTransfer() noexcept = 0;
  virtual bool TransferOpen() const noexcept = 0;
};

// A new easy handle.
std::unique_ptr<CurlEasy> MakeCurlEasy();

}  // namespace CurlFile
