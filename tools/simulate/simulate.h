// The mediation simulator: many player sessions of the real game, headless over the ad SDK
// sandboxes, each a seeded random walk through the game's ad moments, and a report of what the
// ad kit decided in each segment of players (docs/simulator.md).
//
//   mirotale simulate POPULATION.json [--jobs N] [--json FILE] [--svg FILE] [--sessions N]
//   mirotale simulate POPULATION.json --replay SESSION [--config NAME] --trace FILE
//
// A population (a JSON file) gives the players' shares per region, memory and consent answer,
// each network's initialisation outcomes, latency, fill, load errors and show failures per
// format, how players walk through the game, and one or two configurations of the ad kit (the
// remote ad-id file each applies). Every session is played under every configuration with the
// same seed, so the two columns of the report differ by the configuration alone.
//
// The sessions are played by worker processes, forked from a parent that never builds an
// engine, each playing one session after another on its one main thread: the engine and the ad
// kit keep process-wide state (the live engine, every component's Instance, the trace's sinks,
// the pending reward, the ad ids), so engines on threads of one process would share it. A worker
// puts that state back as a fresh process has it before each session (ResetProcessState), which
// makes a session in the pool the same as its replay.
//
// Code: population.h (reading a population), session.h (one session), loopback_server.h, pool.h
// (the processes that play the sessions), report.h; this header is the command line.
#pragma once

namespace mt::sim {

// `mirotale simulate ...`: the program's whole command line, "simulate" its first argument.
// Returns the exit code. It starts the loopback server, and every download of every session
// goes to it (PlaySession points the deployment's links there).
int SimulateMain(int argc, char** argv);

}  // namespace mt::sim
