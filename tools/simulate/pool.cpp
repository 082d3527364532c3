// The pool: a forked process for each session, its result read back as a line of JSON.
#include "tools/simulate/pool.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>

#include <nlohmann/json.hpp>

namespace mt::sim {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {
volatile std::sig_atomic_t g_interrupted = 0;
void Interrupted(int) {
  g_interrupted = 1;
}
}  // namespace

std::vector<SessionResult> PlayPopulation(const Population& population, const PoolOptions& options,
                                          const std::string& serverBase) {
  fs::path runFolder = MakeDataFolder({});
  g_interrupted = 0;
  struct sigaction interrupt = {}, oldInt = {}, oldTerm = {}, oldPipe = {};
  interrupt.sa_handler = Interrupted;
  sigaction(SIGINT, &interrupt, &oldInt);
  sigaction(SIGTERM, &interrupt, &oldTerm);
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &oldPipe);
  int jobs = options.jobs > 0 ? options.jobs : int(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
  int configurations = int(population.configurations.size());
  long total = long(population.sessions) * configurations;
  std::vector<SessionResult> results(static_cast<size_t>(total));
  struct Running {
    pid_t pid;
    int fd;
    long index;
    std::string output;
  };
  std::vector<Running> running;
  long next = 0, done = 0;
  auto start = [&](long index) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
      close(fds[0]);
      close(fds[1]);
      return false;
    }
    if (pid == 0) {
      close(fds[0]);
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      // The simulator's own handlers are not the session's.
      signal(SIGINT, SIG_DFL);
      signal(SIGTERM, SIG_DFL);
      signal(SIGPIPE, SIG_DFL);
      SessionResult result = PlaySession(
          population, options.firstSession + int(index / configurations),
          int(index % configurations),
          {.serverBase = serverBase,
           .traceFile =
               options.traceFolder.empty()
                   ? std::string()
                   : (fs::path(options.traceFolder) /
                      ("session-" + std::to_string(options.firstSession + index / configurations) +
                       "-" + std::to_string(index % configurations + 1) + ".jsonl"))
                         .string(),
           .dataParent = runFolder.string()});
      std::string line = result.ToJson().dump() + "\n";
      const char* at = line.data();
      size_t left = line.size();
      while (left > 0) {
        ssize_t wrote = write(fds[1], at, left);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) _exit(1);
        at += wrote;
        left -= size_t(wrote);
      }
      _exit(0);
    }
    close(fds[1]);
    running.push_back({pid, fds[0], index, {}});
    return true;
  };
  auto failed = [&](long index, const std::string& why) {
    SessionResult& result = results[size_t(index)];
    result.session = options.firstSession + int(index / configurations);
    result.configuration = int(index % configurations);
    result.seed = SessionSeed(population.seed, result.session);
    result.segment = DrawSegment(population, result.seed);
    result.failure = why;
  };
  while (done < total) {
    if (g_interrupted) {
      for (Running& r : running) {
        kill(r.pid, SIGKILL);
        waitpid(r.pid, nullptr, 0);
        close(r.fd);
        failed(r.index, "interrupted");
      }
      running.clear();
      for (; next < total; ++next) failed(next, "interrupted");
      break;
    }
    while (next < total && int(running.size()) < jobs) {
      if (!start(next)) {
        failed(next, "the session's process could not be started");
        ++done;
      }
      ++next;
    }
    if (running.empty()) continue;
    std::vector<pollfd> fds;
    for (const Running& r : running) fds.push_back({r.fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), 1000) < 0 && errno != EINTR) break;
    for (size_t i = running.size(); i-- > 0;) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      Running& r = running[i];
      char buffer[65536];
      ssize_t got = read(r.fd, buffer, sizeof buffer);
      if (got > 0) {
        r.output.append(buffer, size_t(got));
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      close(r.fd);
      int status = 0;
      waitpid(r.pid, &status, 0);
      json parsed = json::parse(r.output, nullptr, false);
      if (parsed.is_object())
        results[size_t(r.index)] = SessionResult::FromJson(parsed);
      else
        failed(r.index, WIFSIGNALED(status) ? "the session's process ended by signal " +
                                                  std::to_string(WTERMSIG(status))
                                            : "the session's process gave no result (exit " +
                                                  std::to_string(WEXITSTATUS(status)) + ")");
      running.erase(running.begin() + long(i));
      ++done;
      if (options.progress && done % 1000 == 0)
        std::fprintf(stderr, "mirotale simulate: %ld of %ld sessions\n", done, total);
    }
  }
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGTERM, &oldTerm, nullptr);
  sigaction(SIGPIPE, &oldPipe, nullptr);
  std::error_code error;
  if (!runFolder.empty()) fs::remove_all(runFolder, error);
  return results;
}

}  // namespace mt::sim
