// The simulator's pool: every session of a population, played by worker processes that each
// play one session after another.
#pragma once

#include <string>
#include <vector>

#include "tools/simulate/session.h"

namespace mt::sim {

struct PoolOptions {
  int jobs = 0;                  // processes at once; 0: the machine's cores
  bool progress = false;         // a line on standard error now and then
  std::string traceFolder = {};  // each session's trace as session-N-C.jsonl here; empty: none
  int firstSession = 0;          // the population's sessions are this one and the next (a shard)
  // Sessions a worker plays before a fresh one takes over; 0: as many as there are. A worker's
  // memory grows a little with each session (a few kilobytes), so a long run's workers are
  // renewed now and then; a fork every 250 sessions costs nothing worth measuring.
  int sessionsPerWorker = 250;
  // The order the sessions are handed out in, as indices into the results (session, then
  // configuration); empty: that order. Each index once.
  std::vector<long> order = {};
};

// Plays every session (population.sessions of them, from options.firstSession on) under every
// configuration in `jobs` worker processes, forked from this one; results in the order of
// session, then configuration. A worker resets the process's state before each session, so a
// session plays as it would in a fresh process. A worker that dies mid-session has that session
// reported as not finished, and a new worker takes its place. The sessions' data folders are
// made in one folder of the run's, removed at the end. An interrupt (SIGINT, SIGTERM) ends the
// sessions still running and those not begun, which are reported as not finished.
std::vector<SessionResult> PlayPopulation(const Population& population, const PoolOptions& options,
                                          const std::string& serverBase);

}  // namespace mt::sim
