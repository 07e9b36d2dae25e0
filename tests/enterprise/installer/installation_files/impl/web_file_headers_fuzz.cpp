// Fuzzes the web file's header parsers with header lines as libcurl hands them over: any
// lines make a size or a failed probe without fault, and the size is the one a reading of
// the lines by hand gives; reads and downloads answered with further lines and a body give
// only bytes that the answer says are the file's, at the place it says.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/unix/event.h"
#include "core/file/memfile.h"
#include "enterprise/installer/installation_files/impl/content_range.h"
#include "enterprise/installer/installation_files/impl/null_progress_callback.h"
#include "enterprise/installer/installation_files/impl/web_file.h"

namespace {

using EnterpriseInstaller::WebFile;

// The answer to a transfer: its header lines (each with its line end) and its body.
struct Answer {
  std::vector<std::string> lines;
  std::string body;
};

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return lower;
}

// The status of the last status line ("HTTP/1.1 206 ..."); 200 without one.
long StatusOf(const std::vector<std::string>& lines) {
  long status = 200;
  for (const std::string& line : lines) {
    if (Lower(line).rfind("http/", 0) != 0) continue;
    status = 0;
    std::size_t at = line.find(' ');
    while (at != std::string::npos && at < line.size() && line[at] == ' ') ++at;
    for (int digits = 0; at < line.size() && digits < 3 && line[at] >= '0' && line[at] <= '9';
         ++at, ++digits) {
      status = status * 10 + (line[at] - '0');
    }
  }
  return status;
}

// A handle that answers every transfer of the size probe with status 200, the probe's header
// lines and, when a body is asked for, one byte; once told that the probe is over, every
// transfer with the answer for reads, whatever range was asked. Its body comes in pieces,
// as libcurl's write function gets them; a piece refused with a pause comes again from its
// start when receiving goes on, and the transfer ends with its last piece.
class ScriptedEasy final : public CurlFile::CurlEasy {
 public:
  ScriptedEasy(std::vector<std::string> probe, Answer reads)
      : probe_(std::move(probe)), reads_(std::move(reads)), readStatus_(StatusOf(reads_.lines)) {}

