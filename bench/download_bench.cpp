// Benchmark of the signed installer's download road beside curl and sha256sum on loopback HTTPS.
//
// Both sides fetch the same signed files (payloads of 10 and 100 MiB, signed by wendrel_sign
// with the test key) from the test server, started as a program of its own, over HTTPS with
// the test CA, and write them into one directory of the benchmark. Each sample of ours is a
// fresh child (this program again, started with "--extract-child") that runs
// SignedLinuxWebInstallationFiles::Extract of "linux_agent", in a private mount namespace
// with a tmpfs over /var/lib where it may make one, and reports its wall time, its user
// plus system CPU and its VmHWM. The peer is `curl -sf -o FILE --cacert CA URL` followed by
// `sha256sum FILE`, timed as one pair, with the CPU of both summed and the larger peak
// resident size of the two. The server's log gives the requests of each sample. The latency
// cases make the server wait 25 ms or 100 ms before every answer, as a wide-area link would.
// Every case reports medians of its repetitions, and the program ends with the tables of
// ratios, peaks and requests and their targets.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/common/string_utils.h"
#include "core/file/unix/posix_dir.h"
#include "enterprise/installer/installation_files/impl/http_proxy_settings.h"
#include "enterprise/installer/installation_files/impl/signed_linux_web_installation_files.h"
#include "enterprise/installer/installation_files/impl/unattended_retry.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kChildMode[] = "--extract-child";
constexpr char kInstallerName[] = "linux_agent";
// The 100 MiB file is also served behind each latency, below a path prefix of its own.
struct Latency {
  const char* prefix;
  int milliseconds;
};
constexpr Latency kLatencies[] = {{"/latency25ms", 25}, {"/latency100ms", 100}};
constexpr int kRepetitions = 5;
constexpr std::int64_t kMiB = 1 << 20;

double Seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

double CpuSeconds(const rusage& usage) { return Seconds(usage.ru_utime) + Seconds(usage.ru_stime); }

// "VmHWM" of /proc/self/status in KiB; 0 when it cannot be read.
long PeakResidentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

// ---- The child that runs our side -------------------------------------------------------

// Extracts the installer below `baseUrl` into `directory` and prints "wall cpu vmhwm".
int RunExtractChild(Clock::time_point started, const char* baseUrl, const char* caFile,
                    const char* directory) {
  // Where the namespace or the tmpfs cannot be had, the object's temporary directory goes
  // under the real /var/lib, as on the road, and is removed with the object.
  if (unshare(CLONE_NEWNS) == 0 &&
      mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0) {
    mount("tmpfs", "/var/lib", "tmpfs", 0, "mode=0755");
  }
  try {
    posix_dir target(directory);
    EnterpriseInstaller::SignedLinuxWebInstallationFiles files(
        Common::StringFromUtf8(baseUrl), caFile, std::make_shared<Network::HttpProxySettings>(),
        std::make_shared<EnterpriseInstaller::UnattendedRetry>(30, 1000));
    files.Extract(Common::StringFromUtf8(kInstallerName), &target);
  } catch (const Common::Error& error) {
    std::fprintf(stderr, "extract failed: 0x%X %s\n", error.GetCode(),
                 Common::Utf16ToUtf8String(error.GetMessage().c_str()).c_str());
    for (Common::Error cause = error.GetSubError(); !cause.IsSuccess();
         cause = cause.GetSubError()) {
      std::fprintf(stderr, "  cause: 0x%X %s\n", cause.GetCode(),
                   Common::Utf16ToUtf8String(cause.GetMessage().c_str()).c_str());
    }
    return 1;
  }
  const double wall = std::chrono::duration<double>(Clock::now() - started).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%.6f %.6f %ld\n", wall, CpuSeconds(usage), PeakResidentKiB());
  return 0;
}

// ---- Children of the parent -------------------------------------------------------------

struct Finished {
  int status = -1;
  rusage usage{};
  std::string output;

  bool Succeeded() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }
};

// Duplicates `from` onto `to` in a child before it execs; false when that failed.
bool Redirect(int from, int to) { return from >= 0 && dup2(from, to) == to; }

