// The simulator's command line: `mirotale simulate ...`.
#include "tools/simulate/simulate.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <CLI/CLI.hpp>

#include "tools/simulate/loopback_server.h"
#include "tools/simulate/pool.h"
#include "tools/simulate/report.h"

namespace mt::sim {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return bool(out);
}

}  // namespace

int SimulateMain(int argc, char** argv) {
  const char* executable = argv[0];
  std::string file, jsonFile, svgFile, sessionsFile, traceFile, configName, colour = "auto";
  int jobs = 0, sessions = 0, replay = -1;
  bool quiet = false;
  CLI::App cli{
      "Simulates many player sessions over the ad SDK sandboxes and reports what the ad "
      "kit decided (docs/simulator.md)",
      "mirotale simulate"};
  cli.add_option("population", file, "The population, a JSON file")
      ->required()
      ->check(CLI::ExistingFile);
  cli.add_option("--jobs", jobs, "Sessions played at once, each in its own process (0: cores)")
      ->check(CLI::Range(0, 1024));
  cli.add_option("--sessions", sessions, "Sessions to play instead of the population's number")
      ->check(CLI::Range(1, 10'000'000));
  cli.add_option("--json", jsonFile, "Write the report as JSON here");
  cli.add_option("--svg", svgFile, "Write the chart of outcomes per segment here");
  cli.add_option("--sessions-out", sessionsFile, "Write every session's result here, a line each");
  std::string traceFolder;
  cli.add_option("--traces", traceFolder, "Write every session's trace into this folder")
      ->check(CLI::ExistingDirectory);
  cli.add_option("--replay", replay, "Play only this session, in this process, for its trace")
      ->check(CLI::Range(0, 10'000'000));
  cli.add_option("--config", configName,
                 "Only this configuration (its name, or 1 or 2); with --replay the session's");
  cli.add_option("--trace", traceFile, "With --replay: write the session's trace here ('-': out)");
  cli.add_option("--colour", colour, "Highlight differences in colour: auto, always, never")
      ->check(CLI::IsMember({"auto", "always", "never"}));
  cli.add_flag("--quiet", quiet, "No progress lines on standard error");
  try {
    cli.parse(argc - 1, argv + 1);  // "simulate" stands for the program's name
  } catch (const CLI::ParseError& error) {
    return cli.exit(error) == 0 ? 0 : 2;
  }

  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  std::optional<Population> population =
      ParsePopulation(text.str(), fs::path(file).parent_path().string(), &error);
  if (!population) {
    std::fprintf(stderr, "mirotale simulate: %s: %s\n", file.c_str(), error.c_str());
    return 2;
  }
  if (sessions > 0) population->sessions = sessions;

  int configuration = 0;
  if (!configName.empty()) {
    configuration = -1;
    for (size_t i = 0; i < population->configurations.size(); ++i)
      if (population->configurations[i].name == configName || configName == std::to_string(i + 1))
        configuration = int(i);
    if (configuration < 0) {
      std::fprintf(stderr, "mirotale simulate: no configuration '%s'\n", configName.c_str());
      return 2;
    }
    // Only that configuration is played (a replay's, or the pool's).
    population->configurations = {population->configurations[size_t(configuration)]};
    configuration = 0;
  }
  // Each session points the ad kit's downloads at the server as it starts (PlaySession).
  LoopbackServer server(*population);
  if (!server.ok()) {
    std::fprintf(stderr, "mirotale simulate: the loopback server could not start\n");
    return 2;
  }

  if (replay >= 0) {
    if (!traceFile.empty() && traceFile != "-") {
      std::ofstream probe(traceFile);
      if (!probe) {
        std::fprintf(stderr, "mirotale simulate: cannot write the trace '%s'\n", traceFile.c_str());
        return 2;
      }
    }
    SessionResult result =
        PlaySession(*population, replay, configuration,
                    {.serverBase = server.base(), .traceFile = traceFile, .dataParent = {}});
    std::FILE* out = traceFile == "-" ? stderr : stdout;
    std::fprintf(out, "session %d under '%s', seed %u, %s: %zu moments, %.1f s, %ld frames\n",
                 replay, population->configurations[size_t(configuration)].name.c_str(),
                 result.seed, result.segment.Label().c_str(), result.moments.size(),
                 result.realSeconds, result.frames);
    for (const Moment& moment : result.moments)
      std::fprintf(out, "  %8.2f s  %-18s %-11s %s\n", moment.at, moment.kind.c_str(),
                   moment.action.c_str(), moment.outcome.c_str());
    if (!result.failure.empty())
      std::fprintf(out, "  did not finish: %s\n", result.failure.c_str());
    return result.failure.empty() ? 0 : 1;
  }

  auto started = std::chrono::steady_clock::now();
  PoolOptions pool{.jobs = jobs, .progress = !quiet, .traceFolder = traceFolder};
  pool.jobs = jobs > 0 ? jobs : int(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
  std::vector<SessionResult> results = PlayPopulation(*population, pool, server.base());
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  Report report = Report::Make(*population, results);
  report.wallSeconds = wall;
  report.jobs = pool.jobs;
  report.sessionsPerSecond = wall > 0 ? double(results.size()) / wall : 0;
  bool useColour = colour == "always" || (colour == "auto" && isatty(STDOUT_FILENO));
  std::fputs(report.Table(useColour).c_str(), stdout);
  std::printf(
      "\nReplay a session with its trace:\n  %s simulate %s --replay SESSION%s --trace "
      "session.jsonl\n",
      executable, file.c_str(), population->configurations.size() == 2 ? " --config 1|2" : "");
  int shown = 0;
  for (const SessionResult& result : results)
    if (!result.failure.empty() && shown++ < 5)
      std::printf("  %s simulate %s --replay %d --config %d --trace session-%d.jsonl\n", executable,
                  file.c_str(), result.session, result.configuration + 1, result.session);
  // A session that did not finish (stalled, crashed, interrupted) makes the run's exit 1.
  int code = report.failures.empty() ? 0 : 1;
  if (!jsonFile.empty() && !WriteFile(jsonFile, report.ToJson().dump(2) + "\n")) {
    std::fprintf(stderr, "mirotale simulate: cannot write '%s'\n", jsonFile.c_str());
    code = 2;
  }
  if (!svgFile.empty() && !WriteFile(svgFile, report.Svg())) {
    std::fprintf(stderr, "mirotale simulate: cannot write '%s'\n", svgFile.c_str());
    code = 2;
  }
  if (!sessionsFile.empty()) {
    std::ostringstream lines;
    for (const SessionResult& result : results) lines << result.ToJson().dump() << "\n";
    if (!WriteFile(sessionsFile, lines.str())) {
      std::fprintf(stderr, "mirotale simulate: cannot write '%s'\n", sessionsFile.c_str());
      code = 2;
    }
  }
  return code;
}

}  // namespace mt::sim