  void EndProbe() noexcept { probing_ = false; }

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
    *value = probing_ ? 200 : readStatus_;
    return CURLE_OK;
  }
  CURLcode GetInfo(CURLINFO info, const char** value) override {
    if (info != CURLINFO_EFFECTIVE_URL) return CURLE_UNKNOWN_OPTION;
    *value = "http://127.0.0.1:9/file";
    return CURLE_OK;
  }
  CURLcode Perform() override {
    EndTransfer();
    Begin();
    for (;;) {
      bool ended = false;
      const CURLcode result = Step(ended);
      if (ended) return result;
      // The download's receivers never pause: a pause here would hold libcurl forever.
      if (paused_) std::abort();
    }
  }
  CURLcode StartTransfer() override {
    EndTransfer();
    Begin();
    open_ = true;
    return CURLE_OK;
  }
  CURLcode Step(bool& ended) override {
    ended = false;
    // Receiving does not go on under a pause: a step then would wait forever.
    if (paused_) std::abort();
    if (!headersSent_) {
      headersSent_ = true;
      for (std::string& line : Lines()) {
        if (header_ != nullptr &&
            header_(line.data(), 1, line.size(), headerData_) != line.size()) {
          return End(ended, CURLE_WRITE_ERROR);
        }
      }
      if (noBody_ || Body().empty()) return End(ended, CURLE_OK);
      return CURLE_OK;
    }
    if (sent_ < Body().size()) {
      const CURLcode result = Deliver();
      if (result != CURLE_OK) return End(ended, result);
    }
    if (!paused_ && sent_ == Body().size()) return End(ended, CURLE_OK);
    return CURLE_OK;
  }
  CURLcode Wait(int) override { return CURLE_OK; }
  CURLcode Pause(int bitmask) override {
    if (bitmask != CURLPAUSE_CONT || !paused_) return CURLE_OK;
    paused_ = false;
    // libcurl hands the kept piece over again inside the call.
    return Deliver();
  }
  void EndTransfer() noexcept override { open_ = false; }
  bool TransferOpen() const noexcept override { return open_; }

 private:
  static constexpr std::size_t kPiece = 700;

  std::vector<std::string>& Lines() { return probing_ ? probe_ : reads_.lines; }
  std::string_view Body() const { return probing_ ? kProbeBody : std::string_view(reads_.body); }

  void Begin() {
    headersSent_ = false;
    paused_ = false;
    sent_ = 0;
  }
  CURLcode End(bool& ended, CURLcode result) {
    ended = true;
    open_ = false;
    return result;
  }
  // The next piece of the body to the write function.
  CURLcode Deliver() {
    const std::string_view body = Body();
    const std::size_t size = std::min(kPiece, body.size() - sent_);
    std::string piece(body.substr(sent_, size));
    const std::size_t taken =
        write_ != nullptr ? write_(piece.data(), 1, piece.size(), writeData_) : piece.size();
    if (taken == CURL_WRITEFUNC_PAUSE) {
      paused_ = true;
      return CURLE_OK;
    }
    if (taken != piece.size()) return CURLE_WRITE_ERROR;
    sent_ += size;
    return CURLE_OK;
  }

  static constexpr std::string_view kProbeBody = "x";
  std::vector<std::string> probe_;
  Answer reads_;
  long readStatus_;
  bool probing_ = true;
  curl_write_callback header_ = nullptr;
  curl_write_callback write_ = nullptr;
  void* headerData_ = nullptr;
  void* writeData_ = nullptr;
  bool noBody_ = false;
  bool open_ = false;
  bool headersSent_ = false;
  bool paused_ = false;
  std::size_t sent_ = 0;
};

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
    const std::string lower = Lower(line);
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

// Which bytes of a file of `size` bytes the answer for reads says it holds: a 206 those of
// the range of its last "content-range" (of the file's size, or of an unknown one), any
// other 2xx the whole file from its first byte; other answers none.
class AnsweredBytes {
 public:
  AnsweredBytes(const Answer& answer, std::uint64_t size) : body_(answer.body) {
    const long status = StatusOf(answer.lines);
    if (status < 200 || status > 299) return;
    if (status != 206) {
      valid_ = true;
      return;
    }
    std::string value;
    for (const std::string& line : answer.lines) {
      const std::string lower = Lower(line);
      if (lower.rfind("http/", 0) == 0) value.clear();
      if (lower.rfind("content-range:", 0) == 0) value = line.substr(14);
    }
    const std::optional<EnterpriseInstaller::ContentRange> range =
        EnterpriseInstaller::ParseContentRange(value);
    if (!range || (range->total && *range->total != size)) return;
    valid_ = true;
    first_ = range->first;
    last_ = range->last;
  }

  // Whether `bytes` are what the answer holds at `position`.
  bool Hold(std::uint64_t position, std::string_view bytes) const {
    if (bytes.empty()) return true;
    if (!valid_ || position < first_ || position + bytes.size() - 1 > last_) return false;
    const std::uint64_t at = position - first_;
    return at <= body_.size() && bytes.size() <= body_.size() - at &&
           body_.compare(static_cast<std::size_t>(at), bytes.size(), bytes) == 0;
  }

 private:
  std::string_view body_;
  bool valid_ = false;
  std::uint64_t first_ = 0;
  std::uint64_t last_ = std::numeric_limits<std::uint64_t>::max();
};

// Says yes twice, so that retried transfers are answered again.
class TwoRetries final : public EnterpriseInstaller::QueryRetry {
 public:
  bool ShouldRetry(const std::string&) override { return left_-- > 0; }

 private:
  int left_ = 2;
};