// A started program: `args` (the first a full path) with its standard input from the pipe
// `Input()` writes to (or /dev/null) and its output into the pipe `Output()` reads.
class Child {
 public:
  Child(const std::vector<std::string>& args, bool withInput) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    int output[2];
    int input[2] = {-1, -1};
    if (pipe2(output, O_CLOEXEC) != 0 || (withInput && pipe2(input, O_CLOEXEC) != 0)) {
      throw std::runtime_error("pipe failed");
    }
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      const int in = withInput ? input[0] : open("/dev/null", O_RDONLY);
      if (!Redirect(in, 0) || !Redirect(output[1], 1)) _exit(126);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(output[1]);
    output_ = fdopen(output[0], "r");
    if (withInput) {
      close(input[0]);
      input_ = fdopen(input[1], "w");
    }
  }
  ~Child() {
    if (pid_ > 0) Wait();
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  FILE* Input() const { return input_; }
  FILE* Output() const { return output_; }

  // Closes its input, reads the rest of its output and waits for its end.
  Finished Wait() {
    Finished finished;
    if (input_ != nullptr) std::fclose(std::exchange(input_, nullptr));
    char buffer[4096];
    for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, output_)) > 0;) {
      finished.output.append(buffer, count);
    }
    std::fclose(std::exchange(output_, nullptr));
    while (wait4(std::exchange(pid_, -1), &finished.status, 0, &finished.usage) < 0 &&
           errno == EINTR) {
    }
    return finished;
  }

 private:
  pid_t pid_ = -1;
  FILE* input_ = nullptr;
  FILE* output_ = nullptr;
};

Finished Run(const std::vector<std::string>& args) { return Child(args, false).Wait(); }

// The full path of a program found through PATH, or empty.
std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string directories = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t begin = 0;
  for (;;) {
    const std::size_t end = directories.find(':', begin);
    const std::string candidate =
        directories.substr(begin, end == std::string::npos ? end : end - begin) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (end == std::string::npos) return {};
    begin = end + 1;
  }
}

// ---- The served files -------------------------------------------------------------------

std::string Sha256HexOfFile(const std::string& path) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                  EVP_MD_CTX_free);
  std::ifstream in(path, std::ios::binary);
  if (!in || !context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("cannot hash " + path);
  }
  std::vector<char> block(1 << 20);
  while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
    EVP_DigestUpdate(context.get(), block.data(), static_cast<std::size_t>(in.gcount()));
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_DigestFinal_ex(context.get(), digest, &size);
  std::string hex;
  char byte[3];
  for (unsigned int i = 0; i < size; ++i) {
    std::snprintf(byte, sizeof byte, "%02x", digest[i]);
    hex += byte;
  }
  return hex;
}

// Bytes no encoding could shrink, the same in every run.
void WritePayload(const std::string& path, std::int64_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::vector<std::uint64_t> block(8192);
  std::uint64_t state = 0x9E3779B97F4A7C15ULL;
  for (std::int64_t written = 0; written < size;) {
    for (std::uint64_t& word : block) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      word = state;
    }
    const std::int64_t bytes =
        std::min<std::int64_t>(size - written, static_cast<std::int64_t>(block.size() * 8));
    out.write(reinterpret_cast<const char*>(block.data()), bytes);
    written += bytes;
  }
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

struct Served {
  std::uint64_t size = 0;
  std::string sha256;
};

// The signed files, the test server that serves them and the benchmark's directory, made
// once. The server is a process of its own, so that this one stays small: a child forked
// from it starts with its resident pages, which the peak of a program's use would count.
class Fixture {
 public:
  Fixture() {
    try {
      Prepare();
    } catch (const std::exception& failure) {
      error_ = failure.what();
    }
  }
  ~Fixture() {
    server_.reset();
    std::error_code ignored;
    if (!directory_.empty()) std::filesystem::remove_all(directory_, ignored);
  }
  Fixture(const Fixture&) = delete;
  Fixture& operator=(const Fixture&) = delete;

  const std::string& Error() const { return error_; }
  const Served& File(int mebibytes) const { return served_.at(mebibytes); }
  std::string Url(const std::string& prefix, int mebibytes) const {
    return "https://127.0.0.1:" + std::to_string(port_) + prefix + "/" + std::to_string(mebibytes);
  }
  std::string CaFile() const { return std::string(WENDREL_TEST_PKI_DIR) + "/ca.pem"; }
  // Ours extracts into its own directory; the peer writes beside it.
  std::string OursDirectory() const { return directory_ + "/wendrel"; }
  std::string OursFile() const { return OursDirectory() + "/" + kInstallerName; }
  std::string PeerFile() const { return directory_ + "/curl_" + kInstallerName; }
  const std::string& Curl() const { return curl_; }
  const std::string& Sha256sum() const { return sha256sum_; }

