// The test server: listening, TLS, request parsing, the resources' answers and the log.
#include "tests/support/test_http_server/test_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace TestSupport {
namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

[[noreturn]] void Die(const char* what) {
  std::fprintf(stderr, "test_http_server: %s\n", what);
  std::abort();
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string DecodeBase64(const std::string& text) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (const char c : text) {
    const char* at = std::find(kAlphabet, kAlphabet + 64, c);
    if (at == kAlphabet + 64) break;  // '=' or the end of the token
    bits = bits << 6 | static_cast<unsigned>(at - kAlphabet);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  return out;
}

const char* Reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 206:
      return "Partial Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 304:
      return "Not Modified";
    case 307:
      return "Temporary Redirect";
    case 400:
      return "Bad Request";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 407:
      return "Proxy Authentication Required";
    case 416:
      return "Range Not Satisfiable";
    default:
      return "Status";
  }
}

std::string StatusHead(int status, const Headers& headers) {
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\n";
  for (const auto& [name, value] : headers) head += name + ": " + value + "\r\n";
  return head + "\r\n";
}

struct Request {
  std::string method;
  std::string target;  // path and query
  bool absoluteForm = false;
  std::map<std::string, std::string> headers;  // lower-case names
};

bool ParseRequest(const std::string& head, Request& request) {
  std::size_t lineEnd = head.find("\r\n");
  const std::string line = head.substr(0, lineEnd);
  const std::size_t first = line.find(' ');
  const std::size_t second = line.find(' ', first + 1);
  if (first == std::string::npos || second == std::string::npos) return false;
  request.method = line.substr(0, first);
  request.target = line.substr(first + 1, second - first - 1);
  for (const char* scheme : {"http://", "https://"}) {
    if (request.target.rfind(scheme, 0) == 0) {
      request.absoluteForm = true;
      const std::size_t path = request.target.find('/', std::string(scheme).size());
      request.target = path == std::string::npos ? "/" : request.target.substr(path);
    }
  }
  while (lineEnd != std::string::npos) {
    const std::size_t start = lineEnd + 2;
    lineEnd = head.find("\r\n", start);
    const std::string header = head.substr(start, lineEnd - start);
    const std::size_t colon = header.find(':');
    if (colon == std::string::npos) continue;
    std::string value = header.substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    request.headers[Lower(header.substr(0, colon))] = value;
  }
  return true;
}

std::string HeaderOf(const Request& request, const std::string& name) {
  const auto found = request.headers.find(name);
  return found == request.headers.end() ? std::string() : found->second;
}

// A single range "bytes=a-b" or "bytes=a-"; false for anything else.
bool ParseRange(const std::string& value, std::uint64_t& first, std::uint64_t& last) {
  if (value.rfind("bytes=", 0) != 0) return false;
  const std::string bounds = value.substr(6);
  const std::size_t dash = bounds.find('-');
  if (dash == 0 || dash == std::string::npos || bounds.find(',') != std::string::npos) return false;
  char* end = nullptr;
  first = std::strtoull(bounds.c_str(), &end, 10);
  if (end != bounds.c_str() + dash) return false;
  if (dash + 1 == bounds.size()) {
    last = UINT64_MAX;
    return true;
  }
  last = std::strtoull(bounds.c_str() + dash + 1, &end, 10);
  return *end == '\0' && last >= first;
}

}  // namespace

