// The test server as a program: serves files by path until its standard input closes.
//
//   wendrel_test_http_server [--tls CERT KEY] [--proxy] [--latency MS] /path=FILE...
//
// It prints "port <n>" once it listens. The files named after "--latency" are answered MS
// milliseconds late. Each line "requests" on its standard input prints "requests <n>", the
// number of requests logged since the previous such line; when its input closes it prints
// the requests logged since then, one "request METHOD PATH [RANGE]" line each.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/test_http_server/test_http_server.h"

int main(int argc, char** argv) {
  TestSupport::HttpServer::Options options;
  struct File {
    std::string path;
    std::string file;
    std::chrono::milliseconds latency;
  };
  std::vector<File> files;
  std::chrono::milliseconds latency{0};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--tls" && i + 2 < argc) {
      options.certificateFile = argv[++i];
      options.keyFile = argv[++i];
    } else if (arg == "--proxy") {
      options.proxy = true;
    } else if (arg == "--latency" && i + 1 < argc) {
      latency = std::chrono::milliseconds(std::strtol(argv[++i], nullptr, 10));
    } else if (const std::size_t equals = arg.find('='); arg[0] == '/' && equals != arg.npos) {
      files.push_back({arg.substr(0, equals), arg.substr(equals + 1), latency});
    } else {
      std::fprintf(stderr, "usage: %s [--tls CERT KEY] [--proxy] [--latency MS] /path=FILE...\n",
                   argv[0]);
      return 2;
    }
  }
  TestSupport::HttpServer server(options);
  for (const File& file : files) {
    std::ifstream in(file.file, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", file.file.c_str());
      return 1;
    }
    server.Put(file.path, {.body = std::string(std::istreambuf_iterator<char>(in), {}),
                           .latency = file.latency});
  }
  std::printf("port %u\n", static_cast<unsigned>(server.Port()));
  std::fflush(stdout);
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line != "requests") continue;
    std::printf("requests %zu\n", server.Requests().size());
    std::fflush(stdout);
    server.ClearRequests();
  }
  for (const TestSupport::RequestRecord& request : server.Requests()) {
    std::printf("request %s %s%s%s\n", request.method.c_str(), request.path.c_str(),
                request.range.empty() ? "" : " ", request.range.c_str());
  }
  return 0;
}
