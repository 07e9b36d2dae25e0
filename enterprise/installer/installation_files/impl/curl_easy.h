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
  virtual CURLcode Perform() = 0;
};

// A new easy handle.
std::unique_ptr<CurlEasy> MakeCurlEasy();

}  // namespace CurlFile
