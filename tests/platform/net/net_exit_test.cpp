// Ending while a name lookup hangs: this program's own getaddrinfo never answers for hosts
// under "hang.invalid" (libcurl's resolver thread calls it in place of the C library's), as a
// resolver on a bad network would not. The engine's end, and the process's exit after its last
// frame, must not wait for it.
#include <dlfcn.h>
#include <netdb.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "platform/engine/engine.h"
#include "platform/net/net.h"
#include "tests/support/capture.h"

namespace {
std::atomic<int> g_hangingLookups = 0;
}

extern "C" int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints,
                           struct addrinfo** result) {
  if (node && std::strstr(node, "hang.invalid")) {
    ++g_hangingLookups;
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  }
  using Real = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getaddrinfo"));
  return real(node, service, hints, result);
}

namespace mt {
namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The whole process: a child plays frames with a lookup hanging and returns from its work;
// the parent measures from the child's last frame to its exit.
TEST(HttpShutdown, TheProcessExitsAtOnceAfterItsLastFrameWhileALookupHangs) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipeEnds[0]);
    {
      Engine engine;
      HttpRequest request = Http::Get(engine, "http://region.hang.invalid/json/");
      for (int frame = 0; frame < 10000 && g_hangingLookups == 0; ++frame) {
        engine.Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      engine.Frame();
      char done = 1;
      if (::write(pipeEnds[1], &done, 1) != 1) std::_Exit(3);
    }
    std::exit(g_hangingLookups > 0 ? 0 : 4);  // atexit handlers and the sanitizers' checks run
  }
  ::close(pipeEnds[1]);
  char done = 0;
  ASSERT_EQ(::read(pipeEnds[0], &done, 1), 1);
  Clock::time_point lastFrame = Clock::now();
  int status = 0;
  ::waitpid(child, &status, 0);
  double exited = MillisecondsSince(lastFrame);
  ::close(pipeEnds[0]);
  std::printf("process exited %.1f ms after its last frame with a lookup hanging\n", exited);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_LT(exited, 1000.0) << "the exit waited for the lookup";
}

// Run after the process's test: the lookups it leaves hanging stay for the program's life.
TEST(HttpShutdown, TheEngineEndsAtOnceWhileNameLookupsHang) {
  testing::TraceCapture trace;
  HttpRequest first, second;
  auto engine = std::make_unique<Engine>();
  first = Http::Get(*engine, "http://ads.hang.invalid/ids.json");
  second = Http::Get(*engine, "http://promo.hang.invalid/more_apps.json");
  ASSERT_TRUE(testing::RunUntil(*engine, [] { return g_hangingLookups >= 2; }));
  engine->Frame();
  Clock::time_point lastFrame = Clock::now();
  engine.reset();
  double ended = MillisecondsSince(lastFrame);
  std::printf("engine ended %.1f ms after its last frame with 2 lookups hanging\n", ended);
  EXPECT_LT(ended, 1000.0) << "the end waited for the lookups";
  EXPECT_EQ(first.result(), HttpResult::ConnectionError);
  EXPECT_EQ(second.result(), HttpResult::ConnectionError);
}

}  // namespace
}  // namespace mt
