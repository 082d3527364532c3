// The pool: `jobs` worker processes, forked from the simulator's process, each playing session
// after session. The pool hands a worker the next session's index as a line on its command pipe
// and reads the result back as a line of JSON on its result pipe.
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

#include "game/kept_files.h"

namespace mt::sim {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {
volatile std::sig_atomic_t g_interrupted = 0;
void Interrupted(int) {
  g_interrupted = 1;
}

bool WriteAll(int fd, const std::string& text) {
  const char* at = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t wrote = write(fd, at, left);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    at += wrote;
    left -= size_t(wrote);
  }
  return true;
}

// A worker's loop: reads a session's index a line, plays it, writes its result a line; ends
// when the pool closes the command pipe (or writes what is not an index).
[[noreturn]] void Work(int commands, int results, const Population& population,
                       const PoolOptions& options, const std::string& serverBase,
                       const std::string& runFolder) {
  const int configurations = int(population.configurations.size());
  // Every session reads the same level list and pictures: parsed once, from the same bytes.
  KeepParsedFiles(true);
  std::string pending;
  for (;;) {
    size_t newline;
    while ((newline = pending.find('\n')) == std::string::npos) {
      char buffer[256];
      ssize_t got = read(commands, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) _exit(0);
      pending.append(buffer, size_t(got));
    }
    std::string line = pending.substr(0, newline);
    pending.erase(0, newline + 1);
    char* end = nullptr;
    long index = std::strtol(line.c_str(), &end, 10);
    if (line.empty() || *end != '\0' || index < 0) _exit(0);
    int session = options.firstSession + int(index / configurations);
    int configuration = int(index % configurations);
    std::string traceFile =
        options.traceFolder.empty()
            ? std::string()
            : (fs::path(options.traceFolder) / ("session-" + std::to_string(session) + "-" +
                                                std::to_string(configuration + 1) + ".jsonl"))
                  .string();
    SessionResult result =
        PlaySession(population, session, configuration,
                    {.serverBase = serverBase, .traceFile = traceFile, .dataParent = runFolder});
    if (!WriteAll(results, result.ToJson().dump() + "\n")) _exit(1);
  }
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
  // The order the sessions are handed out in: the run's, or the one asked for.
  std::vector<long> order = options.order;
  if (order.empty())
    for (long index = 0; index < total; ++index) order.push_back(index);
  struct Worker {
    pid_t pid;
    int commands;  // the pool writes session indices here
    int results;   // and reads the results from here
    long index;    // the session it plays; -1: none
    int played;    // sessions it has been handed
    std::string output;
  };
  std::vector<Worker> workers;
  size_t next = 0;
  long done = 0;
  auto spawn = [&]() {
    int down[2], up[2];
    if (pipe(down) != 0) return false;
    if (pipe(up) != 0) {
      close(down[0]);
      close(down[1]);
      return false;
    }
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
      for (int fd : {down[0], down[1], up[0], up[1]}) close(fd);
      return false;
    }
    if (pid == 0) {
      close(down[1]);
      close(up[0]);
      // The other workers' pipes are theirs: a copy held here would keep a worker's command
      // pipe open after the pool closed it.
      for (const Worker& other : workers) {
        close(other.commands);
        close(other.results);
      }
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      // The simulator's own handlers are not the sessions'.
      signal(SIGINT, SIG_DFL);
      signal(SIGTERM, SIG_DFL);
      signal(SIGPIPE, SIG_DFL);
      Work(down[0], up[1], population, options, serverBase, runFolder.string());
    }
    close(down[0]);
    close(up[1]);
    workers.push_back({pid, down[1], up[0], -1, 0, {}});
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
  auto finished = [&]() {
    ++done;
    if (options.progress && done % 1000 == 0)
      std::fprintf(stderr, "mirotale simulate: %ld of %ld sessions\n", done, total);
  };
  // Hands an idle worker the next session, or ends it when the worker has played its share
  // or there is none left; false when the worker is gone.
  auto handOut = [&](Worker& worker) {
    bool more = next < order.size() &&
                (options.sessionsPerWorker <= 0 || worker.played < options.sessionsPerWorker);
    if (more && WriteAll(worker.commands, std::to_string(order[next]) + "\n")) {
      worker.index = order[next++];
      ++worker.played;
      return true;
    }
    close(worker.commands);
    worker.commands = -1;
    return false;
  };
  auto reap = [&](size_t i) {
    Worker& worker = workers[i];
    if (worker.commands >= 0) close(worker.commands);
    close(worker.results);
    int status = 0;
    waitpid(worker.pid, &status, 0);
    if (worker.index >= 0) {
      failed(worker.index, WIFSIGNALED(status) ? "the session's process ended by signal " +
                                                     std::to_string(WTERMSIG(status))
                                               : "the session's process gave no result (exit " +
                                                     std::to_string(WEXITSTATUS(status)) + ")");
      finished();
    }
    workers.erase(workers.begin() + long(i));
  };
  while (done < long(order.size())) {
    if (g_interrupted) {
      for (Worker& worker : workers) {
        kill(worker.pid, SIGKILL);
        waitpid(worker.pid, nullptr, 0);
        if (worker.commands >= 0) close(worker.commands);
        close(worker.results);
        if (worker.index >= 0) failed(worker.index, "interrupted");
      }
      workers.clear();
      for (; next < order.size(); ++next) failed(order[next], "interrupted");
      break;
    }
    // As many workers as there are sessions to hand out, up to `jobs`; a worker that ended
    // (its share played, or dead mid-session) is replaced while sessions remain.
    while (next < order.size() && int(workers.size()) < jobs) {
      if (!spawn()) {
        failed(order[next++], "the session's process could not be started");
        finished();
        continue;
      }
      handOut(workers.back());
    }
    if (workers.empty()) continue;
    std::vector<pollfd> fds;
    for (const Worker& worker : workers) fds.push_back({worker.results, POLLIN, 0});
    if (poll(fds.data(), fds.size(), 1000) < 0 && errno != EINTR) break;
    for (size_t i = workers.size(); i-- > 0;) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      Worker& worker = workers[i];
      char buffer[65536];
      ssize_t got = read(worker.results, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        reap(i);  // ended: its share played, or dead in the middle of a session
        continue;
      }
      worker.output.append(buffer, size_t(got));
      size_t newline;
      while ((newline = worker.output.find('\n')) != std::string::npos) {
        json parsed = json::parse(worker.output.substr(0, newline), nullptr, false);
        worker.output.erase(0, newline + 1);
        if (worker.index < 0) continue;  // nothing was asked of it
        if (parsed.is_object())
          results[size_t(worker.index)] = SessionResult::FromJson(parsed);
        else
          failed(worker.index, "the session's process gave no result");
        worker.index = -1;
        finished();
        if (worker.commands >= 0) handOut(worker);
      }
    }
  }
  // The workers left have nothing more to play: their command pipes close, and they end.
  for (Worker& worker : workers) {
    if (worker.commands >= 0) close(worker.commands);
    close(worker.results);
    waitpid(worker.pid, nullptr, 0);
  }
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGTERM, &oldTerm, nullptr);
  sigaction(SIGPIPE, &oldPipe, nullptr);
  std::error_code error;
  if (!runFolder.empty()) fs::remove_all(runFolder, error);
  return results;
}

}  // namespace mt::sim