  // The requests the server logged since the last call; -1 when it did not say.
  double TakeRequestCount() {
    std::fputs("requests\n", server_->Input());
    std::fflush(server_->Input());
    unsigned long count = 0;
    return std::fscanf(server_->Output(), " requests %lu", &count) == 1 ? static_cast<double>(count)
                                                                        : -1;
  }

 private:
  void Prepare() {
    if (!WENDREL_SIGNING_KEYS_ARE_TEST_KEYS) {
      throw std::runtime_error(
          "built with real signing keys: the test key signs nothing it accepts");
    }
    curl_ = FindProgram("curl");
    sha256sum_ = FindProgram("sha256sum");
    if (curl_.empty() || sha256sum_.empty()) throw std::runtime_error("curl or sha256sum missing");
    std::string base = (std::filesystem::temp_directory_path() / "download_bench.XXXXXX").string();
    if (mkdtemp(base.data()) == nullptr) throw std::runtime_error("cannot make " + base);
    directory_ = base;
    std::filesystem::create_directory(OursDirectory());
    std::vector<std::string> server = {WENDREL_TEST_HTTP_SERVER_PROGRAM, "--tls",
                                       std::string(WENDREL_TEST_PKI_DIR) + "/server.pem",
                                       std::string(WENDREL_TEST_PKI_DIR) + "/server.key"};
    std::string latencyFile;
    for (const int mebibytes : {10, 100}) {
      const std::string payload = directory_ + "/payload";
      const std::string signedFile = directory_ + "/signed_" + std::to_string(mebibytes);
      WritePayload(payload, mebibytes * kMiB);
      const Finished signer =
          Run({WENDREL_SIGN_PROGRAM, std::string(WENDREL_TEST_KEY_DIR) + "/signing_key1.pem",
               payload, signedFile});
      std::filesystem::remove(payload);
      if (!signer.Succeeded()) throw std::runtime_error("wendrel_sign failed");
      served_[mebibytes] = {std::filesystem::file_size(signedFile), Sha256HexOfFile(signedFile)};
      const std::string path = "/" + std::to_string(mebibytes) + "/" + kInstallerName;
      server.push_back(path + "=" + signedFile);
      if (mebibytes == 100) latencyFile = path + "=" + signedFile;
    }
    // Each "--latency" holds for the files named after it.
    for (const Latency& latency : kLatencies) {
      server.push_back("--latency");
      server.push_back(std::to_string(latency.milliseconds));
      server.push_back(latency.prefix + latencyFile);
    }
    server_ = std::make_unique<Child>(server, true);
    unsigned port = 0;
    if (std::fscanf(server_->Output(), "port %u", &port) != 1) {
      throw std::runtime_error("the test server did not start");
    }
    port_ = port;
    // The server holds the files in memory now.
    for (const auto& [mebibytes, served] : served_) {
      std::filesystem::remove(directory_ + "/signed_" + std::to_string(mebibytes));
    }
  }

  std::string error_;
  std::string directory_;
  std::string curl_;
  std::string sha256sum_;
  std::map<int, Served> served_;
  std::unique_ptr<Child> server_;
  unsigned port_ = 0;
};

Fixture& GetFixture() {
  static Fixture fixture;
  return fixture;
}

void Report(benchmark::State& state, double wall, double cpu, double requests, double vmhwm) {
  state.SetIterationTime(wall);
  state.counters["wall_s"] = wall;
  state.counters["cpu_s"] = cpu;
  state.counters["requests"] = requests;
  state.counters["vmhwm_kib"] = vmhwm;
}

// ---- The cases ----------------------------------------------------------------------------

// The child's clock starts in its main, after the exec (a millisecond or two); the peer's
// pair is timed from here, both of its execs included.
void Ours(benchmark::State& state, const std::string& prefix) {
  Fixture& fixture = GetFixture();
  if (!fixture.Error().empty()) return state.SkipWithError(fixture.Error().c_str());
  const int mebibytes = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::filesystem::remove(fixture.OursFile());
    fixture.TakeRequestCount();
    const Finished child = Run({"/proc/self/exe", kChildMode, fixture.Url(prefix, mebibytes),
                                fixture.CaFile(), fixture.OursDirectory()});
    double wall = 0;
    double cpu = 0;
    long vmhwm = 0;
    if (!child.Succeeded() ||
        std::sscanf(child.output.c_str(), "%lf %lf %ld", &wall, &cpu, &vmhwm) != 3) {
      return state.SkipWithError("the extracting child failed");
    }
    std::error_code missing;
    if (std::filesystem::file_size(fixture.OursFile(), missing) != fixture.File(mebibytes).size) {
      return state.SkipWithError("the extracted file has another size");
    }
    Report(state, wall, cpu, fixture.TakeRequestCount(), static_cast<double>(vmhwm));
  }
}

