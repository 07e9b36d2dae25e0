// The test server as a program: serves files by path until its standard input closes.
//
//   wendrel_test_http_server [--tls CERT KEY] [--proxy] /path=FILE...
//
// It prints "port <n>" once it listens, and every request it answered when it ends.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "tests/support/test_http_server/test_http_server.h"

int main(int argc, char** argv) {
  TestSupport::HttpServer::Options options;
  std::vector<std::pair<std::string, std::string>> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--tls" && i + 2 < argc) {
      options.certificateFile = argv[++i];
      options.keyFile = argv[++i];
    } else if (arg == "--proxy") {
      options.proxy = true;
    } else if (const std::size_t equals = arg.find('='); arg[0] == '/' && equals != arg.npos) {
      files.emplace_back(arg.substr(0, equals), arg.substr(equals + 1));
    } else {
      std::fprintf(stderr, "usage: %s [--tls CERT KEY] [--proxy] /path=FILE...\n", argv[0]);
      return 2;
    }
  }
  TestSupport::HttpServer server(options);
  for (const auto& [path, file] : files) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", file.c_str());
      return 1;
    }
    server.Put(path, {.body = std::string(std::istreambuf_iterator<char>(in), {})});
  }
  std::printf("port %u\n", static_cast<unsigned>(server.Port()));
  std::fflush(stdout);
  std::string ignored;
  while (std::getline(std::cin, ignored)) {
  }
  for (const TestSupport::RequestRecord& request : server.Requests()) {
    std::printf("request %s %s%s%s\n", request.method.c_str(), request.path.c_str(),
                request.range.empty() ? "" : " ", request.range.c_str());
  }
  return 0;
}