// One accepted socket, plain or TLS.
class HttpServer::Connection {
 public:
  Connection(int socket, SSL_CTX* tls) : socket_(socket) {
    if (tls == nullptr) return;
    ssl_ = SSL_new(tls);
    if (ssl_ == nullptr || SSL_set_fd(ssl_, socket) != 1 || SSL_accept(ssl_) != 1) failed_ = true;
  }
  ~Connection() {
    if (ssl_ != nullptr) {
      if (!failed_) SSL_shutdown(ssl_);
      SSL_free(ssl_);
    }
    ERR_clear_error();
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool Usable() const { return !failed_; }

  long Read(char* buffer, std::size_t size) {
    if (ssl_ == nullptr) return static_cast<long>(recv(socket_, buffer, size, 0));
    return SSL_read(ssl_, buffer, static_cast<int>(size));
  }

  bool Write(std::string_view data) {
    std::size_t done = 0;
    while (done < data.size()) {
      const long n = ssl_ == nullptr ? static_cast<long>(send(socket_, data.data() + done,
                                                              data.size() - done, MSG_NOSIGNAL))
                                     : SSL_write(ssl_, data.data() + done,
                                                 static_cast<int>(data.size() - done));
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

 private:
  int socket_;
  SSL* ssl_ = nullptr;
  bool failed_ = false;
};

HttpServer::HttpServer(const Options& options) : options_(options) {
  // A client that hangs up mid-answer must end the write, not the test program.
  std::signal(SIGPIPE, SIG_IGN);
  if (!options_.certificateFile.empty()) {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (context == nullptr ||
        SSL_CTX_use_certificate_chain_file(context, options_.certificateFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, options_.keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
      Die("cannot load the server certificate");
    }
    tls_ = std::shared_ptr<void>(context, [](void* c) { SSL_CTX_free(static_cast<SSL_CTX*>(c)); });
  }
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) Die("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 64) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    Die("cannot listen on 127.0.0.1");
  }
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

HttpServer::~HttpServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    for (const int socket : open_) shutdown(socket, SHUT_RDWR);
  }
  changed_.notify_all();
  shutdown(listener_, SHUT_RDWR);
  acceptor_.join();
  // No new connection starts once the acceptor has ended.
  for (std::thread& connection : connections_) connection.join();
  close(listener_);
}

void HttpServer::Put(const std::string& path, Resource resource) {
  std::lock_guard lock(mutex_);
  resources_[path] = std::make_shared<Resource>(std::move(resource));
}

std::string HttpServer::Url(const std::string& path) const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<RequestRecord> HttpServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void HttpServer::ClearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

bool HttpServer::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

void HttpServer::OnRequest(std::function<void(const RequestRecord&)> listener) {
  std::lock_guard lock(mutex_);
  requestListener_ =
      listener
          ? std::make_shared<const std::function<void(const RequestRecord&)>>(std::move(listener))
          : nullptr;
}

void HttpServer::AcceptLoop() {
  for (;;) {
    const int socket = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    std::lock_guard lock(mutex_);
    if (stopping_) {
      if (socket >= 0) close(socket);
      return;
    }
    if (socket < 0) continue;
    // Heads and bodies go out as written: a body held back for an acknowledgement that the
    // client delays would add its delay to every answer.
    const int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    open_.insert(socket);
    connections_.emplace_back([this, socket] { Serve(socket); });
  }
}

void HttpServer::Serve(int socket) {
  {
    Connection connection(socket, static_cast<SSL_CTX*>(tls_.get()));
    std::string buffer;
    while (connection.Usable()) {
      std::size_t end;
      while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
        char chunk[4096];
        const long n = connection.Read(chunk, sizeof chunk);
        if (n <= 0) break;
        buffer.append(chunk, static_cast<std::size_t>(n));
      }
      if (end == std::string::npos) break;
      const std::string head = buffer.substr(0, end);
      buffer.erase(0, end + 4);
      if (!Answer(connection, head)) break;
    }
  }
  std::lock_guard lock(mutex_);
  open_.erase(socket);
  close(socket);
}

void HttpServer::Pause(std::chrono::milliseconds latency) {
  if (latency.count() <= 0) return;
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, latency, [this] { return stopping_; });
}

void HttpServer::Stall() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return stopping_; });
}

