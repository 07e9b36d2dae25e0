// Tests of the web file against the local test server: the size probe, ranged reads,
// resumed downloads, failures and retries, certificates, redirections and the proxy.
#include "enterprise/installer/installation_files/impl/web_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/common/string_utils.h"
#include "core/file/memfile.h"
#include "core/include/file/file_error.h"
#include "tarnix/boot/bootstrap/signcheck/installer_signatures.h"
#include "tests/support/test_http_server/test_http_server.h"
#include "tools/wendrel_sign/signed_tail.h"

namespace EnterpriseInstaller {
namespace {

using TestSupport::HttpServer;
using TestSupport::RequestRecord;
using TestSupport::Resource;

constexpr std::uint32_t kReadFailed = ToCode(FileErrorCode::ReadFailed);
const std::string kPki = WENDREL_TEST_PKI_DIR;

// Answers from a script, then refuses; remembers every URL it was asked about.
class ScriptedRetry final : public QueryRetry {
 public:
  explicit ScriptedRetry(std::vector<bool> answers = {}) : answers_(std::move(answers)) {}
  bool ShouldRetry(const std::string& url) override {
    urls.push_back(url);
    return next_ < answers_.size() && answers_[next_++];
  }
  std::vector<std::string> urls;

 private:
  std::vector<bool> answers_;
  std::size_t next_ = 0;
};

// A real easy handle that remembers the numbers and texts set on it, may replace numbers, and
// counts the body bytes handed to the web file's write functions.
class RecordingEasy final : public CurlFile::CurlEasy {
 public:
  CURLcode SetOption(CURLoption option, const char* text) override {
    texts[option] = text != nullptr ? text : "<null>";
    return real_->SetOption(option, text);
  }
  CURLcode SetOption(CURLoption option, void* data) override {
    if (option != CURLOPT_WRITEDATA) return real_->SetOption(option, data);
    writeData_ = data;
    return real_->SetOption(option, static_cast<void*>(this));
  }
  CURLcode SetOption(CURLoption option, long value) override {
    numbers[option] = value;
    const auto replaced = overrides.find(option);
    return real_->SetOption(option, replaced != overrides.end() ? replaced->second : value);
  }
  CURLcode SetOption(CURLoption option, curl_write_callback function) override {
    if (option != CURLOPT_WRITEFUNCTION) return real_->SetOption(option, function);
    write_ = function;
    return real_->SetOption(option, &RecordingEasy::Write);
  }
  CURLcode SetOption(CURLoption option, curl_xferinfo_callback function) override {
    return real_->SetOption(option, function);
  }
  CURLcode SetOption(CURLoption option, curl_ssl_ctx_callback function) override {
    return real_->SetOption(option, function);
  }
  CURLcode GetInfo(CURLINFO info, long* value) override { return real_->GetInfo(info, value); }
  CURLcode GetInfo(CURLINFO info, const char** value) override {
    return real_->GetInfo(info, value);
  }
  CURLcode Perform() override { return real_->Perform(); }
  CURLcode StartTransfer() override { return real_->StartTransfer(); }
  CURLcode Step(bool& ended) override { return real_->Step(ended); }
  CURLcode Wait(int timeoutMs) override { return real_->Wait(timeoutMs); }
  CURLcode Pause(int bitmask) override { return real_->Pause(bitmask); }
  void EndTransfer() noexcept override { real_->EndTransfer(); }
  bool TransferOpen() const noexcept override { return real_->TransferOpen(); }

  std::map<CURLoption, long> numbers;
  std::map<CURLoption, std::string> texts;
  // Numbers given to libcurl in place of the web file's.
  std::map<CURLoption, long> overrides;
  // Body bytes handed to the write functions, a piece handed over again counted again.
  std::uint64_t bodyBytesOffered = 0;
  // Called with each piece of the body before the web file gets it.
  std::function<void()> onPiece;

 private:
  static std::size_t Write(char* data, std::size_t size, std::size_t count, void* self) {
    auto* easy = static_cast<RecordingEasy*>(self);
    easy->bodyBytesOffered += size * count;
    if (easy->onPiece) easy->onPiece();
    return easy->write_ != nullptr ? easy->write_(data, size, count, easy->writeData_)
                                   : size * count;
  }

