// A small HTTP and HTTPS server on 127.0.0.1 for the download tests, the demo and benchmarks.
#pragma once

// The server listens on a port that the system chooses and serves in-memory resources by
// path, each with the misbehaviour a test needs: an encoding on HEAD answers, ranges
// ignored, a fixed status, a redirect, a connection cut or stalled after some bytes, a short,
// misplaced or overlong 206, one whose "Content-Range" understates its body or names another
// total, an odd "Content-Length", a latency. It answers HEAD and GET, the
// latter with single byte ranges. In proxy mode it also takes requests in absolute form, as a
// forward proxy gets them, may ask for proxy credentials, and answers them from its own resources.
// Every request is logged; one thread per connection serves it.
//
//   TestSupport::HttpServer server;
//   server.Put("/file", {.body = "content"});
//   curl(server.Url("/file"));
//   server.Requests();  // {{"GET", "/file", ...}}

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace TestSupport {

struct Resource {
  enum class Length {
    kExact,     // the length of what is sent
    kMissing,   // no header; the connection closes after the body
    kNegative,  // "-1"; the connection closes after the body
    kHuge,      // a number beyond 64 bits; the connection closes after the body
  };

  std::string body;
  // "Content-Encoding" of HEAD answers; empty for none.
  std::string headEncoding;
  // A ranged GET gets 200 and the whole body.
  bool ignoreRanges = false;
  // When not 0 every request gets this status, "Location" when given, and no body.
  int status = 0;
  std::string location;
  Length length = Length::kExact;
  // When not negative, GET answers close the connection after this many body bytes, for
  // the first `misbehaviours` answers.
  std::int64_t cutAfter = -1;
  // When not negative, 206 answers bring at most this many bytes and say so in their
  // headers, for the first `misbehaviours` answers.
  std::int64_t shortRange = -1;
  // When not 0, 206 answers serve a range this many bytes further on (back when negative),
  // kept within the body, and say so in their headers, for the first `misbehaviours` answers.
  std::int64_t rangeShift = 0;
  // When not 0, 206 answers carry this many invented bytes after the asked range, and say
  // so in their headers, for the first `misbehaviours` answers.
  std::int64_t rangeSurplus = 0;
  // When not negative, 206 answers name only this many bytes of their range in their
  // "Content-Range" and send the whole range all the same, for the first `misbehaviours`
  // answers.
  std::int64_t declaredRange = -1;
  // When not negative, 206 answers name this total in their "Content-Range" in place of the
  // body's size (a file that changed), for the first `misbehaviours` answers.
  std::int64_t declaredTotal = -1;
  // When not negative, GET answers send this many body bytes and then nothing more, the
  // connection held open until the server ends, for the first `misbehaviours` answers.
  std::int64_t stallAfter = -1;
  int misbehaviours = 1 << 30;
  // Waited before each answer.
  std::chrono::milliseconds latency{0};
};

struct RequestRecord {
  std::string method;
  std::string path;   // with the query, without scheme and authority
  std::string range;  // the "Range" header's value, empty when none
  // The decoded "Proxy-Authorization" of the Basic scheme ("login:password"); empty when
  // none came.
  std::string proxyCredentials;
  bool absoluteForm = false;  // the target named scheme and authority, as to a proxy

  friend bool operator==(const RequestRecord&, const RequestRecord&) = default;
};

class HttpServer {
 public:
  struct Options {
    // Both PEM files make an HTTPS server.
    std::string certificateFile;
    std::string keyFile;
    bool proxy = false;
    // In proxy mode: requests without "Proxy-Authorization" get 407 and a Basic challenge.
    bool proxyRequiresCredentials = false;
  };

  HttpServer() : HttpServer(Options()) {}
  // Aborts the program when it cannot listen: no test could run without it.
  explicit HttpServer(const Options& options);
  // Ends every connection and waits for the threads.
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  void Put(const std::string& path, Resource resource);

  std::uint16_t Port() const noexcept { return port_; }
  // "http://127.0.0.1:<port><path>", or "https://..." for an HTTPS server.
  std::string Url(const std::string& path) const;

  std::vector<RequestRecord> Requests() const;
  void ClearRequests();
  // Waits until `count` requests were logged in all; false when `timeout` passed first.
  bool WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;
  // Calls `listener` with each request once it is logged, before it is answered, on the
  // thread that serves it: a test acts on the arrival of a request (empty: no listener).
  void OnRequest(std::function<void(const RequestRecord&)> listener);

 private:
  class Connection;

  void AcceptLoop();
  void Serve(int socket);
  // Answers one request; false when the connection is to close.
  bool Answer(Connection& connection, const std::string& head);
  void Pause(std::chrono::milliseconds latency);
  // Until the server ends.
  void Stall();

  Options options_;
  std::shared_ptr<void> tls_;  // the SSL_CTX of an HTTPS server
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::thread acceptor_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool stopping_ = false;
  // Shared with the connections that answer from them, so that no answer copies a body and
  // a Put meanwhile leaves theirs alone.
  std::map<std::string, std::shared_ptr<Resource>> resources_;
  std::vector<RequestRecord> requests_;
  // Shared with the answers that call it, so that a new listener leaves theirs alone.
  std::shared_ptr<const std::function<void(const RequestRecord&)>> requestListener_;
  std::set<int> open_;
  std::vector<std::thread> connections_;
};

}  // namespace TestSupport
