/*
 * Drives HTTP requests end to end: a test sets up paths on a test server, starts a request on an
 * engine, plays frames until the request is done, then checks the handle and usually the "http"
 * trace events. Results reach the handle while frames run, so waiting means running the engine,
 * not sleeping. The handle also owns the transfer: releasing or dropping it, or ending the engine,
 * ends a request still in flight. A hand-written socket server supplies surplus bytes with a
 * delay, and the last tests sort links without any server.
 */
#include "platform/net/net.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <optional>
#include <thread>
#include <vector>

#include "platform/engine/engine.h"
#include "tests/support/capture.h"
#include "tests/support/http_server.h"

namespace mt {
namespace {

using testing::RefusedPort;
using testing::RunUntil;
using testing::TestHttpServer;
using testing::TraceCapture;

// Gives a test its own trace, server and engine, so trace counts and frame numbers start afresh
// and no connection is carried over from another test.
class HttpTest : public ::testing::Test {
 protected:
  // Plays frames until the request is done. A wait that runs out is recorded with EXPECT, since
  // ASSERT cannot be used in a function that returns a value; the caller then gets an unfinished
  // request and its own checks run too.
  HttpRequest GetAndWait(const std::string& url, HttpSettings settings = {}) {
    HttpRequest request = Http::Get(engine, url, settings);
    EXPECT_TRUE(RunUntil(engine, [&] { return request.done(); })) << url;
    return request;
  }

