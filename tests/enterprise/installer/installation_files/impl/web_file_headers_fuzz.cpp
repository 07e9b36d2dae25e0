// Fuzzes the web file's header parser with header lines as libcurl hands them over: any
// lines make a size or a failed probe without fault, and the size is the one a reading of
// the lines by hand gives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "enterprise/installer/installation_files/impl/web_file.h"

namespace {

using EnterpriseInstaller::WebFile;

// A handle that answers every transfer with status 200, the fuzzed header lines and, when
// a body is asked for, one byte.
class ScriptedEasy final : public CurlFile::CurlEasy {
 public:
  explicit ScriptedEasy(std::vector<std::string> lines) : lines_(std::move(lines)) {}

  CURLcode SetOption(CURLoption, const char*) override { return CURLE_OK; }
  CURLcode SetOption(CURLoption option, void* data) override {
    if (option == CURLOPT_HEADERDATA) headerData_ = data;
    if (option == CURLOPT_WRITEDATA) writeData_ = data;
    return CURLE_OK;
  }
  CURLcode SetOption(CURLoption option, long value) override {
    if (option == CURLOPT_NOBODY) noBody_ = value != 0;
    return CURLE_OK;
  }
  CURLcode SetOption(CURLoption option, curl_write_callback function) override {
    if (option == CURLOPT_HEADERFUNCTION) header_ = function;
    if (option == CURLOPT_WRITEFUNCTION) write_ = function;
    return CURLE_OK;
  }
  CURLcode SetOption(CURLoption, curl_xferinfo_callback) override { return CURLE_OK; }
  CURLcode SetOption(CURLoption, curl_ssl_ctx_callback) override { return CURLE_OK; }
  CURLcode GetInfo(CURLINFO info, long* value) override {
    if (info != CURLINFO_RESPONSE_CODE) return CURLE_UNKNOWN_OPTION;
    *value = 200;
    return CURLE_OK;
  }
  CURLcode GetInfo(CURLINFO info, const char** value) override {
    if (info != CURLINFO_EFFECTIVE_URL) return CURLE_UNKNOWN_OPTION;
    *value = "http://127.0.0.1:9/file";
    return CURLE_OK;
  }
  CURLcode Perform() override {
    for (std::string& line : lines_) {
      if (header_ != nullptr && header_(line.data(), 1, line.size(), headerData_) != line.size()) {
        return CURLE_WRITE_ERROR;
      }
    }
    char byte = 'x';
    if (!noBody_ && write_ != nullptr && write_(&byte, 1, 1, writeData_) != 1) {
      return CURLE_WRITE_ERROR;
    }
    return CURLE_OK;
  }
  // Only the size probe runs here: no read ever streams.
  CURLcode StartTransfer() override { return CURLE_FAILED_INIT; }
  CURLcode Step(bool& ended) override {
    ended = true;
    return CURLE_FAILED_INIT;
  }
  CURLcode Wait(int) override { return CURLE_OK; }
  CURLcode Pause(int) override { return CURLE_OK; }
  void EndTransfer() noexcept override {}
  bool TransferOpen() const noexcept override { return false; }

 private:
  std::vector<std::string> lines_;
  curl_write_callback header_ = nullptr;
  curl_write_callback write_ = nullptr;
  void* headerData_ = nullptr;
  void* writeData_ = nullptr;
  bool noBody_ = false;
};

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A clean decimal number that fits a signed 64-bit value.
std::optional<std::int64_t> Length(const std::string& text) {
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    if (value > (std::numeric_limits<std::int64_t>::max() - (c - '0')) / 10) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// What the lines of one answer say: the size it gives, or nothing when it fails the probe.
std::optional<std::int64_t> ExpectedSize(const std::vector<std::string>& lines) {
  std::int64_t length = 0;
  for (const std::string& line : lines) {
    std::string lower = line;
    for (char& c : lower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower.rfind("http/", 0) == 0) {
      length = 0;
      continue;
    }
    const std::size_t colon = lower.find(':');
    if (colon == std::string::npos) continue;
    const std::string name = lower.substr(0, colon);
    std::size_t begin = colon + 1;
    std::size_t end = lower.size();
    while (begin < end && IsSpace(lower[begin])) ++begin;
    while (end > begin && IsSpace(lower[end - 1])) --end;
    const std::string value = lower.substr(begin, end - begin);
    if (name == "content-length") {
      const std::optional<std::int64_t> read = Length(value);
      if (!read) return std::nullopt;
      length = *read;
    } else if (name == "content-range") {
      const std::size_t slash = value.rfind('/');
      if (!Length(slash == std::string::npos ? value : value.substr(slash + 1))) {
        return std::nullopt;
      }
    }
  }
  // An encoding other than "identity" makes a second request for one byte, answered the
  // same way here: its 200 gives the size of its length all the same.
  return length;
}

}  // namespace

// Input: header lines, each ended by a line feed (kept, as libcurl keeps the line end).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < size; ++i) {
    line.push_back(static_cast<char>(data[i]));
    if (data[i] == '\n' || i + 1 == size) {
      lines.push_back(std::move(line));
      line.clear();
    }
  }
  const std::optional<std::int64_t> expected = ExpectedSize(lines);
  WebFile file(std::make_unique<ScriptedEasy>(lines), "http://127.0.0.1:9/file", "",
               std::make_shared<Network::HttpProxySettings>(), nullptr);
  const bool probed = file.GetLastError().IsSuccess();
  if (probed != expected.has_value()) std::abort();
  if (probed && file.Size() != static_cast<std::uint64_t>(*expected)) std::abort();
  return 0;
}