bool HttpServer::Answer(Connection& connection, const std::string& head) {
  Request request;
  if (!ParseRequest(head, request)) {
    connection.Write(StatusHead(400, {{"Content-Length", "0"}, {"Connection", "close"}}));
    return false;
  }
  const std::string authorization = HeaderOf(request, "proxy-authorization");
  RequestRecord record{
      request.method, request.target, HeaderOf(request, "range"),
      authorization.rfind("Basic ", 0) == 0 ? DecodeBase64(authorization.substr(6)) : std::string(),
      request.absoluteForm};
  std::shared_ptr<const Resource> found;
  std::shared_ptr<const std::function<void(const RequestRecord&)>> listener;
  bool misbehave = false;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(record);
    listener = requestListener_;
    auto at = resources_.find(request.target);
    if (at == resources_.end())
      at = resources_.find(request.target.substr(0, request.target.find('?')));
    if (at != resources_.end()) {
      Resource& stored = *at->second;
      found = at->second;
      const bool ranged = !stored.ignoreRanges && !record.range.empty();
      if (request.method == "GET" &&
          (stored.cutAfter >= 0 || stored.stallAfter >= 0 ||
           (ranged &&
            (stored.shortRange >= 0 || stored.rangeShift != 0 || stored.rangeSurplus != 0 ||
             stored.declaredRange >= 0 || stored.declaredTotal >= 0))) &&
          stored.misbehaviours > 0) {
        --stored.misbehaviours;
        misbehave = true;
      }
    }
  }
  changed_.notify_all();
  if (listener) (*listener)(record);
  if (found) Pause(found->latency);

  const bool keepAlive = Lower(HeaderOf(request, "connection")) != "close";
  if (options_.proxy && options_.proxyRequiresCredentials && authorization.empty()) {
    return connection.Write(StatusHead(407, {{"Proxy-Authenticate", "Basic realm=\"wendrel\""},
                                             {"Content-Length", "0"}})) &&
           keepAlive;
  }
  if (!found) {
    const std::string body = "not found";
    return connection.Write(StatusHead(404, {{"Content-Length", std::to_string(body.size())}}) +
                            body) &&
           keepAlive;
  }
  const Resource& resource = *found;
  if (resource.status != 0) {
    Headers headers{{"Content-Length", "0"}};
    if (!resource.location.empty()) headers.emplace_back("Location", resource.location);
    return connection.Write(StatusHead(resource.status, headers)) && keepAlive;
  }
  if (request.method != "GET" && request.method != "HEAD") {
    return connection.Write(StatusHead(405, {{"Content-Length", "0"}})) && keepAlive;
  }

  const std::uint64_t size = resource.body.size();
  int status = 200;
  std::string_view body = resource.body;
  std::string invented;  // the body of an overlong 206
  Headers headers{{"Accept-Ranges", "bytes"}};
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  if (!resource.ignoreRanges && ParseRange(record.range, first, last)) {
    if (first >= size) {
      return connection.Write(StatusHead(416, {{"Content-Range", "bytes */" + std::to_string(size)},
                                               {"Content-Length", "0"}})) &&
             keepAlive;
    }
    last = std::min(last, size - 1);
    std::uint64_t count = last - first + 1;
    if (misbehave && resource.shortRange >= 0) {
      count = std::min<std::uint64_t>(count, static_cast<std::uint64_t>(resource.shortRange));
    }
    if (misbehave && resource.rangeShift != 0) {
      const std::int64_t shifted = static_cast<std::int64_t>(first) + resource.rangeShift;
      first = static_cast<std::uint64_t>(
          std::clamp<std::int64_t>(shifted, 0, static_cast<std::int64_t>(size) - 1));
      count = std::min(count, size - first);
    }
    if (misbehave && resource.rangeSurplus > 0) {
      invented = std::string(body.substr(first, count)) +
                 std::string(static_cast<std::size_t>(resource.rangeSurplus), '\xEE');
      count = invented.size();
    }
    status = 206;
    body = invented.empty() ? body.substr(first, count) : std::string_view(invented);
    std::uint64_t declared = count;
    if (misbehave && resource.declaredRange >= 0) {
      declared =
          std::clamp<std::uint64_t>(static_cast<std::uint64_t>(resource.declaredRange), 1, count);
    }
    const std::uint64_t total = misbehave && resource.declaredTotal >= 0
                                    ? static_cast<std::uint64_t>(resource.declaredTotal)
                                    : size;
    headers.emplace_back("Content-Range", "bytes " + std::to_string(first) + "-" +
                                              std::to_string(first + declared - 1) + "/" +
                                              std::to_string(total));
  }
  if (request.method == "HEAD" && !resource.headEncoding.empty()) {
    headers.emplace_back("Content-Encoding", resource.headEncoding);
  }
  bool closes = !keepAlive;
  switch (resource.length) {
    case Resource::Length::kExact:
      headers.emplace_back("Content-Length", std::to_string(body.size()));
      break;
    case Resource::Length::kMissing:
      closes = true;
      break;
    case Resource::Length::kNegative:
      headers.emplace_back("Content-Length", "-1");
      closes = true;
      break;
    case Resource::Length::kHuge:
      headers.emplace_back("Content-Length", "99999999999999999999");
      closes = true;
      break;
  }
  if (closes) headers.emplace_back("Connection", "close");
  std::string answer = StatusHead(status, headers);
  if (request.method != "GET") return connection.Write(answer) && !closes;
  if (misbehave && resource.stallAfter >= 0) {
    const bool sent = connection.Write(
        answer + std::string(body.substr(0, static_cast<std::size_t>(resource.stallAfter))));
    if (sent) Stall();
    return false;
  }
  if (misbehave && resource.cutAfter >= 0) {
    body = body.substr(0, static_cast<std::size_t>(resource.cutAfter));
    closes = true;
  }
  // A small body travels with its head; a large one is written from the resource itself.
  constexpr std::size_t kJoinedBody = 1 << 20;
  if (body.size() <= kJoinedBody) {
    answer += body;
    return connection.Write(answer) && !closes;
  }
  return connection.Write(answer) && connection.Write(body) && !closes;
}

}  // namespace TestSupport