  TraceCapture trace;  // first: outlives the engine, which traces its shutdown
  // Declared before the engine, so it is destroyed after it: a transfer still open when a test
  // ends loses its engine first, not its server.
  TestHttpServer server;
  Engine engine;
};

TEST_F(HttpTest, ADocumentArrivesAsTextAndBytesAndIsTraced) {
  server.Serve("/ids.json", R"({"Android":[]})");
  HttpRequest request = GetAndWait(server.Url("/ids.json"));
  EXPECT_EQ(request.result(), HttpResult::Success);
  EXPECT_EQ(request.status(), 200);
  EXPECT_EQ(request.text(), R"({"Android":[]})");
  // An ASSERT, because bytes()[0] below would read past the end of an empty body.
  ASSERT_EQ(request.bytes().size(), request.text().size());
  EXPECT_EQ(static_cast<char>(request.bytes()[0]), '{');
  EXPECT_TRUE(request.error().empty());

  auto http = trace.OfKind("http");
  // One event for the start and one for the end; the indexing below needs exactly these two.
  ASSERT_EQ(http.size(), 2u);
  EXPECT_EQ(http[0]["event"], "request");
  EXPECT_EQ(http[0]["method"], "GET");
  EXPECT_EQ(http[0]["url"], server.Url("/ids.json"));
  EXPECT_EQ(http[1]["event"], "done");
  EXPECT_EQ(http[1]["result"], "success");
  EXPECT_EQ(http[1]["status"], 200);
  // {"Android":[]} is 14 characters: 9 for the quoted name, then the colon, two brackets and two
  // braces.
  EXPECT_EQ(http[1]["bytes"], 14);
  EXPECT_EQ(http[0]["id"], http[1]["id"]);

  // Releasing a finished request drops the body but not the outcome. On an unfinished one Release
  // also ends the transfer, as the stalled server test shows.
  request.Release();
  EXPECT_TRUE(request.text().empty());
  EXPECT_EQ(request.result(), HttpResult::Success);  // the outcome stays readable
}

TEST_F(HttpTest, ATaskAwaitsTheRequestWhileFramesGoOn) {
  struct Fetcher : Component {
    std::string url;
    std::optional<HttpResult> result;
    int framesWaited = 0;
    // The handle is a local of the coroutine, so it lives on while the task is suspended; without
    // a holder the request would be cancelled.
    Task Fetch() {
      HttpRequest request = Http::Get(engine(), url);
      co_await request.Completion();
      result = request.result();
    }
    void OnSceneStart() override { StartTask(Fetch()); }
    void OnFrame() override {
      // Counts the frames played before the result is set. At least one shows that the await
      // suspended the task and not the engine.
      if (!result) ++framesWaited;
    }
  };
  server.Serve("/doc", "hello", 200, "text/plain");
  Fetcher& fetcher = engine.CreateObject("Fetcher").Add<Fetcher>();
  // Set before any frame is played, since Fetch reads the url once, when it starts.
  fetcher.url = server.Url("/doc");
  ASSERT_TRUE(RunUntil(engine, [&] { return fetcher.result.has_value(); }));
  EXPECT_EQ(*fetcher.result, HttpResult::Success);
  EXPECT_GE(fetcher.framesWaited, 1);
}

// One way for a request to fail. The status is the last one received before the failure, and 0 if
// no reply came at all.
struct FailureCase {
  const char* name;
  // A function and not a ready url, because the server and the refused port exist only once the
  // test runs; it prepares them and returns the link to ask for.
  std::function<std::string(TestHttpServer&, RefusedPort&)> setUp;
  HttpResult result;
  long status;
};

class HttpFailures : public HttpTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(HttpFailures, EndWithTheirOutcomeAndNoBody) {
  RefusedPort refused;
  std::string url = GetParam().setUp(server, refused);
  HttpSettings settings;
  // Small enough for the two TooLarge cases to pass it (4096 and 200,000 against 1024), while the
  // short error page of NotFound stays below it.
  settings.maxBodyBytes = 1024;
  HttpRequest request = GetAndWait(url, settings);
  EXPECT_EQ(request.result(), GetParam().result) << request.error();
  EXPECT_EQ(request.status(), GetParam().status);
  EXPECT_FALSE(request.error().empty());
  // An HTTP error can come with a page of its own, such as "no such file" for the 404, so the body
  // is left unchecked there.
  if (GetParam().result != HttpResult::ProtocolError) {
    EXPECT_TRUE(request.text().empty());
  }
  auto http = trace.OfKind("http");
  ASSERT_FALSE(http.empty());
  EXPECT_EQ(http.back()["event"], "done");
  EXPECT_EQ(http.back()["result"], std::string(HttpResultName(GetParam().result)));
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, HttpFailures,
    ::testing::Values(
        FailureCase{"NotFound",
                    [](TestHttpServer& s, RefusedPort&) {
                      s.Serve("/gone", "no such file", 404, "text/plain");
                      return s.Url("/gone");
                    },
                    HttpResult::ProtocolError, 404},
        FailureCase{"ServerError",
                    [](TestHttpServer& s, RefusedPort&) {
                      s.Serve("/broken", "", 503);
                      return s.Url("/broken");
                    },
                    HttpResult::ProtocolError, 503},
        FailureCase{"Refused", [](TestHttpServer&, RefusedPort& r) { return r.Url("/x"); },
                    HttpResult::ConnectionError, 0},
        FailureCase{"ClosedEarly",
                    [](TestHttpServer& s, RefusedPort&) {
                      // The status line arrives before the cut, so the request reports 200 and
                      // still fails: a status of 200 alone does not mean success.
                      s.CloseEarly("/cut", 500, 100);
                      return s.Url("/cut");
                    },
                    HttpResult::ConnectionError, 200},
        FailureCase{"AnnouncedTooLarge",
                    [](TestHttpServer& s, RefusedPort&) {
                      s.Serve("/big", std::string(4096, 'b'), 200, "text/plain");
                      return s.Url("/big");
                    },
                    HttpResult::DataProcessingError, 200},
        FailureCase{"UnannouncedTooLarge",
                    [](TestHttpServer& s, RefusedPort&) {
                      // A chunked reply carries no Content-Length, so the limit can only be
                      // applied while the body comes in, not from the headers.
                      s.Chunked("/stream", 200'000);
                      return s.Url("/stream");
                    },
                    HttpResult::DataProcessingError, 200},
        FailureCase{"RedirectLoop",
                    [](TestHttpServer& s, RefusedPort&) {
                      // The link leads to itself, so the request ends only because the number of
                      // redirects followed is limited; the last reply seen is the 302.
                      s.Redirect("/loop", s.Url("/loop"));
                      return s.Url("/loop");
                    },
                    HttpResult::ProtocolError, 302},
        FailureCase{"RedirectToAFile",
                    [](TestHttpServer& s, RefusedPort&) {
                      // The web-link rule must hold for redirect targets as well as for the first
                      // url, or a server could make the client read local files.
                      s.Redirect("/away", "file:///etc/passwd");
                      return s.Url("/away");
                    },
                    HttpResult::ConnectionError, 302},
        FailureCase{"FileLink", [](TestHttpServer&, RefusedPort&) { return "file:///etc/passwd"; },
                    HttpResult::ConnectionError, 0},
        FailureCase{"NotALink", [](TestHttpServer&, RefusedPort&) { return "ids.json"; },
                    HttpResult::ConnectionError, 0}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(HttpTest, ABodyLongerThanAnnouncedIsCutAtTheAnnouncedLength) {
  server.Overlong("/over", "exactly this", " and then some garbage");
  HttpRequest request = GetAndWait(server.Url("/over"));
  EXPECT_EQ(request.result(), HttpResult::Success);
  EXPECT_EQ(request.text(), "exactly this");
}

// A reply that runs past its announced length leaves the surplus on its connection: the
// connection is closed, so the next request on the same server gets a connection of its own
// instead of reading the surplus as its reply.
// A keep-alive server on loopback that answers "/over" with a body longer than it announces,
// the surplus a moment after the body (once the client may have sent its next request on the
// same connection), and anything else with "the next one". One connection at a time.
class OverlongServer {
 public:
  // The port is left at 0, so the system picks a free one and getsockname reads it back. The
  // socket listens before the thread starts, so a client may connect as soon as the constructor
  // returns.
  OverlongServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 8);
    socklen_t size = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~OverlongServer() {
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    // Waits for Run to leave its loop and close its connections; destroying a thread that is still
    // joinable would terminate the program.
    thread_.join();
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  int connections() const { return connections_; }

 private:
  // Every connection and the listener in one poll loop; ends when the listener is shut.
  void Run() {
    // Slot 0 stays the listener and connections follow from slot 1, which the loops below rely on.
    std::vector<pollfd> fds = {{listener_, POLLIN, 0}};
    std::map<int, std::string> received;
    for (;;) {
      if (::poll(fds.data(), fds.size(), -1) < 0) return;
      if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) break;
      if (fds[0].revents & POLLIN) {
        int connection = ::accept(listener_, nullptr, nullptr);
        if (connection < 0) break;
        ++connections_;
        // The new entry has no revents yet, so the loop below passes over it until the next poll.
        fds.push_back({connection, POLLIN, 0});
      }
      for (size_t i = 1; i < fds.size(); ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buffer[4096];
        ssize_t n = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
          ::close(fds[i].fd);
          // The system may give the same descriptor number to a later connection, which would
          // otherwise start with this one's leftover text.
          received.erase(fds[i].fd);
          // Only marked here and removed after the loop, since erasing now would shift the entries
          // still to be visited.
          fds[i].fd = -1;
          continue;
        }
        std::string& text = received[fds[i].fd];
        text.append(buffer, size_t(n));
        // Takes one complete request head per pass, up to its blank line. A head split over
        // several reads waits in the buffer for the rest, and several heads in one read are
        // answered in turn.
        for (size_t end; (end = text.find("\r\n\r\n")) != std::string::npos;) {
          bool over = text.find("GET /over") == 0;
          text.erase(0, end + 4);
          std::string body = over ? "exactly this" : "the next one";
          // Both bodies are 12 bytes long, so for "/over" the 21 bytes of surplus sent later lie
          // outside the announced length.
          std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                              "\r\n\r\n" + body;
          ::send(fds[i].fd, reply.data(), reply.size(), MSG_NOSIGNAL);
          if (over) {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            // By now the client may have closed the connection; MSG_NOSIGNAL makes that a failed
            // send instead of a SIGPIPE that would end the test program.
            std::string surplus = "and then some garbage";
            ::send(fds[i].fd, surplus.data(), surplus.size(), MSG_NOSIGNAL);
          }
        }
      }
      std::erase_if(fds, [](const pollfd& fd) { return fd.fd < 0; });
    }
    // Starts at 1 because the destructor closes the listener itself.
    for (size_t i = 1; i < fds.size(); ++i) ::close(fds[i].fd);
  }
  int listener_ = -1;
  int port_ = 0;
  std::atomic<int> connections_ = 0;
  std::thread thread_;
};

// The surplus of a reply longer than it announced comes with the body, or after it, once the
// next request may already be on its way over the same connection: the next request still
// gets its own reply.
TEST_F(HttpTest, AConnectionThatSentMoreThanItsAnnouncedLengthIsNotReused) {
  // The surplus begins like a status line, so a client that reused the connection could take it
  // for the reply to "/next".
  server.Overlong("/over", "exactly this", "HTTP/1.1 200 OK\r\n and then some garbage");
  server.Serve("/next", "the next one", 200, "text/plain");
  OverlongServer late;
  // Later rounds also meet connections that earlier rounds may have left open for reuse.
  for (int round = 0; round < 3; ++round) {
    for (const std::string& base : {server.Url(""), late.Url("")}) {
      HttpRequest over = GetAndWait(base + "/over");
      EXPECT_EQ(over.text(), "exactly this");
      HttpRequest next = GetAndWait(base + "/next");
      EXPECT_EQ(next.result(), HttpResult::Success) << base << ": " << next.error();
      EXPECT_EQ(next.text(), "the next one");
    }
  }
}

TEST_F(HttpTest, RedirectsToAnotherWebLinkAreFollowed) {
  server.Serve("/moved-here", "arrived", 200, "text/plain");
  server.Redirect("/old", server.Url("/moved-here"));
  HttpRequest request = GetAndWait(server.Url("/old"));
  EXPECT_EQ(request.result(), HttpResult::Success);
  EXPECT_EQ(request.text(), "arrived");
}

TEST(HttpsPeers, AnUntrustedCertificateIsRefused) {
  TraceCapture trace;
  TestHttpServer server(TestHttpServer::Transport::SelfSignedTls);
  server.Serve("/ids.json", R"({"Android":[]})");
  Engine engine;
  HttpRequest request = Http::Get(engine, server.Url("/ids.json"));
  ASSERT_TRUE(RunUntil(engine, [&] { return request.done(); }));
  EXPECT_EQ(request.result(), HttpResult::ConnectionError);
  // ConnectionError also covers refused ports and timeouts, so the message has to show that the
  // certificate was the cause.
  EXPECT_NE(request.error().find("certificate"), std::string::npos) << request.error();
  EXPECT_TRUE(request.text().empty());
  // The handshake fails before the request is sent, so the server never sees the path.
  EXPECT_EQ(server.Hits("/ids.json"), 0);
}

TEST_F(HttpTest, OfflineDeviceFailsAtOnceWithoutATransfer) {
  server.Serve("/doc", "hello");
  engine.device().reachability = Reachability::NotReachable;
  // No frame is played before the checks: Get itself must finish the request.
  HttpRequest request = Http::Get(engine, server.Url("/doc"));
  EXPECT_TRUE(request.done());
  EXPECT_EQ(request.result(), HttpResult::ConnectionError);
  EXPECT_EQ(server.Hits("/doc"), 0);
}

TEST_F(HttpTest, AStalledServerDoesNotHoldTheFrameAndReleaseEndsTheRequest) {
  server.Stall("/slow");
  HttpRequest request = Http::Get(engine, server.Url("/slow"));
  // Waits until the server has the request, so the frames below run with a transfer truly in
  // flight.
  ASSERT_TRUE(RunUntil(engine, [&] { return server.Hits("/slow") == 1; }));
  testing::RunFrames(engine, 30);  // returns: a frame waits for the server one step at most
  EXPECT_FALSE(request.done());
  request.Release();
  EXPECT_TRUE(request.done());
  EXPECT_EQ(request.result(), HttpResult::ConnectionError);
  EXPECT_EQ(trace.OfKind("http").back()["result"], "connection-error");
}

// On the fixed-step clock of a headless run, a reply that takes X seconds of wall time arrives
// X seconds (and at most a few frames) later on the run's clock, however fast frames run: the
// clock follows the wall clock while the transfer is in flight. RunUntil sleeps a millisecond
// between frames, as a busy game's frames take time too.
struct LatencyCase {
  const char* name;
  double seconds;
};

class HttpLatency : public HttpTest, public ::testing::WithParamInterface<LatencyCase> {};

TEST_P(HttpLatency, AReplyArrivesAsLateOnTheRunsClockAsOnTheWallClock) {
  server.Delay("/late", GetParam().seconds, R"({"late":true})");
  // The run's clock, not the wall clock, is read before and after the wait.
  double asked = engine.time().realTime;
  HttpRequest request = GetAndWait(server.Url("/late"));
  double arrived = engine.time().realTime;
  EXPECT_EQ(request.result(), HttpResult::Success) << request.error();
  double step = 1.0 / 60;
  RecordProperty("run_clock_seconds", std::to_string(arrived - asked));
  // For a delay of 0.5 s the reply must take 0.45 to 0.75 s on the run's clock, and the engine,
  // new for this test, may have played about 45 frames at most (0.75 s at 60 a second).
  EXPECT_GE(arrived - asked, GetParam().seconds - 0.05);
  EXPECT_LE(arrived - asked, GetParam().seconds + 0.25);
  // No more than a handful of frames beyond the latency itself.
  EXPECT_LE(engine.time().frame, int64_t((GetParam().seconds + 0.25) / step));
}

INSTANTIATE_TEST_SUITE_P(Latencies, HttpLatency,
                         ::testing::Values(LatencyCase{"HalfASecond", 0.5},
                                           LatencyCase{"AQuarter", 0.25},
                                           LatencyCase{"ASecondAndAHalf", 1.5}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(HttpTest, AStalledServerTimesOut) {
  server.Stall("/slow");
  HttpSettings settings;
  // Must stay shorter than the time RunUntil is willing to wait, or GetAndWait would fail before
  // the timeout ends the request.
  settings.timeoutSeconds = 1;
  HttpRequest request = GetAndWait(server.Url("/slow"), settings);
  EXPECT_EQ(request.result(), HttpResult::ConnectionError);
}

TEST_F(HttpTest, ARequestNobodyHoldsIsCancelled) {
  server.Stall("/slow");
  // The returned handle is dropped at the end of this statement. With none left to ask, the trace
  // is the only witness: its second event is the end of the request.
  Http::Get(engine, server.Url("/slow"));
  ASSERT_TRUE(RunUntil(engine, [&] { return trace.OfKind("http").size() == 2; }));
  EXPECT_EQ(trace.OfKind("http").back()["result"], "connection-error");
}

TEST(HttpEngineEnd, TheEngineGoingEndsRequestsInFlight) {
  TestHttpServer server;
  server.Stall("/slow");
  // Declared outside the engine's scope so that it outlives the engine; its outcome must stay
  // readable afterwards.
  HttpRequest request;
  {
    Engine engine;
    request = Http::Get(engine, server.Url("/slow"));
    ASSERT_TRUE(RunUntil(engine, [&] { return server.Hits("/slow") == 1; }));
  }
  EXPECT_TRUE(request.done());
  EXPECT_EQ(request.result(), HttpResult::ConnectionError);
  // A later engine gets a poller of its own.
  server.Serve("/doc", "again");
  Engine next;
  HttpRequest again = Http::Get(next, server.Url("/doc"));
  ASSERT_TRUE(RunUntil(next, [&] { return again.done(); }));
  EXPECT_EQ(again.text(), "again");
}

struct LinkCase {
  const char* url;
  bool web;
};
class WebLinks : public ::testing::TestWithParam<LinkCase> {};

TEST_P(WebLinks, OnlyHttpAndHttpsWithAHostCount) {
  EXPECT_EQ(Http::IsWebLink(GetParam().url), GetParam().web) << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(Links, WebLinks,
                         ::testing::Values(LinkCase{"https://example.com/ids.json", true},
                                           LinkCase{"HTTP://EXAMPLE.COM/", true},
                                           LinkCase{"http://127.0.0.1:8080/x", true},
                                           LinkCase{"https://[2001:db8::1]/json/", true},
                                           LinkCase{"file:///etc/passwd", false},
                                           LinkCase{"ftp://example.com/x", false},
                                           LinkCase{"javascript:alert(1)", false},
                                           LinkCase{"//example.com/x", false},
                                           LinkCase{"https://", false}, LinkCase{"", false},
                                           LinkCase{"gopher://example.com/", false}));

}  // namespace
}  // namespace mt