std::unique_ptr<WebFile> Open(const std::vector<std::string>& probe, const Answer& reads,
                              const std::optional<std::int64_t>& expected) {
  auto easy = std::make_unique<ScriptedEasy>(probe, reads);
  ScriptedEasy& scripted = *easy;
  auto file = std::make_unique<WebFile>(std::move(easy), "http://127.0.0.1:9/file", "",
                                        std::make_shared<Network::HttpProxySettings>(),
                                        std::make_shared<TwoRetries>());
  const bool probed = file->GetLastError().IsSuccess();
  if (probed != expected.has_value()) std::abort();
  if (probed && file->Size() != static_cast<std::uint64_t>(*expected)) std::abort();
  scripted.EndProbe();
  return file;
}

// Reads in order from the start, in blocks of changing sizes that pieces straddle, and then
// once from a third of the file: each read gives bytes of the answer or nothing.
void CheckReads(WebFile& file, const AnsweredBytes& answered) {
  static constexpr std::uint64_t kBlocks[] = {1024, 333, 4096};
  std::vector<char> buffer(4096);
  std::uint64_t position = 0;
  for (std::size_t i = 0;; ++i) {
    const std::uint64_t asked = kBlocks[i % std::size(kBlocks)];
    std::uint64_t count = 0;
    if (!file.Read(buffer.data(), asked, count) || count == 0) break;
    if (count > asked || count > file.Size() - position) std::abort();
    if (!answered.Hold(position, std::string_view(buffer.data(), count))) std::abort();
    position += count;
  }
  const std::uint64_t third = file.Size() / 3;
  file.Seek(third);
  std::uint64_t count = 0;
  if (file.Read(buffer.data(), 1500, count) &&
      !answered.Hold(third, std::string_view(buffer.data(), count))) {
    std::abort();
  }
}

// A download into an empty target: a success leaves the whole file, as the answer holds it.
void CheckDownload(WebFile& file, const AnsweredBytes& answered) {
  EnterpriseInstaller::NullProgressCallback progress;
  const auto target = CreateMemoryFile();
  Common::Event cancel(false, false);
  std::uint64_t done = 0;
  try {
    // Any total above 0 will do: nothing here reports progress.
    file.Download(progress, u"file", *target, 1, done, cancel);
  } catch (const Common::Error&) {
    return;
  }
  if (!file.GetLastError().IsSuccess()) return;
  const auto* data = reinterpret_cast<const char*>(target->GetData());
  const std::string_view content(data != nullptr ? data : "", target->GetDataSize());
  if (content.size() != file.Size() || !answered.Hold(0, content)) std::abort();
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    line.push_back(text[i]);
    if (text[i] == '\n' || i + 1 == text.size()) {
      lines.push_back(std::move(line));
      line.clear();
    }
  }
  return lines;
}

}  // namespace

// Input: the header lines of the probe's answer, each ended by a line feed (kept, as libcurl
// keeps the line end); optionally a NUL, the header lines of the answer to every later
// transfer, a NUL and that answer's body.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t probeEnd = input.find('\0');
  const std::vector<std::string> probe = SplitLines(input.substr(0, probeEnd));
  const std::optional<std::int64_t> expected = ExpectedSize(probe);
  if (probeEnd == std::string_view::npos) {
    static_cast<void>(Open(probe, {}, expected));
    return 0;
  }
  const std::string_view rest = input.substr(probeEnd + 1);
  const std::size_t linesEnd = rest.find('\0');
  Answer reads{SplitLines(rest.substr(0, linesEnd)),
               linesEnd == std::string_view::npos ? "" : std::string(rest.substr(linesEnd + 1))};
  {
    const std::unique_ptr<WebFile> file = Open(probe, reads, expected);
    if (!expected) return 0;
    CheckReads(*file, AnsweredBytes(reads, file->Size()));
  }
  const std::unique_ptr<WebFile> file = Open(probe, reads, expected);
  CheckDownload(*file, AnsweredBytes(reads, file->Size()));
  return 0;
}
