// The simulator's loopback server, which hands its sessions their remote ad-id files and the
// in-house units' descriptor, and answers the region look-ups.
#pragma once

#include <string>

#include "tools/simulate/population.h"

namespace mt::sim {

// The loopback server that hands the sessions their remote ad-id files and answers the region
// look-ups, in a process of its own so that the simulator's own process keeps one thread.
class LoopbackServer {
 public:
  // Starts the server's process, which this object ends when it goes; not ok() when it could
  // not start.
  explicit LoopbackServer(const Population& population);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;
  bool ok() const { return port_ > 0; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  int pid_ = -1;
  int port_ = 0;
};

}  // namespace mt::sim