void Peer(benchmark::State& state, const std::string& prefix) {
  Fixture& fixture = GetFixture();
  if (!fixture.Error().empty()) return state.SkipWithError(fixture.Error().c_str());
  const int mebibytes = static_cast<int>(state.range(0));
  const std::string file = fixture.PeerFile();
  for (auto _ : state) {
    std::filesystem::remove(file);
    fixture.TakeRequestCount();
    const Clock::time_point start = Clock::now();
    const Finished curl = Run({fixture.Curl(), "-sf", "-o", file, "--cacert", fixture.CaFile(),
                               fixture.Url(prefix, mebibytes) + "/" + kInstallerName});
    const Finished sum = Run({fixture.Sha256sum(), file});
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    if (!curl.Succeeded() || !sum.Succeeded())
      return state.SkipWithError("curl or sha256sum failed");
    if (sum.output.rfind(fixture.File(mebibytes).sha256, 0) != 0) {
      return state.SkipWithError("sha256sum printed another digest");
    }
    Report(state, wall, CpuSeconds(curl.usage) + CpuSeconds(sum.usage), fixture.TakeRequestCount(),
           static_cast<double>(std::max(curl.usage.ru_maxrss, sum.usage.ru_maxrss)));
  }
}

// ---- Ratio table --------------------------------------------------------------------------

struct Medians {
  double wall = 0;
  double cpu = 0;
  double requests = 0;
  double vmhwm = 0;
};

// One row: ours over the peer's median of one counter, against a target (0: reported only).
struct Ratio {
  const char* label;
  const char* ours;
  const char* peer;
  double Medians::*measure;
  double target;
};

constexpr Ratio kRatios[] = {
    {"wall 100 MiB", "Download/wendrel/100", "Download/curl_sha256sum/100", &Medians::wall, 1.5},
    {"cpu 100 MiB", "Download/wendrel/100", "Download/curl_sha256sum/100", &Medians::cpu, 1.5},
    {"wall 10 MiB", "Download/wendrel/10", "Download/curl_sha256sum/10", &Medians::wall, 0},
    {"cpu 10 MiB", "Download/wendrel/10", "Download/curl_sha256sum/10", &Medians::cpu, 0},
    {"wall 100 MiB, 25 ms latency", "Download/wendrel_latency25ms/100",
     "Download/curl_sha256sum_latency25ms/100", &Medians::wall, 1.5},
    {"cpu 100 MiB, 25 ms latency", "Download/wendrel_latency25ms/100",
     "Download/curl_sha256sum_latency25ms/100", &Medians::cpu, 0},
    {"wall 100 MiB, 100 ms latency", "Download/wendrel_latency100ms/100",
     "Download/curl_sha256sum_latency100ms/100", &Medians::wall, 0},
    {"cpu 100 MiB, 100 ms latency", "Download/wendrel_latency100ms/100",
     "Download/curl_sha256sum_latency100ms/100", &Medians::cpu, 0},
};

// The peak resident size at 100 MiB over the one at 10 MiB must stay below this.
constexpr double kVmHwmGrowthLimitKiB = 1024;
// The peak at 10 MiB of the road that fetched every 64 KiB with a request of its own,
// measured with this benchmark; the streamed road may hold at most 1 MiB more.
constexpr double kVmHwmAt10MiBOfBlockReadsKiB = 16384;
// Requests of ours for a 100 MiB installer, whatever the latency: the size probe, the
// stream, and a tail read if the check ever made one.
constexpr double kRequestLimit = 4;