  std::unique_ptr<CurlFile::CurlEasy> real_ = CurlFile::MakeCurlEasy();
  curl_write_callback write_ = nullptr;
  void* writeData_ = nullptr;
};

class RecordingProgress final : public ProgressCallback {
 public:
  void Notify() override {}
  void OnProgress(std::uint32_t percent, const Common::String& name) override {
    percents.push_back(percent);
    names.push_back(name);
  }
  std::vector<std::uint32_t> percents;
  std::vector<Common::String> names;
};

std::string Bytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
  return bytes;
}

RequestRecord Head(const std::string& path) { return {"HEAD", path, "", "", false}; }
RequestRecord Get(const std::string& path, const std::string& range) {
  return {"GET", path, range.empty() ? "" : "bytes=" + range, "", false};
}

struct Opened {
  std::shared_ptr<ScriptedRetry> retry;
  std::unique_ptr<WebFile> file;
};

Opened Open(const std::string& url, std::vector<bool> retries = {}, const std::string& caFile = "",
            std::shared_ptr<Network::HttpProxySettings> proxy = nullptr) {
  auto retry = std::make_shared<ScriptedRetry>(std::move(retries));
  if (proxy == nullptr) proxy = std::make_shared<Network::HttpProxySettings>();
  auto file = std::make_unique<WebFile>(url, caFile, proxy, retry);
  return {retry, std::move(file)};
}

std::string ReadAll(WebFile& file, std::uint64_t block) {
  std::string content;
  std::vector<char> buffer(block);
  for (;;) {
    std::uint64_t count = 0;
    if (!file.Read(buffer.data(), block, count) || count == 0) return content;
    content.append(buffer.data(), count);
  }
}

// The codes from the head of the error down its causes.
std::vector<std::uint32_t> Chain(Common::Error error) {
  std::vector<std::uint32_t> codes;
  for (; !error.IsSuccess(); error = error.GetSubError()) codes.push_back(error.GetCode());
  return codes;
}

std::string Narrow(const Common::String& text) { return Common::Utf16ToUtf8String(text.c_str()); }

std::string Content(Common::MemoryFile& file) {
  const auto* data = reinterpret_cast<const char*>(file.GetData());
  return data != nullptr ? std::string(data, file.GetDataSize()) : std::string();
}

std::unique_ptr<Common::MemoryFile> TargetHolding(const std::string& content) {
  std::unique_ptr<Common::MemoryFile> target = CreateMemoryFile();
  target->Write(content.data(), content.size());
  return target;
}

class WebFileTest : public ::testing::Test {
 protected:
  HttpServer server_;
};

TEST_F(WebFileTest, SequentialBlocksComeFromOneRangedGetToTheEnd) {
  const std::string body = Bytes(3 * 65536 + 100);
  server_.Put("/file", {.body = body});
  Opened opened = Open(server_.Url("/file"));
  WebFile& file = *opened.file;
  ASSERT_TRUE(file.GetLastError().IsSuccess()) << Narrow(file.GetLastError().GetMessage());
  EXPECT_EQ(file.Size(), body.size());

  EXPECT_EQ(ReadAll(file, 65536), body);
  char byte;
  std::uint64_t count = 1;
  file.Seek(10);
  EXPECT_TRUE(file.Read(&byte, 0, count));
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(server_.Requests(),
            (std::vector<RequestRecord>{Head("/file"), Get("/file", "0-196707")}));
  EXPECT_TRUE(opened.retry->urls.empty());
}

TEST_F(WebFileTest, ANonIdentityEncodingProbesTheSizeWithTheFirstByte) {
  server_.Put("/encoded", {.body = Bytes(5000), .headEncoding = "gzip"});
  Opened opened = Open(server_.Url("/encoded"));
  EXPECT_TRUE(opened.file->GetLastError().IsSuccess());
  EXPECT_EQ(opened.file->Size(), 5000u);
  EXPECT_EQ(server_.Requests(),
            (std::vector<RequestRecord>{Head("/encoded"), Get("/encoded", "0-0")}));
}

TEST_F(WebFileTest, AnAnswerWithoutContentLengthGivesSizeZero) {
  server_.Put("/unsized", {.body = Bytes(10), .length = Resource::Length::kMissing});
  Opened opened = Open(server_.Url("/unsized"));
  EXPECT_TRUE(opened.file->GetLastError().IsSuccess());
  EXPECT_EQ(opened.file->Size(), 0u);
}

TEST_F(WebFileTest, ANegativeOrHugeContentLengthFailsTheProbe) {
  for (const Resource::Length length : {Resource::Length::kNegative, Resource::Length::kHuge}) {
    server_.Put("/odd", {.body = Bytes(10), .length = length});
    Opened opened = Open(server_.Url("/odd"));
    const Common::Error& error = opened.file->GetLastError();
    EXPECT_EQ(error.GetCode(), kReadFailed);
    EXPECT_STREQ(error.GetHead()->function, "WebFile");
    EXPECT_EQ(Chain(error),
              (std::vector<std::uint32_t>{kReadFailed, kWebTransferFailed, kWebLibcurlError}));
    EXPECT_EQ(opened.file->Size(), 0u);
    EXPECT_EQ(opened.retry->urls, std::vector<std::string>{server_.Url("/odd")});
  }
}

TEST_F(WebFileTest, NotFoundNamesTheStatusAndAUrlWithoutCredentialsOrQuery) {
  const std::string url =
      "http://user:secret@127.0.0.1:" + std::to_string(server_.Port()) + "/missing?token=secret";
  Opened opened = Open(url);
  const Common::Error& error = opened.file->GetLastError();
  EXPECT_EQ(Chain(error),
            (std::vector<std::uint32_t>{kReadFailed, kWebTransferFailed, kWebUnexpectedStatus}));
  const Common::Error transfer = error.GetSubError();
  EXPECT_STREQ(transfer.GetFieldNames(), "Url,$module");
  EXPECT_STREQ(transfer.GetTextField("Url"), server_.Url("/missing").c_str());
  EXPECT_NE(Narrow(transfer.GetSubError().GetMessage()).find("404"), std::string::npos);
  ASSERT_EQ(opened.retry->urls.size(), 1u);
  EXPECT_NE(opened.retry->urls[0].find("?token=secret"), std::string::npos)
      << opened.retry->urls[0];
}

TEST_F(WebFileTest, AFinalNotModifiedIsSuccess) {
  server_.Put("/same", {.status = 304});
  server_.Put("/moved", {.status = 302, .location = "/same"});
  for (const char* path : {"/same", "/moved"}) {
    Opened opened = Open(server_.Url(path));
    EXPECT_TRUE(opened.file->GetLastError().IsSuccess()) << path;
    EXPECT_EQ(opened.file->Size(), 0u);
  }
}

TEST_F(WebFileTest, ARetriedTransferIsRepeatedUntilThePolicyRefuses) {
  server_.Put("/missing-soon", {.status = 503});
  Opened opened = Open(server_.Url("/missing-soon"), {true, true});
  EXPECT_EQ(opened.file->GetLastError().GetCode(), kReadFailed);
  EXPECT_EQ(opened.retry->urls.size(), 3u);
  EXPECT_EQ(server_.Requests().size(), 3u);
}

TEST_F(WebFileTest, RedirectionsAreFollowedTenTimesAndOnlyToTheWeb) {
  server_.Put("/r10", {.body = "end"});
  for (int i = 0; i < 10; ++i) {
    server_.Put("/r" + std::to_string(i),
                {.status = 302, .location = "/r" + std::to_string(i + 1)});
  }
  server_.Put("/r-1", {.status = 302, .location = "/r0"});
  server_.Put("/loop", {.status = 302, .location = "/loop"});
  server_.Put("/local", {.status = 302, .location = "file:///etc/hostname"});
  const struct {
    std::string url;
    bool succeeds;
  } cases[] = {
      {server_.Url("/r0"), true},      {server_.Url("/r-1"), false},
      {server_.Url("/loop"), false},   {server_.Url("/local"), false},
      {"file:///etc/hostname", false},
  };
  for (const auto& c : cases) {
    Opened opened = Open(c.url);
    const Common::Error& error = opened.file->GetLastError();
    EXPECT_EQ(error.IsSuccess(), c.succeeds) << c.url;
    if (c.succeeds) {
      EXPECT_EQ(opened.file->Size(), 3u);
      EXPECT_EQ(ReadAll(*opened.file, 10), "end");
    } else {
      EXPECT_EQ(Chain(error),
                (std::vector<std::uint32_t>{kReadFailed, kWebTransferFailed, kWebLibcurlError}))
          << c.url;
    }
  }
}

TEST_F(WebFileTest, ARangeIgnoringServerIsReadFromThePositionOn) {
  const std::string body = Bytes(300000);
  server_.Put("/whole", {.body = body, .ignoreRanges = true});
  Opened opened = Open(server_.Url("/whole"));
  WebFile& file = *opened.file;
  char buffer[1000];
  std::uint64_t count = 0;
  file.Seek(250000);
  ASSERT_TRUE(file.Read(buffer, sizeof buffer, count));
  EXPECT_EQ(std::string(buffer, count), body.substr(250000, 1000));
  file.Seek(299990);
  ASSERT_TRUE(file.Read(buffer, sizeof buffer, count));
  EXPECT_EQ(std::string(buffer, count), body.substr(299990));
  EXPECT_EQ(server_.Requests(),
            (std::vector<RequestRecord>{Head("/whole"), Get("/whole", "250000-299999"),
                                        Get("/whole", "299990-299999")}));
}

// The transfer pauses once a read has its bytes: libcurl hands over no more than the piece
// that filled the buffer, whatever the file's size, and the next read goes on from there.
TEST_F(WebFileTest, AReadLeavesAtMostOnePieceOutsideItsBuffer) {
  const std::string body = Bytes(8 << 20);
  for (const bool ignoreRanges : {false, true}) {
    SCOPED_TRACE(ignoreRanges ? "200" : "206");
    server_.Put("/large", {.body = body, .ignoreRanges = ignoreRanges});
    server_.ClearRequests();
    auto easy = std::make_unique<RecordingEasy>();
    RecordingEasy& recorded = *easy;
    WebFile file(std::move(easy), server_.Url("/large"), "",
                 std::make_shared<Network::HttpProxySettings>(), std::make_shared<ScriptedRetry>());
    char buffer[1000];
    std::uint64_t count = 0;
    ASSERT_TRUE(file.Read(buffer, sizeof buffer, count));
    EXPECT_EQ(std::string(buffer, count), body.substr(0, 1000));
    EXPECT_LE(recorded.bodyBytesOffered, 65536u);
    EXPECT_EQ(recorded.numbers[CURLOPT_BUFFERSIZE], 65536);
    EXPECT_EQ(body.substr(1000), ReadAll(file, 100000));
    EXPECT_EQ(server_.Requests(),
              (std::vector<RequestRecord>{Head("/large"), Get("/large", "0-8388607")}));
  }
}

TEST(WebFileOptionsTest, ConnectingGivesUpAfter30SecondsAndOnlyTheWebIsSpoken) {
  HttpServer server;
  server.Put("/file", {.body = "x"});
  auto easy = std::make_unique<RecordingEasy>();
  RecordingEasy& recorded = *easy;
  WebFile file(std::move(easy), server.Url("/file"), "",
               std::make_shared<Network::HttpProxySettings>(), std::make_shared<ScriptedRetry>());
  ASSERT_TRUE(file.GetLastError().IsSuccess());
  EXPECT_EQ(recorded.numbers[CURLOPT_CONNECTTIMEOUT], 30);
  EXPECT_EQ(recorded.numbers.count(CURLOPT_TIMEOUT), 0u) << "a whole transfer has no time limit";
  EXPECT_EQ(recorded.numbers[CURLOPT_MAXREDIRS], 10);
  EXPECT_EQ(recorded.texts[CURLOPT_PROTOCOLS_STR], "http,https");
  EXPECT_EQ(recorded.texts[CURLOPT_REDIR_PROTOCOLS_STR], "http,https");
  // A stalled transfer ends: less than 1 byte per second for 20 seconds.
  EXPECT_EQ(recorded.numbers[CURLOPT_LOW_SPEED_LIMIT], 1);
  EXPECT_EQ(recorded.numbers[CURLOPT_LOW_SPEED_TIME], 20);
}

TEST_F(WebFileTest, AShortAnswerIsAFailedTransferNeverAShortRead) {
  const std::string body = Bytes(4000);
  server_.Put("/short", {.body = body, .shortRange = 100, .misbehaviours = 1});
  server_.Put("/cut", {.body = body, .cutAfter = 100, .misbehaviours = 1});
  server_.Put("/redirect", {.body = body});
  for (const char* path : {"/short", "/cut"}) {
    Opened retried = Open(server_.Url(path), {true});
    EXPECT_EQ(ReadAll(*retried.file, 4096), body) << path;
    EXPECT_EQ(retried.retry->urls, std::vector<std::string>{server_.Url(path)});
  }

  server_.Put("/short", {.body = body, .shortRange = 100, .misbehaviours = 1});
  Opened refused = Open(server_.Url("/short"));
  char buffer[4000];
  std::uint64_t count = 1;
  EXPECT_FALSE(refused.file->Read(buffer, sizeof buffer, count));
  EXPECT_EQ(count, 0u);
  const Common::Error& error = refused.file->GetLastError();
  EXPECT_EQ(Chain(error),
            (std::vector<std::uint32_t>{kReadFailed, kWebTransferFailed, kWebLibcurlError}));
  EXPECT_STREQ(error.GetHead()->function, "Read");
}

TEST_F(WebFileTest, AnHttpsUrlIsRedirectedToHttpsOnly) {
  HttpServer secure({.certificateFile = kPki + "/server.pem", .keyFile = kPki + "/server.key"});
  server_.Put("/file", {.body = "clear"});
  secure.Put("/file", {.body = "secure"});
  secure.Put("/to-clear", {.status = 302, .location = server_.Url("/file")});
  secure.Put("/to-secure", {.status = 302, .location = "/file"});
  server_.Put("/up", {.status = 302, .location = secure.Url("/file")});

  Opened downgraded = Open(secure.Url("/to-clear"), {}, kPki + "/ca.pem");
  EXPECT_EQ(Chain(downgraded.file->GetLastError()),
            (std::vector<std::uint32_t>{kReadFailed, kWebTransferFailed, kWebLibcurlError}));
  EXPECT_TRUE(server_.Requests().empty()) << "a request went out in clear text";
  for (const std::string& url : {secure.Url("/to-secure"), server_.Url("/up")}) {
    Opened opened = Open(url, {}, kPki + "/ca.pem");
    ASSERT_TRUE(opened.file->GetLastError().IsSuccess()) << url;
    EXPECT_EQ(ReadAll(*opened.file, 100), "secure") << url;
  }
}

TEST_F(WebFileTest, CertificatesOfTheCaFileAndTheServersAddressAreRequired) {
  HttpServer good({.certificateFile = kPki + "/server.pem", .keyFile = kPki + "/server.key"});
  HttpServer misnamed(
      {.certificateFile = kPki + "/wrong-san.pem", .keyFile = kPki + "/wrong-san.key"});
  good.Put("/file", {.body = "secure"});
  misnamed.Put("/file", {.body = "secure"});
  const struct {
    std::string url;
    std::string caFile;
    bool succeeds;
  } cases[] = {
      {good.Url("/file"), kPki + "/ca.pem", true},
      {good.Url("/file"), kPki + "/foreign-ca.pem", false},
      {misnamed.Url("/file"), kPki + "/ca.pem", false},
  };
  for (const auto& c : cases) {
    Opened opened = Open(c.url, {}, c.caFile);
    const Common::Error& error = opened.file->GetLastError();
    EXPECT_EQ(error.IsSuccess(), c.succeeds) << c.url << " " << c.caFile;
    if (c.succeeds) {
      EXPECT_EQ(ReadAll(*opened.file, 100), "secure");
    } else {
      EXPECT_EQ(Chain(error),
                (std::vector<std::uint32_t>{kReadFailed, kWebTransferFailed, kWebLibcurlError}));
    }
  }
}

// Of the streamed reads: a web file over a handle whose low-speed time is 1 s, so that a
// stalled transfer ends soon by the same rule as with the real 20 s.
std::unique_ptr<WebFile> OpenQuickToStall(const std::string& url,
                                          std::shared_ptr<ScriptedRetry> retry) {
  auto easy = std::make_unique<RecordingEasy>();
  easy->overrides[CURLOPT_LOW_SPEED_TIME] = 1;
  return std::make_unique<WebFile>(std::move(easy), url, "",
                                   std::make_shared<Network::HttpProxySettings>(), retry);
}

std::string SignedInstaller(const std::string& payload) {
  const auto key =
      WendrelSign::LoadPrivateKey(std::string(WENDREL_TEST_KEY_DIR) + "/signing_key1.pem");
  return payload + WendrelSign::MakeSignedTail(payload, *key, {});
}

// Each misbehaviour of a server through the signed check, which reads the file in blocks of
// 64 KiB: what is accepted is the served file byte for byte, fetched with one stream that a
// retry resumes at the byte reached; what the policy gives up on is refused with the
// transfer's cause.
TEST_F(WebFileTest, TheSignedCheckStreamsTheFileThroughEveryServerMisbehaviour) {
  if (!WENDREL_SIGNING_KEYS_ARE_TEST_KEYS) GTEST_SKIP() << "built with real signing keys";
  const std::string installer = SignedInstaller(Bytes(300000));
  const std::string all = "0-" + std::to_string(installer.size() - 1);
  const auto from = [&](std::uint64_t first) {
    return std::to_string(first) + "-" + std::to_string(installer.size() - 1);
  };
  const std::string rest = from(100000);
  struct Case {
    const char* label;
    Resource resource;  // its body is the installer
    std::vector<bool> retries;
    std::vector<std::string> ranges;  // of the GETs
    CURLcode refusal;                 // CURLE_OK: accepted
  };
  const Case cases[] = {
      {"served whole", {}, {}, {all}, CURLE_OK},
      {"ranges ignored", {.ignoreRanges = true}, {}, {all}, CURLE_OK},
      {"cut, resumed", {.cutAfter = 100000, .misbehaviours = 1}, {true}, {all, rest}, CURLE_OK},
      {"cut, given up", {.cutAfter = 100000, .misbehaviours = 1}, {}, {all}, CURLE_PARTIAL_FILE},
      {"stalled, resumed",
       {.stallAfter = 100000, .misbehaviours = 1},
       {true},
       {all, rest},
       CURLE_OK},
      {"stalled, given up",
       {.stallAfter = 100000, .misbehaviours = 1},
       {},
       {all},
       CURLE_OPERATION_TIMEDOUT},
      {"short range, resumed",
       {.shortRange = 100000, .misbehaviours = 1},
       {true},
       {all, rest},
       CURLE_OK},
      {"short range, given up",
       {.shortRange = 100000, .misbehaviours = 1},
       {},
       {all},
       CURLE_PARTIAL_FILE},
      {"overlong range, retried",
       {.rangeSurplus = 10, .misbehaviours = 1},
       {true},
       {all, all},
       CURLE_OK},
      {"overlong range, given up", {.rangeSurplus = 10}, {}, {all}, CURLE_RANGE_ERROR},
      // The body goes on after the range that its header names: no byte of it is the file's.
      {"body beyond its range, resumed",
       {.declaredRange = 1000, .misbehaviours = 1},
       {true},
       {all, from(1000)},
       CURLE_OK},
      {"body beyond its range, given up", {.declaredRange = 1000}, {}, {all}, CURLE_RANGE_ERROR},
      // The range of another file: the served one changed after its size was learnt.
      {"another total, retried",
       {.declaredTotal = 400000, .misbehaviours = 1},
       {true},
       {all, all},
       CURLE_OK},
      {"another total, given up", {.declaredTotal = 400000}, {}, {all}, CURLE_RANGE_ERROR},
      // The answer ends where a block of the check ends: the next block's read fails.
      {"short range to a block's end, resumed",
       {.shortRange = 65536, .misbehaviours = 1},
       {true},
       {all, from(65536)},
       CURLE_OK},
      {"short range to a block's end, given up",
       {.shortRange = 65536, .misbehaviours = 1},
       {},
       {all},
       CURLE_PARTIAL_FILE},
      {"cut at a block's end, given up",
       {.cutAfter = 65536, .misbehaviours = 1},
       {},
       {all},
       CURLE_PARTIAL_FILE},
      // The resumed request is answered from 10 bytes before the byte reached, then right.
      {"misplaced range after a cut",
       {.cutAfter = 100000, .rangeShift = -10, .misbehaviours = 2},
       {true, true},
       {all, rest, rest},
       CURLE_OK},
      {"misplaced range after a cut, given up",
       {.cutAfter = 100000, .rangeShift = -10, .misbehaviours = 2},
       {true},
       {all, rest},
       CURLE_RANGE_ERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Resource resource = c.resource;
    resource.body = installer;
    server_.Put("/installer", resource);
    server_.ClearRequests();
    auto retry = std::make_shared<ScriptedRetry>(c.retries);
    const std::unique_ptr<WebFile> file = OpenQuickToStall(server_.Url("/installer"), retry);
    ASSERT_TRUE(file->GetLastError().IsSuccess());
    const auto target = CreateMemoryFile();
    const Common::Error result = Tarnix::Bootstrap::CopyVerifiedInstaller(*file, *target);
    std::vector<RequestRecord> expected{Head("/installer")};
    for (const std::string& range : c.ranges) expected.push_back(Get("/installer", range));
    EXPECT_EQ(server_.Requests(), expected);
    if (c.refusal == CURLE_OK) {
      EXPECT_TRUE(result.IsSuccess()) << Narrow(result.GetMessage());
      EXPECT_EQ(Content(*target), installer);
      EXPECT_EQ(retry->urls.size(), c.retries.size());
    } else {
      ASSERT_EQ(Chain(result),
                (std::vector<std::uint32_t>{kReadFailed, kWebTransferFailed, kWebLibcurlError}));
      EXPECT_STREQ(result.GetHead()->function, "Read");
      EXPECT_EQ(Narrow(result.GetSubError().GetSubError().GetMessage()),
                curl_easy_strerror(c.refusal));
    }
  }
}

// Reads of random sizes from 1 byte to 1 MiB, in order and then at random positions, over
// plain and TLS connections: every read gives the file's bytes, the reads in order share
// one request, and only a jump starts another.
TEST(WebFileStreamTest, RandomReadsGiveTheFilesBytes) {
  const std::string body = Bytes(10 << 20);
  HttpServer plain;
  HttpServer secure({.certificateFile = kPki + "/server.pem", .keyFile = kPki + "/server.key"});
  std::mt19937_64 random(20261229);
  std::uniform_int_distribution<std::uint64_t> sizes(1, 1 << 20);
  std::uniform_int_distribution<std::uint64_t> positions(0, body.size() + 10);
  for (HttpServer* server : {&plain, &secure}) {
    SCOPED_TRACE(server->Url("/"));
    server->Put("/file", {.body = body});
    Opened opened = Open(server->Url("/file"), {}, kPki + "/ca.pem");
    WebFile& file = *opened.file;
    ASSERT_TRUE(file.GetLastError().IsSuccess());
    std::vector<char> buffer(1 << 20);
    std::string sequential;
    for (std::uint64_t count = 1; count > 0;) {
      ASSERT_TRUE(file.Read(buffer.data(), sizes(random), count));
      sequential.append(buffer.data(), count);
    }
    EXPECT_TRUE(sequential == body) << "the reads in order gave other bytes";
    EXPECT_EQ(server->Requests().size(), 2u);

    server->ClearRequests();
    std::size_t jumps = 0;
    for (int i = 0; i < 60; ++i) {
      // Every other read goes on where the last one ended.
      if (i % 2 == 0) {
        file.Seek(positions(random));
        ++jumps;
      }
      const std::uint64_t at = static_cast<std::uint64_t>(file.SeekCurrent(0));
      const std::uint64_t size = sizes(random);
      std::uint64_t count = 0;
      ASSERT_TRUE(file.Read(buffer.data(), size, count));
      const std::string expected = at < body.size() ? body.substr(at, size) : "";
      ASSERT_TRUE(std::string(buffer.data(), count) == expected) << "at " << at << ", " << size;
    }
    EXPECT_LE(server->Requests().size(), jumps);
  }
}

// A 206 for other bytes than asked is a failed transfer, which the policy decides on.
TEST_F(WebFileTest, ARangeAnsweredFromAnotherOffsetIsAFailedTransfer) {
  const std::string body = Bytes(20000);
  for (const bool retried : {false, true}) {
    SCOPED_TRACE(retried ? "retried" : "given up");
    server_.Put("/file", {.body = body, .rangeShift = -10, .misbehaviours = 1});
    Opened opened = Open(server_.Url("/file"), {retried});
    WebFile& file = *opened.file;
    file.Seek(1000);
    char buffer[5000];
    std::uint64_t count = 0;
    EXPECT_EQ(file.Read(buffer, sizeof buffer, count), retried);
    if (retried) {
      EXPECT_EQ(std::string(buffer, count), body.substr(1000, 5000));
    } else {
      EXPECT_EQ(count, 0u);
      ASSERT_EQ(Chain(file.GetLastError()),
                (std::vector<std::uint32_t>{kReadFailed, kWebTransferFailed, kWebLibcurlError}));
      EXPECT_EQ(Narrow(file.GetLastError().GetSubError().GetSubError().GetMessage()),
                curl_easy_strerror(CURLE_RANGE_ERROR));
    }
  }
}

class DownloadTest : public WebFileTest {
 protected:
  void SetUp() override {
    body_ = Bytes(200000);
    server_.Put("/file", {.body = body_});
    opened_ = Open(server_.Url("/file"), {true});
    ASSERT_TRUE(opened_.file->GetLastError().IsSuccess());
    server_.ClearRequests();
  }

  void Download(Common::MemoryFile& target, std::int64_t total) {
    opened_.file->Download(progress_, u"file", target, total, done_, cancel_);
  }

  std::string body_;
  Opened opened_;
  RecordingProgress progress_;
  std::uint64_t done_ = 0;
  Common::Event cancel_{false, false};
};

TEST_F(DownloadTest, AShorterTargetIsResumed) {
  const auto target = TargetHolding(body_.substr(0, 1000));
  Download(*target, 200000);
  EXPECT_EQ(Content(*target), body_);
  EXPECT_EQ(server_.Requests(), std::vector<RequestRecord>{Get("/file", "1000-199999")});
  ASSERT_FALSE(progress_.percents.empty());
  EXPECT_EQ(progress_.percents.front(), 0u);  // 1000 of 200000
  EXPECT_EQ(progress_.percents.back(), 100u);
  EXPECT_EQ(done_, 200000u);
  EXPECT_EQ(progress_.names.back(), u"file");
  EXPECT_TRUE(opened_.file->GetLastError().IsSuccess());
}

// The stream of a read stays open between reads; a download on the same handle ends it,
// and a read after the download starts its own.
TEST_F(DownloadTest, ADownloadAndReadsShareTheHandleInTurn) {
  WebFile& file = *opened_.file;
  char buffer[1000];
  std::uint64_t count = 0;
  ASSERT_TRUE(file.Read(buffer, sizeof buffer, count));
  const auto target = CreateMemoryFile();
  Download(*target, 200000);
  EXPECT_EQ(Content(*target), body_);
  file.Seek(150000);
  ASSERT_TRUE(file.Read(buffer, sizeof buffer, count));
  EXPECT_EQ(std::string(buffer, count), body_.substr(150000, 1000));
  EXPECT_EQ(server_.Requests(),
            (std::vector<RequestRecord>{Get("/file", "0-199999"), Get("/file", "0-199999"),
                                        Get("/file", "150000-199999")}));
  EXPECT_TRUE(file.GetLastError().IsSuccess());
}

TEST_F(DownloadTest, ACompleteTargetSendsNoRequestAndReportsAllDone) {
  const auto target = TargetHolding(body_);
  Download(*target, 200000);
  EXPECT_TRUE(server_.Requests().empty());
  EXPECT_EQ(progress_.percents, std::vector<std::uint32_t>{100});
  EXPECT_EQ(Content(*target), body_);
}

TEST_F(DownloadTest, ALongerTargetIsEmptiedAndFetchedWhole) {
  const auto target = TargetHolding(body_ + "surplus");
  Download(*target, 200000);
  EXPECT_EQ(Content(*target), body_);
  EXPECT_EQ(server_.Requests(), std::vector<RequestRecord>{Get("/file", "0-199999")});
}

TEST_F(DownloadTest, ACutTransferIsResumedAfterWhatItWrote) {
  server_.Put("/file", {.body = body_, .cutAfter = 70000, .misbehaviours = 1});
  const auto target = CreateMemoryFile();
  Download(*target, 200000);
  EXPECT_EQ(Content(*target), body_);
  EXPECT_EQ(server_.Requests(),
            (std::vector<RequestRecord>{Get("/file", "0-199999"), Get("/file", "70000-199999")}));
  EXPECT_EQ(done_, 200000u);
}

TEST_F(DownloadTest, AResumeAnsweredWithTheWholeFileStartsTheTargetOver) {
  // The server sends the whole file, which may have changed since the target got its bytes.
  server_.Put("/file", {.body = body_, .ignoreRanges = true});
  const auto target = TargetHolding(std::string(123456, 'x'));
  Download(*target, 200000);
  EXPECT_EQ(Content(*target), body_);
  EXPECT_EQ(done_, 200000u);
  EXPECT_EQ(progress_.percents.back(), 100u);
  EXPECT_EQ(server_.Requests(), std::vector<RequestRecord>{Get("/file", "123456-199999")});
}

TEST_F(DownloadTest, AnAnswerForAnotherRangeOrFileFailsTheTransferBeforeAnyByteIsWritten) {
  const std::string held = body_.substr(0, 1000);
  const struct {
    const char* label;
    Resource resource;  // its body is the file
  } cases[] = {
      {"range shifted back", {.rangeShift = -1000, .misbehaviours = 1}},
      {"range shifted on", {.rangeShift = 1, .misbehaviours = 1}},
      {"another total", {.declaredTotal = 300000, .misbehaviours = 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Resource resource = c.resource;
    resource.body = body_;
    // Retried once: the second answer is sound.
    server_.Put("/file", resource);
    server_.ClearRequests();
    Opened retried = Open(server_.Url("/file"), {true});
    server_.ClearRequests();
    auto target = TargetHolding(held);
    retried.file->Download(progress_, u"file", *target, 200000, done_, cancel_);
    EXPECT_EQ(Content(*target), body_);
    EXPECT_EQ(server_.Requests(), (std::vector<RequestRecord>{Get("/file", "1000-199999"),
                                                              Get("/file", "1000-199999")}));
    EXPECT_EQ(retried.retry->urls, std::vector<std::string>{server_.Url("/file")});

    // Refused: the failure stays and the target holds what it held.
    server_.Put("/file", resource);
    Opened refused = Open(server_.Url("/file"));
    target = TargetHolding(held);
    refused.file->Download(progress_, u"file", *target, 200000, done_, cancel_);
    const Common::Error& error = refused.file->GetLastError();
    EXPECT_EQ(Chain(error),
              (std::vector<std::uint32_t>{kReadFailed, kWebTransferFailed, kWebLibcurlError}));
    ASSERT_NE(error.GetHead(), nullptr);
    EXPECT_STREQ(error.GetHead()->function, "Download");
    EXPECT_EQ(Content(*target), held);
  }
}

TEST_F(DownloadTest, ATargetThatTakesNoMoreFailsTheTransferAndStopsItsRetry) {
  const auto target = CreateMemoryFile(1000);
  try {
    Download(*target, 200000);
    FAIL() << "the failed target was not reported";
  } catch (const Common::Error& error) {
    EXPECT_EQ(Chain(error), (std::vector<std::uint32_t>{ToCode(FileErrorCode::SeekFailed),
                                                        ToCode(FileErrorCode::NoSpace)}));
  }
  EXPECT_EQ(opened_.retry->urls.size(), 1u);
  EXPECT_EQ(server_.Requests().size(), 1u);
}

TEST_F(DownloadTest, ARemoteFileOfSizeZeroCannotBeDownloaded) {
  server_.Put("/empty", {.body = ""});
  Opened empty = Open(server_.Url("/empty"));
  ASSERT_TRUE(empty.file->GetLastError().IsSuccess());
  const auto target = CreateMemoryFile();
  try {
    empty.file->Download(progress_, u"empty", *target, 1, done_, cancel_);
    FAIL() << "nothing was thrown";
  } catch (const Common::Error& error) {
    EXPECT_EQ(error.GetCode(), kWebRangeBeyondEnd);
    EXPECT_STREQ(error.GetHead()->function, "Download");
  }
}

TEST_F(DownloadTest, ASignalledCancelAbortsTheTransferAndIsCleared) {
  const auto target = CreateMemoryFile();
  cancel_.Set();
  try {
    Download(*target, 200000);
    FAIL() << "nothing was thrown";
  } catch (const Common::Error& error) {
    EXPECT_EQ(error.GetCode(), kWebCancelled);
    EXPECT_STREQ(error.GetHead()->function, "Perform");
  }
  EXPECT_FALSE(cancel_.Wait(0));
  EXPECT_TRUE(opened_.retry->urls.empty());
}

// The cancel comes from another thread once the server has the request it holds back.
TEST(WebFileCancelTest, ACancelEndsTheProbeOrAReadInProgressWithoutRetry) {
  using namespace std::chrono_literals;
  for (const bool duringProbe : {true, false}) {
    SCOPED_TRACE(duringProbe ? "probe" : "read");
    HttpServer server;
    server.Put("/file", {.body = Bytes(1000), .latency = duringProbe ? 60s : 0s});
    auto cancel = std::make_shared<Common::Event>(true, false);
    auto retry = std::make_shared<ScriptedRetry>(std::vector<bool>(10, true));
    std::unique_ptr<WebFile> file;
    std::thread canceller([&] {
      ASSERT_TRUE(server.WaitForRequests(duringProbe ? 1 : 2, 30s));
      cancel->Set();
    });
    try {
      file = std::make_unique<WebFile>(server.Url("/file"), "", nullptr, retry, cancel);
      ASSERT_FALSE(duringProbe) << "the probe was not cancelled";
      server.Put("/file", {.body = Bytes(1000), .latency = 60s});
      char buffer[100];
      std::uint64_t count = 0;
      file->Read(buffer, sizeof buffer, count);
      ADD_FAILURE() << "the read was not cancelled";
    } catch (const Common::Error& error) {
      EXPECT_EQ(error.GetCode(), kWebCancelled);
    }
    canceller.join();
    EXPECT_TRUE(retry->urls.empty());
    EXPECT_EQ(server.Requests().size(), duringProbe ? 1u : 2u);
  }
}

// A cancel that comes while a stream is open ends it without retry: one set between two
// reads at the next read, one set while the transfer runs (before the stall that would
// hold it) by the transfer's progress check.
TEST(WebFileCancelTest, ACancelEndsAnOpenStream) {
  for (const bool duringTransfer : {false, true}) {
    SCOPED_TRACE(duringTransfer ? "during the transfer" : "between reads");
    HttpServer server;
    server.Put("/file", {.body = Bytes(1 << 20), .stallAfter = 100000});
    auto cancel = std::make_shared<Common::Event>(true, false);
    auto retry = std::make_shared<ScriptedRetry>(std::vector<bool>(10, true));
    auto easy = std::make_unique<RecordingEasy>();
    RecordingEasy& recorded = *easy;
    WebFile file(std::move(easy), server.Url("/file"), "", nullptr, retry, cancel);
    std::vector<char> buffer(65536);
    std::uint64_t count = 0;
    ASSERT_TRUE(file.Read(buffer.data(), buffer.size(), count));
    if (duringTransfer) {
      recorded.onPiece = [&cancel] { cancel->Set(); };
    } else {
      cancel->Set();
    }
    try {
      file.Read(buffer.data(), buffer.size(), count);
      ADD_FAILURE() << "the read was not cancelled";
    } catch (const Common::Error& error) {
      EXPECT_EQ(error.GetCode(), kWebCancelled);
      EXPECT_STREQ(error.GetHead()->function, duringTransfer ? "Perform" : "Read");
    }
    EXPECT_TRUE(retry->urls.empty());
    EXPECT_EQ(server.Requests().size(), 2u);
  }
}

TEST(WebFileCancelTest, AFileCancelledBeforeItsProbeSendsNothing) {
  HttpServer server;
  server.Put("/file", {.body = "content"});
  auto cancel = std::make_shared<Common::Event>(true, false);
  WebFile(server.Url("/file"), "", nullptr, nullptr, cancel).Cancel();
  EXPECT_TRUE(cancel->Wait(0));
  server.ClearRequests();
  try {
    WebFile file(server.Url("/file"), "", nullptr, nullptr, cancel);
    ADD_FAILURE() << "nothing was thrown";
  } catch (const Common::Error& error) {
    EXPECT_EQ(error.GetCode(), kWebCancelled);
  }
  EXPECT_TRUE(server.Requests().empty());
}

TEST(WebFileProxyTest, TheProxyReceivesLoginAndPasswordAsGiven) {
  HttpServer proxy({.proxy = true, .proxyRequiresCredentials = true});
  proxy.Put("/file", {.body = "proxied"});
  auto settings = std::make_shared<Network::HttpProxySettings>();
  settings->host = "127.0.0.1";
  settings->port = proxy.Port();
  settings->login = "us:er{1}";
  settings->password = "p@ss {0}:";
  // Nothing listens on the origin's port: only the proxy can answer.
  Opened opened = Open("http://127.0.0.1:9/file", {}, "", settings);
  ASSERT_TRUE(opened.file->GetLastError().IsSuccess())
      << Narrow(opened.file->GetLastError().GetMessage());
  EXPECT_EQ(ReadAll(*opened.file, 100), "proxied");
  const std::vector<RequestRecord> requests = proxy.Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back(),
            (RequestRecord{"GET", "/file", "bytes=0-6", "us:er{1}:p@ss {0}:", true}));
}

TEST(WebFileProxyTest, ALoginWithoutPasswordSendsNoCredentials) {
  HttpServer proxy({.proxy = true});
  proxy.Put("/file", {.body = "proxied"});
  auto settings = std::make_shared<Network::HttpProxySettings>();
  settings->host = "127.0.0.1";
  settings->port = proxy.Port();
  settings->login = "user";
  Opened opened = Open("http://127.0.0.1:9/file", {}, "", settings);
  EXPECT_EQ(ReadAll(*opened.file, 100), "proxied");
  EXPECT_EQ(proxy.Requests(),
            (std::vector<RequestRecord>{{"HEAD", "/file", "", "", true},
                                        {"GET", "/file", "bytes=0-6", "", true}}));
}

TEST(WebFileProxyTest, AnHttpsProxyIsSpokenToOverTls) {
  HttpServer proxy(
      {.certificateFile = kPki + "/server.pem", .keyFile = kPki + "/server.key", .proxy = true});
  proxy.Put("/file", {.body = "tunnelled"});
  auto settings = std::make_shared<Network::HttpProxySettings>();
  settings->scheme = "https";
  settings->host = "127.0.0.1";
  settings->port = proxy.Port();
  Opened opened = Open("http://127.0.0.1:9/file", {}, kPki + "/ca.pem", settings);
  EXPECT_EQ(ReadAll(*opened.file, 100), "tunnelled");
  EXPECT_EQ(proxy.Requests().size(), 2u);
}

TEST(WebFileUrlTest, DisplayedUrlsLoseUserInformationQueryAndFragment) {
  const struct {
    const char* url;
    const char* shown;
  } cases[] = {
      {"https://u:p@host:8443/a/b?x=1#f", "https://host:8443/a/b"},
      {"http://host/path", "http://host/path"},
      {"http://host?q", "http://host/"},
      {"http://[::1]:8080/x?t=secret", "http://[::1]:8080/x"},
      {"host/p?q", "http://host/p"},
      {"", ""},
      // User information that holds a character ending an authority elsewhere: libcurl
      // refuses the URL, and nothing of it but the scheme is shown.
      {"http://user:pa/ss@host/build", "http://\u2026"},
      {"http://user:pa?ss@host/build", "http://\u2026"},
      {"http://user:pa#ss@host/build", "http://\u2026"},
      {"http://a@b@host/p@q", "http://\u2026"},
      {"https://u:p@host:99999/x", "https://\u2026"},
      {"u:p@h://x", "://\u2026"},
  };
  for (const auto& c : cases) EXPECT_EQ(Detail::UrlForDisplay(c.url), c.shown) << c.url;
}

}  // namespace
}  // namespace EnterpriseInstaller
