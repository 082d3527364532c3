// The simulator's pool: every session of a population, each in a process of its own.
#pragma once

#include <string>
#include <vector>

#include "tools/simulate/session.h"

namespace mt::sim {

struct PoolOptions {
  int jobs = 0;             // processes at once; 0: the machine's cores
  bool progress = false;    // a line on standard error now and then
  std::string traceFolder;  // each session's trace as session-N-C.jsonl here; empty: none
  int firstSession = 0;     // the population's sessions are this one and the next (a shard)
};

// Plays every session (population.sessions of them, from options.firstSession on) under every
// configuration, `jobs` processes at a time; results in the
// order of session, then configuration. The sessions' data folders are made in one folder of
// the run's, removed at the end. An interrupt (SIGINT, SIGTERM) ends the sessions still running
// and those not begun, which are reported as not finished.
std::vector<SessionResult> PlayPopulation(const Population& population, const PoolOptions& options,
                                          const std::string& serverBase);

}  // namespace mt::sim
