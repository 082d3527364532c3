/*
 * Runs an httplib server on a background thread and answers each GET by looking its path up in a
 * table of scripted routes. The registering methods build a complete Route first and put it in the
 * table under mutex_, replacing an earlier one for that path. The handler copies the shared
 * pointer under the same lock and answers from that copy, so a replaced route lives until its
 * answers end. Delayed and stalled answers wait on stallEnded_ until stallsReleased_ is set, which
 * the destructor does before it stops the server. RefusedPort is separate: it only keeps a port
 * bound.
 */
#include "tests/support/http_server.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <chrono>
#include <stdexcept>

namespace mt::testing {

// One scripted answer; which fields count depends on the kind. A route is not changed once it is
// in the table, so the handler reads it without the lock.
struct TestHttpServer::Route {
  enum class Kind { Document, Delayed, Stall, CloseEarly, Overlong, Chunked, Redirect } kind;
  int status = 200;
  std::string body;
  std::string extra;  // Overlong: sent after the announced body; Redirect: the location
  std::string contentType = "application/json";
  size_t announced = 0;
  // CloseEarly: the bytes really written, out of `announced`. Chunked: the total over all chunks.
  size_t sent = 0;
  // Delayed: the wait before the answer. Overlong: the pause between body and extra, where 0 sends
  // both in one write.
  double delaySeconds = 0;
};

namespace {

// A server for 127.0.0.1 with a fresh P-256 key and a certificate signed by that same key.
std::unique_ptr<httplib::Server> MakeSelfSignedServer() {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* certificate = X509_new();
  if (!key || !certificate) throw std::runtime_error("no key or certificate for the TLS server");
  // The version field counts from zero, so 2 means X.509 v3.
  X509_set_version(certificate, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
  // Valid from an hour before now to an hour after, in seconds.
  X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
  X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
  X509_set_pubkey(certificate, key);
  X509_NAME* name = X509_get_subject_name(certificate);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  // An issuer equal to the subject makes the certificate self-signed. The signature covers the
  // fields set above, so signing comes last.
  X509_set_issuer_name(certificate, name);
  X509_sign(certificate, key, EVP_sha256());
  auto server = std::make_unique<httplib::SSLServer>(certificate, key);
  X509_free(certificate);  // the server's context holds its own references
  EVP_PKEY_free(key);
  if (!server->is_valid()) throw std::runtime_error("the TLS server cannot use its certificate");
  return server;
}

}  // namespace

TestHttpServer::TestHttpServer(Transport transport)
    : server_(transport == Transport::SelfSignedTls ? MakeSelfSignedServer()
                                                    : std::make_unique<httplib::Server>()),
      transport_(transport) {
  // The pattern matches every path, so unknown ones get their 404 here and not from httplib. The
  // lambda uses this object's members, which is why the destructor joins the thread before they
  // go.
  server_->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
    std::shared_ptr<Route> route;
    {
      std::lock_guard lock(mutex_);
      // Counted before the lookup, so requests answered with 404 count too.
      ++hits_[request.path];
      if (auto found = routes_.find(request.path); found != routes_.end()) route = found->second;
    }
    if (!route) {
      response.status = 404;
      response.set_content("not found", "text/plain");
      return;
    }
    switch (route->kind) {
      case Route::Kind::Document:
        response.status = route->status;
        response.set_content(route->body, route->contentType);
        break;
      case Route::Kind::Delayed: {
        std::unique_lock lock(mutex_);
        // Waiting gives up mutex_, so other requests and new routes are not held up. If the stalls
        // were released before, the predicate is already true and the answer goes out at once.
        stallEnded_.wait_for(lock, std::chrono::duration<double>(route->delaySeconds),
                             [this] { return stallsReleased_; });
        response.status = route->status;
        response.set_content(route->body, route->contentType);
        break;
      }
      case Route::Kind::Stall: {
        std::unique_lock lock(mutex_);
        // Without a release the stall still ends after 60 seconds, and the client then gets this
        // late 200.
        stallEnded_.wait_for(lock, std::chrono::seconds(60), [this] { return stallsReleased_; });
        response.status = 200;
        response.set_content("late", "text/plain");
        break;
      }
      case Route::Kind::CloseEarly:
        response.set_content_provider(
            route->announced, "text/plain",
            [route](size_t offset, size_t, httplib::DataSink& sink) {
              if (offset == 0) sink.write(std::string(route->sent, 'x').data(), route->sent);
              return false;  // closes the connection short of the announced length
            });
        break;
      case Route::Kind::Overlong:
        response.set_content_provider(
            route->body.size(), route->contentType,
            [route](size_t offset, size_t, httplib::DataSink& sink) {
              if (offset == 0 && route->delaySeconds > 0) {
                // Both writes belong to one call: the body alone reaches the announced length,
                // after which httplib would not ask for more. A body of 5 and an extra of 3 put 8
                // bytes on the wire under a length of 5.
                sink.write(route->body.data(), route->body.size());
                std::this_thread::sleep_for(std::chrono::duration<double>(route->delaySeconds));
                sink.write(route->extra.data(), route->extra.size());
              } else if (offset == 0) {
                std::string all = route->body + route->extra;
                sink.write(all.data(), all.size());
              }
              return true;
            });
        break;
      case Route::Kind::Chunked:
        // The count of bytes sent lives in the lambda, so each response starts from zero. For
        // 150,000 bytes the chunks are 65,536, 65,536 and 18,928, and the next call ends the body.
        response.set_chunked_content_provider(
            "text/plain", [route, sentSoFar = size_t{0}](size_t, httplib::DataSink& sink) mutable {
              if (sentSoFar >= route->sent) {
                sink.done();
                return true;
              }
              size_t n = std::min<size_t>(64 * 1024, route->sent - sentSoFar);
              std::string chunk(n, 'y');
              sentSoFar += n;
              return sink.write(chunk.data(), chunk.size());
            });
        break;
      case Route::Kind::Redirect:
        response.set_redirect(route->extra, 302);
        break;
    }
  });
  // One request per connection: a client that keeps its connection would otherwise hold the
  // server's stop for the keep-alive time.
  server_->set_keep_alive_max_count(1);
  // Binding apart from listening makes the port known before the thread starts, and a failure can
  // still throw from the constructor.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("the test HTTP server cannot bind to 127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // Stopping works only once the accept loop runs: wait for it (the socket listens already).
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TestHttpServer::~TestHttpServer() {
  // The release must come first: a handler still waiting in a stall would hold up the join until
  // its own time ran out.
  ReleaseStalls();
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string TestHttpServer::Url(const std::string& path) const {
  return (transport_ == Transport::SelfSignedTls ? "https://127.0.0.1:" : "http://127.0.0.1:") +
         std::to_string(port_) + path;
}

void TestHttpServer::Serve(const std::string& path, std::string body, int status,
                           std::string contentType) {
  // The route is filled before the lock is taken, so the handler can't see it half made.
  auto route = std::make_shared<Route>();
  route->kind = Route::Kind::Document;
  route->status = status;
  route->body = std::move(body);
  route->contentType = std::move(contentType);
  std::lock_guard lock(mutex_);
  routes_[path] = route;
}

void TestHttpServer::Delay(const std::string& path, double seconds, std::string body,
                           std::string contentType) {
  // The status keeps its default, 200.
  auto route = std::make_shared<Route>();
  route->kind = Route::Kind::Delayed;
  route->delaySeconds = seconds;
  route->body = std::move(body);
  route->contentType = std::move(contentType);
  std::lock_guard lock(mutex_);
  routes_[path] = route;
}

void TestHttpServer::Stall(const std::string& path) {
  auto route = std::make_shared<Route>();
  route->kind = Route::Kind::Stall;
  std::lock_guard lock(mutex_);
  routes_[path] = route;
}

// The flag is never cleared: stalls and delays asked for afterwards answer without waiting.
// Setting it under the mutex keeps a handler from missing the wake-up between its check and its
// wait.
void TestHttpServer::ReleaseStalls() {
  {
    std::lock_guard lock(mutex_);
    stallsReleased_ = true;
  }
  stallEnded_.notify_all();
}

// The answer falls short only when `sent` is below `announced`.
void TestHttpServer::CloseEarly(const std::string& path, size_t announced, size_t sent) {
  auto route = std::make_shared<Route>();
  route->kind = Route::Kind::CloseEarly;
  route->announced = announced;
  route->sent = sent;
  std::lock_guard lock(mutex_);
  routes_[path] = route;
}

void TestHttpServer::Overlong(const std::string& path, std::string body, std::string extra) {
  // No delay selects the single write of body and extra together.
  Overlong(path, std::move(body), std::move(extra), 0);
}

void TestHttpServer::Overlong(const std::string& path, std::string body, std::string extra,
                              double lateSeconds) {
  auto route = std::make_shared<Route>();
  route->kind = Route::Kind::Overlong;
  route->body = std::move(body);
  route->extra = std::move(extra);
  route->delaySeconds = lateSeconds;
  route->contentType = "text/plain";
  std::lock_guard lock(mutex_);
  routes_[path] = route;
}

void TestHttpServer::Chunked(const std::string& path, size_t bytes) {
  auto route = std::make_shared<Route>();
  route->kind = Route::Kind::Chunked;
  route->sent = bytes;
  std::lock_guard lock(mutex_);
  routes_[path] = route;
}

void TestHttpServer::Redirect(const std::string& path, std::string location) {
  auto route = std::make_shared<Route>();
  route->kind = Route::Kind::Redirect;
  route->extra = std::move(location);
  std::lock_guard lock(mutex_);
  routes_[path] = route;
}

// A path nobody asked for gives 0, whether or not it has a route.
int TestHttpServer::Hits(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto found = hits_.find(path);
  return found == hits_.end() ? 0 : found->second;
}

RefusedPort::RefusedPort() {
  // Bound but never listening: the kernel answers every connection attempt with a reset.
  socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free one; getsockname then reads back which it chose.
  address.sin_port = 0;
  socklen_t length = sizeof(address);
  if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("no loopback port could be reserved");
  port_ = ntohs(address.sin_port);
}

// Closing the socket gives the port back, so connections to it are refused for certain only while
// the object lives.
RefusedPort::~RefusedPort() {
  if (socket_ >= 0) ::close(socket_);
}

std::string RefusedPort::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace mt::testing