class RatioReporter final : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal: the table is often kept in a file.
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    // Every case runs one sample per repetition with the child's own clock; the names leave
    // out what those fixed settings would add to them.
    std::vector<Run> shown = runs;
    for (Run& run : shown) {
      run.run_name.iterations.clear();
      run.run_name.repetitions.clear();
      run.run_name.time_type.clear();
    }
    ConsoleReporter::ReportRuns(shown);
    for (const Run& run : shown) {
      if (run.error_occurred || run.run_type != Run::RT_Aggregate ||
          run.aggregate_name != "median") {
        continue;
      }
      auto counter = [&run](const char* name) {
        const auto found = run.counters.find(name);
        return found != run.counters.end() ? found->second.value : 0.0;
      };
      medians_[run.run_name.str()] = {counter("wall_s"), counter("cpu_s"), counter("requests"),
                                      counter("vmhwm_kib")};
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nMedians, ours over curl + sha256sum\n%-30s %12s %12s %8s %7s %6s\n", "measure",
                "ours", "peer", "ratio", "target", "");
    for (const Ratio& ratio : kRatios) {
      const auto ours = medians_.find(ratio.ours);
      const auto peer = medians_.find(ratio.peer);
      if (ours == medians_.end() || peer == medians_.end()) continue;
      const double a = ours->second.*ratio.measure;
      const double b = peer->second.*ratio.measure;
      std::printf("%-30s %12.3f %12.3f %8.2f", ratio.label, a, b, a / b);
      if (ratio.target > 0) {
        std::printf(" %7.2f %6s", ratio.target, a / b <= ratio.target ? "met" : "MISSED");
      }
      std::printf("\n");
    }
    if (medians_.count("Download/wendrel/100") != 0 && medians_.count("Download/wendrel/10") != 0) {
      std::printf("\n%-30s %12s %12s %8s %7s %6s\n", "VmHWM (KiB)", "100 MiB", "10 MiB", "growth",
                  "target", "");
      PrintGrowth("ours", "Download/wendrel/", true);
      PrintGrowth("peer", "Download/curl_sha256sum/", false);
      const double peak = medians_.at("Download/wendrel/10").vmhwm;
      const double limit = kVmHwmAt10MiBOfBlockReadsKiB + kVmHwmGrowthLimitKiB;
      std::printf("%-30s %12s %12.0f %8s %7.0f %6s\n", "ours at 10 MiB", "", peak, "", limit,
                  peak <= limit ? "met" : "MISSED");
    }
    std::printf("\n%-46s %10s %7s %6s\n", "case", "requests", "target", "");
    for (const auto& [name, medians] : medians_) {
      std::printf("%-46s %10.0f", name.c_str(), medians.requests);
      // Ours at 100 MiB, with and without latency.
      if (name.rfind("Download/wendrel", 0) == 0 && name.size() > 4 &&
          name.compare(name.size() - 4, 4, "/100") == 0) {
        std::printf(" %7.0f %6s", kRequestLimit,
                    medians.requests <= kRequestLimit ? "met" : "MISSED");
      }
      std::printf("\n");
    }
  }

 private:
  // VmHWM(100 MiB) - VmHWM(10 MiB) of one side.
  void PrintGrowth(const char* label, const std::string& stem, bool withTarget) const {
    const auto large = medians_.find(stem + "100");
    const auto small = medians_.find(stem + "10");
    if (large == medians_.end() || small == medians_.end()) return;
    const double growth = large->second.vmhwm - small->second.vmhwm;
    std::printf("%-30s %12.0f %12.0f %8.0f", label, large->second.vmhwm, small->second.vmhwm,
                growth);
    if (withTarget) {
      std::printf(" %7s %6s", "<1024", growth < kVmHwmGrowthLimitKiB ? "met" : "MISSED");
    }
    std::printf("\n");
  }

  std::map<std::string, Medians> medians_;
};

void Register(const char* name, void (*side)(benchmark::State&, const std::string&),
              const std::string& prefix, std::initializer_list<int> sizes) {
  benchmark::internal::Benchmark* benchmark = benchmark::RegisterBenchmark(
      name, [side, prefix](benchmark::State& state) { side(state, prefix); });
  for (const int size : sizes) benchmark->Arg(size);
  benchmark->Iterations(1)
      ->Repetitions(kRepetitions)
      ->DisplayAggregatesOnly()
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  const Clock::time_point started = Clock::now();
  if (argc == 5 && std::strcmp(argv[1], kChildMode) == 0) {
    return RunExtractChild(started, argv[2], argv[3], argv[4]);
  }
  Register("Download/wendrel", Ours, "", {10, 100});
  Register("Download/curl_sha256sum", Peer, "", {10, 100});
  for (const Latency& latency : kLatencies) {
    const std::string suffix = std::string("_") + (latency.prefix + 1);
    Register(("Download/wendrel" + suffix).c_str(), Ours, latency.prefix, {100});
    Register(("Download/curl_sha256sum" + suffix).c_str(), Peer, latency.prefix, {100});
  }

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
