// The loopback server, in a process of its own, over cpp-httplib.
#include "tools/simulate/loopback_server.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace mt::sim {
using nlohmann::json;

namespace {
constexpr const char* kInsideAddress = "10.0.0.1";
constexpr const char* kOutsideAddress = "10.0.0.2";
}  // namespace

LoopbackServer::LoopbackServer(const Population& population) {
  int ports[2];
  if (pipe(ports) != 0) return;
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) {
    close(ports[0]);
    close(ports[1]);
    return;
  }
  if (pid == 0) {
    close(ports[0]);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    httplib::Server server;
    // Replies go out at once: with Nagle's wait the sessions' clocks would idle 40 ms a reply.
    server.set_tcp_nodelay(true);
    // Every request on a connection of its own, closed after its reply, and threads for many at
    // once: a kept-alive connection would hold a thread for seconds, and the requests of a
    // pool's sessions would queue behind it, so that a reply came a frame late.
    server.set_keep_alive_max_count(1);
    server.new_task_queue = [] { return new httplib::ThreadPool(64); };
    std::vector<std::string> files;
    for (const Configuration& c : population.configurations) files.push_back(c.adIds);
    server.Get(R"(/ad_ids/(\d+))",
               [&files](const httplib::Request& request, httplib::Response& response) {
                 size_t index = std::stoul(request.matches[1]);
                 if (index >= files.size() || files[index].empty()) {
                   response.status = 404;
                   return;
                 }
                 response.set_content(files[index], "application/json");
               });
    std::string promo = population.promo;
    server.Get("/promo", [&promo](const httplib::Request&, httplib::Response& response) {
      if (promo.empty())
        response.status = 404;
      else
        response.set_content(promo, "application/json");
    });
    server.Get(R"(/ip/(\w+))", [](const httplib::Request& request, httplib::Response& response) {
      response.set_content(
          std::string(request.matches[1] == "inside" ? kInsideAddress : kOutsideAddress) + "\n",
          "text/plain");
    });
    server.Get(R"(/geo/([0-9.]+)/json/)", [](const httplib::Request& request,
                                             httplib::Response& response) {
      json reply = {{"country_name", request.matches[1] == kInsideAddress ? "Russia" : "Germany"}};
      response.set_content(reply.dump(), "application/json");
    });
    // The library listens with a backlog of five: the connections a pool's sessions open at
    // their starts would overflow it, and a dropped connection is tried again only a second
    // later. Listening again on the same socket takes a longer queue.
    int listening = -1;
    server.set_socket_options([&listening](socket_t socket) {
      int yes = 1;
      setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
      listening = socket;
    });
    int port = server.bind_to_any_port("127.0.0.1");
    if (port > 0 && listening >= 0) listen(listening, 4096);
    if (write(ports[1], &port, sizeof port) != sizeof port) _exit(1);
    close(ports[1]);
    server.listen_after_bind();
    _exit(0);
  }
  close(ports[1]);
  int port = 0;
  if (read(ports[0], &port, sizeof port) == sizeof port && port > 0) port_ = port;
  close(ports[0]);
  pid_ = pid;
}

LoopbackServer::~LoopbackServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}
}  // namespace mt::sim
