// A test HTTP server on the loopback interface, inside the test process.
//
// It listens on 127.0.0.1 at a free port on its own thread (the one thread a test may add) and
// answers GET requests by path from a table the test fills: a document, a chosen status, a
// delay, a stall, a connection closed early, a body longer than its announced length, a redirect.
// Paths it was not told about answer 404. It counts the requests each path got.
#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace mt::testing {

class TestHttpServer {
 public:
  enum class Transport { Plain, SelfSignedTls };
  // SelfSignedTls serves https with a certificate made for the run, which no system trusts.
  explicit TestHttpServer(Transport transport = Transport::Plain);
  ~TestHttpServer();  // ends every stall, then stops
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:PORT" + path ("https://" for the TLS transport).
  std::string Url(const std::string& path) const;

  void Serve(const std::string& path, std::string body, int status = 200,
             std::string contentType = "application/json");
  // Answers `body` after `seconds` of wall time (sooner once the server ends).
  void Delay(const std::string& path, double seconds, std::string body,
             std::string contentType = "application/json");
  // Answers nothing until ReleaseStalls() or the end of the server.
  void Stall(const std::string& path);
  void ReleaseStalls();
  // Announces `announced` bytes, sends the first `sent` of them, then closes the connection.
  void CloseEarly(const std::string& path, size_t announced, size_t sent);
  // Announces the length of `body`, then sends `body` followed by `extra`.
  void Overlong(const std::string& path, std::string body, std::string extra);
  // The same with `extra` sent `lateSeconds` after the body, once the client has the whole
  // announced body (and may have sent its next request on the same connection).
  void Overlong(const std::string& path, std::string body, std::string extra, double lateSeconds);
  // Sends `bytes` bytes in chunks, without announcing a length.
  void Chunked(const std::string& path, size_t bytes);
  // Answers 302 with this Location.
  void Redirect(const std::string& path, std::string location);

  int Hits(const std::string& path) const;

 private:
  struct Route;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  Transport transport_;
  mutable std::mutex mutex_;
  std::condition_variable stallEnded_;
  bool stallsReleased_ = false;
  std::map<std::string, std::shared_ptr<Route>> routes_;
  std::map<std::string, int> hits_;
};

// A loopback port on which nothing listens while this object lives: connecting is refused.
class RefusedPort {
 public:
  RefusedPort();
  ~RefusedPort();
  RefusedPort(const RefusedPort&) = delete;
  RefusedPort& operator=(const RefusedPort&) = delete;
  int port() const { return port_; }
  std::string Url(const std::string& path) const;

 private:
  int socket_ = -1;
  int port_ = 0;
};

}  // namespace mt::testing
