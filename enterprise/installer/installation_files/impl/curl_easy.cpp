// The libcurl easy handle and its wrapper.
#include "enterprise/installer/installation_files/impl/curl_easy.h"

namespace CurlFile {
namespace {

// libcurl's global state is made once; it lives until the process ends, as the handles
// of other threads may still use it at exit.
void InitializeLibcurl() {
  static const CURLcode initialized = curl_global_init(CURL_GLOBAL_DEFAULT);
  static_cast<void>(initialized);
}

class CurlEasyImpl final : public CurlEasy {
 public:
  CurlEasyImpl() : handle_(std::make_shared<CurlHandle>()) {}

  CURLcode SetOption(CURLoption option, const char* text) override { return Set(option, text); }
  CURLcode SetOption(CURLoption option, void* data) override { return Set(option, data); }
  CURLcode SetOption(CURLoption option, long value) override { return Set(option, value); }
  CURLcode SetOption(CURLoption option, curl_write_callback function) override {
    return Set(option, function);
  }
  CURLcode SetOption(CURLoption option, curl_xferinfo_callback function) override {
    return Set(option, function);
  }
  CURLcode SetOption(CURLoption option, curl_ssl_ctx_callback function) override {
    return Set(option, function);
  }
  CURLcode GetInfo(CURLINFO info, long* value) override { return Get(info, value); }
  CURLcode GetInfo(CURLINFO info, const char** value) override { return Get(info, value); }
  CURLcode Perform() override {
    return handle_->Get() != nullptr ? curl_easy_perform(handle_->Get()) : CURLE_FAILED_INIT;
  }

 private:
  template <typename Value>
  CURLcode Set(CURLoption option, Value value) {
    return handle_->Get() != nullptr ? curl_easy_setopt(handle_->Get(), option, value)
                                     : CURLE_FAILED_INIT;
  }
  template <typename Out>
  CURLcode Get(CURLINFO info, Out* value) {
    return handle_->Get() != nullptr ? curl_easy_getinfo(handle_->Get(), info, value)
                                     : CURLE_FAILED_INIT;
  }

  std::shared_ptr<CurlHandle> handle_;
};

}  // namespace

CurlHandle::CurlHandle() : handle_((InitializeLibcurl(), curl_easy_init())) {}

CurlHandle::~CurlHandle() {
  if (handle_ != nullptr) curl_easy_cleanup(handle_);
}

std::unique_ptr<CurlEasy> MakeCurlEasy() { return std::make_unique<CurlEasyImpl>(); }

}  // namespace CurlFile
