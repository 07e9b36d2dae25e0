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

struct MultiCleanup {
  void operator()(CURLM* multi) const noexcept { curl_multi_cleanup(multi); }
};

class CurlEasyImpl final : public CurlEasy {
 public:
  CurlEasyImpl() : handle_(std::make_shared<CurlHandle>()) {}
  ~CurlEasyImpl() override { EndTransfer(); }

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
    EndTransfer();
    return handle_->Get() != nullptr ? curl_easy_perform(handle_->Get()) : CURLE_FAILED_INIT;
  }

  CURLcode StartTransfer() override {
    EndTransfer();
    if (handle_->Get() == nullptr) return CURLE_FAILED_INIT;
    if (multi_ == nullptr) multi_.reset(curl_multi_init());
    if (multi_ == nullptr) return CURLE_OUT_OF_MEMORY;
    if (curl_multi_add_handle(multi_.get(), handle_->Get()) != CURLM_OK) return CURLE_FAILED_INIT;
    open_ = true;
    return CURLE_OK;
  }

  CURLcode Step(bool& ended) override {
    ended = true;
    if (!open_) return CURLE_FAILED_INIT;
    int running = 0;
    CURLcode result = CURLE_OK;
    if (curl_multi_perform(multi_.get(), &running) != CURLM_OK) {
      result = CURLE_OUT_OF_MEMORY;
    } else {
      ended = false;
      int queued = 0;
      while (const CURLMsg* message = curl_multi_info_read(multi_.get(), &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == handle_->Get()) {
          ended = true;
          result = message->data.result;
        }
      }
    }
    if (ended) EndTransfer();
    return result;
  }

  CURLcode Wait(int timeoutMs) override {
    if (!open_) return CURLE_FAILED_INIT;
    return curl_multi_poll(multi_.get(), nullptr, 0, timeoutMs, nullptr) == CURLM_OK
               ? CURLE_OK
               : CURLE_OUT_OF_MEMORY;
  }

  CURLcode Pause(int bitmask) override {
    return handle_->Get() != nullptr ? curl_easy_pause(handle_->Get(), bitmask) : CURLE_FAILED_INIT;
  }

  void EndTransfer() noexcept override {
    if (!open_) return;
    curl_multi_remove_handle(multi_.get(), handle_->Get());
    open_ = false;
  }

  bool TransferOpen() const noexcept override { return open_; }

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
  // Made by the first StartTransfer; only this handle is ever added to it.
  std::unique_ptr<CURLM, MultiCleanup> multi_;
  bool open_ = false;
};

}  // namespace

CurlHandle::CurlHandle() : handle_((InitializeLibcurl(), curl_easy_init())) {}

CurlHandle::~CurlHandle() {
  if (handle_ != nullptr) curl_easy_cleanup(handle_);
}

std::unique_ptr<CurlEasy> MakeCurlEasy() { return std::make_unique<CurlEasyImpl>(); }

}  // namespace CurlFile
