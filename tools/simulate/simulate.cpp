// The simulator's command line: `mirotale simulate ...`.
#include "tools/simulate/simulate.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include "tools/simulate/calibrate.h"
#include "tools/simulate/loopback_server.h"
#include "tools/simulate/pool.h"
#include "tools/simulate/report.h"
#include "tools/simulate/search.h"

namespace mt::sim {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Opening empties an existing file but creates no missing folder. When the open fails the stream
// stays in its failed state and the write does nothing, so the one test at the end reports that
// too. Binary mode keeps the bytes as given.
bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return bool(out);
}

// Only a file that cannot be opened gives nullopt. An empty one gives an empty string, which the
// callers hand on to their parsers, so that it fails there with the parser's message and not as
// unreadable.
std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// FNV-1a of the population's text and the number of sessions played: the shards of one run
// carry the same digest, so a merge refuses a partial of another population.
std::string Digest(const std::string& text, int sessions) {
  // The 64-bit product wraps, which is defined for an unsigned type and part of the hash. XOR
  // before the multiplication is what makes it the 1a variant.
  uint64_t hash = 0xcbf29ce484222325ull;
  // The newline keeps the text and the number apart: without it a text ending in "1" with 23
  // sessions would hash like one ending in "12" with 3. The bytes are taken unsigned, as a
  // negative char would be sign-extended and flip the upper bits of the hash.
  for (unsigned char c : text + "\n" + std::to_string(sessions)) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  // Padded to 16 digits, so that equal hashes are equal strings; Merge compares the digests as
  // text.
  return fmt::format("{:016x}", hash);
}

// "K/N": shard K (from 0) of N.
bool ParseShard(const std::string& text, int& shard, int& shards) {
  // The outputs may be set even when the result is false, so a caller must not use them then.
  size_t slash = text.find('/');
  if (slash == std::string::npos) return false;
  try {
    // stoi stops quietly at the first character that is no digit, so the lengths it used are
    // checked against the whole of each half. "2/8" has its slash at 1 and uses 1 and 1
    // characters, which fits; "1x/4" has it at 2 but uses only 1, and is refused.
    size_t usedK = 0, usedN = 0;
    shard = std::stoi(text.substr(0, slash), &usedK);
    shards = std::stoi(text.substr(slash + 1), &usedN);
    if (usedK != slash || usedN != text.size() - slash - 1) return false;
  } catch (const std::exception&) {
    // stoi throws when a half has no number, as in "/4", or one too large for an int.
    return false;
  }
  // Shards count from 0, so "0/1" is the whole run as one shard and "4/4" is refused.
  return shards >= 1 && shards <= 100'000 && shard >= 0 && shard < shards;
}

// The report's outputs: the table on standard output, the JSON and the chart; the exit code
// (1 when a session did not finish, 2 when a file cannot be written).
int WriteReport(const Report& report, bool colour, const std::string& jsonFile,
                const std::string& svgFile) {
  // The table goes out before any file is tried, so a path that cannot be written does not lose
  // the results. A failed JSON file does not stop the chart either, and its 2 replaces the 1 of an
  // unfinished session.
  std::fputs(report.Table(colour).c_str(), stdout);
  int code = report.failures.empty() ? 0 : 1;
  if (!jsonFile.empty() && !WriteFile(jsonFile, report.ToJson().dump(2) + "\n")) {
    std::fprintf(stderr, "mirotale simulate: cannot write '%s'\n", jsonFile.c_str());
    code = 2;
  }
  if (!svgFile.empty() && !WriteFile(svgFile, report.Svg())) {
    std::fprintf(stderr, "mirotale simulate: cannot write '%s'\n", svgFile.c_str());
    code = 2;
  }
  return code;
}

// `--calibrate REPORT.csv [--json FILE]`: the population's networks from a mediation report,
// on standard output or into FILE; each bad row named on standard error.
int CalibrateMain(const std::string& csvFile, const std::string& jsonFile) {
  std::optional<std::string> text = ReadFile(csvFile);
  if (!text) {
    std::fprintf(stderr, "mirotale simulate: cannot read '%s'\n", csvFile.c_str());
    return 2;
  }
  // An error ends the run before anything is written. Skipped rows are only named, and the
  // networks from the remaining rows are still written with exit code 0.
  std::string error;
  Calibration calibration = Calibrate(*text, &error);
  if (!error.empty()) {
    std::fprintf(stderr, "mirotale simulate: %s: %s\n", csvFile.c_str(), error.c_str());
    return 2;
  }
  for (const std::string& skipped : calibration.skipped)
    std::fprintf(stderr, "mirotale simulate: %s: %s; skipped\n", csvFile.c_str(), skipped.c_str());
  std::string out = json{{"networks", calibration.networks}}.dump(2) + "\n";
  if (jsonFile.empty())
    std::fputs(out.c_str(), stdout);
  else if (!WriteFile(jsonFile, out)) {
    std::fprintf(stderr, "mirotale simulate: cannot write '%s'\n", jsonFile.c_str());
    return 2;
  }
  // The count goes to standard error because standard output may be carrying the JSON.
  std::fprintf(stderr, "mirotale simulate: %ld rows used, %zu skipped\n", calibration.rows,
               calibration.skipped.size());
  return 0;
}

// `--merge FILE...`: the shards' partial results added up, in the order of their shards, into
// the report one run of all their sessions gives.
int Merge(const std::vector<std::string>& files, bool colour, const std::string& jsonFile,
          const std::string& svgFile) {
  // Keyed by shard number, so the reports are added up in shard order whatever order the files
  // were named in.
  std::map<int, Report> byShard;
  // Both stay unset until the first file is accepted; that file then sets the run which the others
  // must match.
  std::string digest;
  int shards = 0;
  for (const std::string& file : files) {
    std::optional<std::string> text = ReadFile(file);
    // With exceptions off, bad JSON gives a discarded value. That is no object, so it is reported
    // below as no partial result, and the fields read from it fall back to their defaults.
    json in = text ? json::parse(*text, nullptr, false) : json();
    std::string error;
    std::optional<Report> report;
    if (!text)
      error = "cannot be read";
    else if (!in.is_object() || in.value("partial", 0) != 1)
      error = "is not a partial result of mirotale simulate --shard";
    else
      report = Report::FromPartial(in.value("report", json()), &error);
    // A missing field becomes -1 or 0, values that no real shard has, so the range test below
    // refuses the file.
    int shard = in.is_object() ? in.value("shard", -1) : -1;
    int of = in.is_object() ? in.value("shards", 0) : 0;
    std::string its = in.is_object() ? in.value("digest", "") : "";
    if (report && (shard < 0 || of < 1 || shard >= of)) error = "names no shard";
    // The first file has nothing to be compared with. After a shard of 3 has been accepted, a
    // shard of 4 is refused even with the same digest, since its slices of the sessions are cut
    // elsewhere.
    if (report && error.empty() && !digest.empty() && (its != digest || of != shards))
      error = "is of another run (another population, number of sessions or of shards)";
    // A shard given twice would have its sessions counted twice in the sums.
    if (report && error.empty() && byShard.count(shard))
      error = "repeats shard " + std::to_string(shard);
    if (!error.empty()) {
      std::fprintf(stderr, "mirotale simulate: the partial result '%s' %s\n", file.c_str(),
                   error.c_str());
      return 2;
    }
    digest = its;
    shards = of;
    byShard.emplace(shard, std::move(*report));
  }
  // The keys are distinct and all lie from 0 to shards - 1, so an equal count means that none is
  // missing. With shards 0 and 2 of 4 present, the message names "1, 3".
  if (int(byShard.size()) != shards) {
    std::string missing;
    for (int k = 0; k < shards; ++k)
      if (!byShard.count(k)) missing += (missing.empty() ? "" : ", ") + std::to_string(k);
    std::fprintf(stderr, "mirotale simulate: the shards %s of %d are missing\n", missing.c_str(),
                 shards);
    return 2;
  }
  // At least one shard is here, because the count above matched a number of shards that is 1 or
  // more. The first report is moved out and the others are added to it.
  Report merged = std::move(byShard.begin()->second);
  // Kept apart from the merged report, whose own time is cleared before it is written.
  double wall = merged.wallSeconds;
  for (auto it = std::next(byShard.begin()); it != byShard.end(); ++it) {
    std::string error;
    if (!merged.Merge(it->second, &error)) {
      std::fprintf(stderr, "mirotale simulate: shard %d: %s\n", it->first, error.c_str());
      return 2;
    }
    wall = std::max(wall, it->second.wallSeconds);
  }
  // The shards ran side by side: the longest is the run's time, and no sessions a second.
  merged.wallSeconds = 0;
  merged.jobs = 0;
  merged.sessionsPerSecond = 0;
  int code = WriteReport(merged, colour, jsonFile, svgFile);
  std::fprintf(stderr,
               "mirotale simulate: merged %d shards, %ld sessions; the longest took %.1f s\n",
               shards, merged.sessions, wall);
  return code;
}

}  // namespace

int SimulateMain(int argc, char** argv) {
  const char* executable = argv[0];
  std::string file, jsonFile, svgFile, sessionsFile, traceFile, configName, colour = "auto";
  // The defaults mean "not given": 0 jobs takes the number of cores and 0 sessions keeps the
  // population's number. For the replay it has to be -1, as 0 is a real session.
  int jobs = 0, sessions = 0, replay = -1;
  bool quiet = false;
  std::string shardText, partialFile;
  std::vector<std::string> mergeFiles;
  std::string calibrateFile, spaceFile, bestFile = "best-ad-ids.json";
  int firstRound = 40;
  // Negative means no limit was asked for; 0 is a limit the option accepts.
  double maxInterruptions = -1;
  CLI::App cli{
      "Simulates many player sessions over the ad SDK sandboxes and reports what the ad "
      "kit decided (docs/simulator.md)",
      "mirotale simulate"};
  // Not marked as required, because merging and calibrating run without a population; the other
  // modes test for it after those two have returned.
  cli.add_option("population", file, "The population, a JSON file")->check(CLI::ExistingFile);
  cli.add_option("--shard", shardText, "Play only shard K (from 0) of N: K/N");
  cli.add_option("--partial", partialFile, "With --shard: write the partial result here");
  cli.add_option("--merge", mergeFiles, "Merge these partial results into one report")
      ->check(CLI::ExistingFile);
  cli.add_option("--calibrate", calibrateFile,
                 "Read a mediation report (CSV) and write a population's networks from it")
      ->check(CLI::ExistingFile);
  cli.add_option("--search", spaceFile, "Search the configurations this space (JSON) makes")
      ->check(CLI::ExistingFile);
  cli.add_option("--first-round", firstRound, "With --search: the first round's sessions")
      ->check(CLI::Range(1, 10'000'000));
  cli.add_option("--max-interruptions", maxInterruptions,
                 "With --search: write the best configuration under this many full-screen ads a "
                 "session-minute as an ad-id file")
      ->check(CLI::Range(0.0, 1000.0));
  cli.add_option("--best-out", bestFile, "With --max-interruptions: the ad-id file to write");
  cli.add_option("--jobs", jobs, "Sessions played at once, by as many worker processes (0: cores)")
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
    // The parser skips the first argument it gets as the program's name. Moving on by one puts
    // "simulate" there, so the caller must pass the executable first and "simulate" second.
    cli.parse(argc - 1, argv + 1);  // "simulate" stands for the program's name
  } catch (const CLI::ParseError& error) {
    // A request for help also arrives as a ParseError, with exit code 0. Every real mistake on the
    // command line becomes 2, as 1 is kept for runs that played but did not fully succeed.
    return cli.exit(error) == 0 ? 0 : 2;
  }
  // With "auto" a pipe or a file gets no colour codes.
  bool useColour = colour == "always" || (colour == "auto" && isatty(STDOUT_FILENO));
  if (!calibrateFile.empty()) {
    if (!file.empty() || !mergeFiles.empty()) {
      std::fprintf(stderr, "mirotale simulate: --calibrate takes a report, no population\n");
      return 2;
    }
    return CalibrateMain(calibrateFile, jsonFile);
  }
  if (!mergeFiles.empty()) {
    if (!file.empty()) {
      std::fprintf(stderr, "mirotale simulate: --merge takes partial results, no population\n");
      return 2;
    }
    return Merge(mergeFiles, useColour, jsonFile, svgFile);
  }
  if (file.empty()) {
    std::fprintf(stderr, "mirotale simulate: a population is required (or --merge)\n");
    return 2;
  }
  int shard = 0, shards = 1;
  if (!shardText.empty() && !ParseShard(shardText, shard, shards)) {
    std::fprintf(stderr, "mirotale simulate: --shard is K/N, 0 <= K < N, not '%s'\n",
                 shardText.c_str());
    return 2;
  }
  // The two tests differ exactly when one option is given without the other.
  if (shardText.empty() != partialFile.empty()) {
    std::fprintf(stderr, "mirotale simulate: --shard and --partial go together\n");
    return 2;
  }

  // The text stays in memory after parsing, because a shard's digest is taken from these same
  // bytes.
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
  // Replaced before the shards are cut, so the new number decides the slices and enters the
  // digest. All shards of a run must therefore be given the same --sessions.
  if (sessions > 0) population->sessions = sessions;

  int configuration = 0;
  // A configuration is matched by its name or by its place counted from 1. The loop does not stop
  // at a match, so if several fit, the last one counts.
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
    // The list now has one entry, so the index found no longer applies: "2" was found at index 1
    // and is now at 0.
    configuration = 0;
  }
  if (!spaceFile.empty()) {
    std::optional<std::string> spaceText = ReadFile(spaceFile);
    std::optional<std::vector<Candidate>> candidates =
        spaceText ? ParseSpace(*spaceText, &error) : std::nullopt;
    if (!candidates) {
      std::fprintf(stderr, "mirotale simulate: %s: %s\n", spaceFile.c_str(),
                   spaceText ? error.c_str() : "cannot be read");
      return 2;
    }
    // sysconf gives -1 when it cannot tell, and the lower bound turns that into one process.
    int processes = jobs > 0 ? jobs : int(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
    // Set by any round that fails and never cleared, so one bad round is enough for exit code 1.
    bool broken = false;
    // Each round's candidates get a loopback server of their own, which hands configuration k
    // its ad-id file.
    auto play = [&](const std::vector<Configuration>& configurations, int firstSession, int count) {
      // A copy, so that the full population keeps its number of sessions for the table and chart
      // after the search.
      Population round = *population;
      round.configurations = configurations;
      round.sessions = count;
      // Made only once the round has its configurations, and alive until the lambda returns, so it
      // serves for as long as the round's sessions are played.
      LoopbackServer roundServer(round);
      if (!roundServer.ok()) {
        broken = true;
        // One empty tally for each configuration, so the result has the length Search gets from a
        // round that played.
        return std::vector<Tally>(configurations.size());
      }
      PoolOptions options{.jobs = processes, .progress = !quiet, .traceFolder = {}};
      options.firstSession = firstSession;
      Report report = Report::Make(round, PlayPopulation(round, options, roundServer.base()));
      if (!report.failures.empty()) broken = true;
      if (!quiet)
        std::fprintf(stderr, "mirotale simulate: %zu candidates over sessions %d to %d\n",
                     configurations.size(), firstSession, firstSession + count - 1);
      return report.overall;
    };
    // The results are left in the candidates themselves; the table, the JSON, the chart and the
    // choice of the best all read them from there, so they must come after this call.
    Search(*candidates, population->sessions, firstRound, play);
    std::fputs(SearchTable(*candidates, population->sessions).c_str(), stdout);
    int code = broken ? 1 : 0;
    // A file that cannot be written sets the code without returning, so the chart and the best
    // configuration are still tried.
    if (!jsonFile.empty() && !WriteFile(jsonFile, SearchJson(*candidates).dump(2) + "\n")) code = 2;
    if (!svgFile.empty() && !WriteFile(svgFile, SearchSvg(*candidates, population->sessions)))
      code = 2;
    if (maxInterruptions >= 0) {
      const Candidate* best = BestUnder(*candidates, maxInterruptions);
      if (!best) {
        std::printf("\nNo candidate stays under %.3f full-screen ads a session-minute.\n",
                    maxInterruptions);
        // Finding no candidate counts as a failure, but does not hide a 2 from a file that could
        // not be written.
        return code == 0 ? 1 : code;
      }
      if (!WriteFile(bestFile, json{{"Android", json::array({best->entry})}}.dump(2) + "\n")) {
        std::fprintf(stderr, "mirotale simulate: cannot write '%s'\n", bestFile.c_str());
        return 2;
      }
      std::printf(
          "\nThe best under %.3f a minute: %s (%.1f US$ per 1,000 sessions, %.3f a "
          "minute), written to %s\n",
          maxInterruptions, best->name.c_str(), best->revenue(), best->interruptions(),
          bestFile.c_str());
    }
    return code;
  }
  // Each session points the ad kit's downloads at the server as it starts (PlaySession).
  LoopbackServer server(*population);
  if (!server.ok()) {
    std::fprintf(stderr, "mirotale simulate: the loopback server could not start\n");
    return 2;
  }

  if (replay >= 0) {
    if (!traceFile.empty() && traceFile != "-") {
      // Opened before playing, so a bad path is reported at once and not after a whole session.
      // This also creates or empties the file, and closes it again before PlaySession gets its
      // name.
      std::ofstream probe(traceFile);
      if (!probe) {
        std::fprintf(stderr, "mirotale simulate: cannot write the trace '%s'\n", traceFile.c_str());
        return 2;
      }
    }
    SessionResult result =
        PlaySession(*population, replay, configuration,
                    {.serverBase = server.base(), .traceFile = traceFile, .dataParent = {}});
    // When the trace itself goes to standard output, the summary moves to standard error to keep
    // the two from mixing.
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

  // A steady clock, so a change of the system's time cannot distort the duration.
  auto started = std::chrono::steady_clock::now();
  PoolOptions pool{.jobs = jobs, .progress = !quiet, .traceFolder = traceFolder};
  // A shard plays its slice of the sessions, in order: shard K of N the sessions from K S / N
  // up to (K + 1) S / N, so that the shards in their order are the sessions in theirs.
  const int allSessions = population->sessions;
  // The total was saved above because the population's number is now cut down to this slice, while
  // the digest needs the number for the whole run.
  if (!partialFile.empty()) {
    // The product is taken as a long, since a high shard number times millions of sessions would
    // not fit an int. For 10 sessions in 3 shards the slices start at 0, 3 and 6 and hold 3, 3 and
    // 4: each ends where the next begins, so none is lost or played twice. With more shards than
    // sessions some slices are empty.
    pool.firstSession = int(long(shard) * allSessions / shards);
    population->sessions = int(long(shard + 1) * allSessions / shards) - pool.firstSession;
  }
  // Settled here and not left at 0, because the report also states this number.
  pool.jobs = jobs > 0 ? jobs : int(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
  std::vector<SessionResult> results = PlayPopulation(*population, pool, server.base());
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  Report report = Report::Make(*population, results);
  report.wallSeconds = wall;
  report.jobs = pool.jobs;
  report.sessionsPerSecond = wall > 0 ? double(results.size()) / wall : 0;
  int code = 0;
  if (!partialFile.empty()) {
    // These are the fields Merge reads back and checks, apart from the first session, which it
    // does not use. The digest takes the number of sessions of the whole run; that of the slice
    // could differ between shards and make them refuse each other.
    json partial = {{"partial", 1},
                    {"shard", shard},
                    {"shards", shards},
                    {"digest", Digest(text.str(), allSessions)},
                    {"first_session", pool.firstSession},
                    {"report", report.ToPartial()}};
    if (!WriteFile(partialFile, partial.dump() + "\n")) {
      std::fprintf(stderr, "mirotale simulate: cannot write '%s'\n", partialFile.c_str());
      return 2;
    }
    if (!quiet)
      std::fprintf(stderr, "mirotale simulate: shard %d of %d, sessions %d to %d: %.1f s\n", shard,
                   shards, pool.firstSession, pool.firstSession + population->sessions - 1, wall);
    code = report.failures.empty() ? 0 : 1;
  } else {
    code = WriteReport(report, useColour, jsonFile, svgFile);
    std::printf(
        "\nReplay a session with its trace:\n  %s simulate %s --replay SESSION%s --trace "
        "session.jsonl\n",
        executable, file.c_str(), population->configurations.size() == 2 ? " --config 1|2" : "");
    int shown = 0;
    // The count goes up only for sessions that failed, as the first test cuts the second short, so
    // the first five failures get a command each.
    for (const SessionResult& result : results)
      if (!result.failure.empty() && shown++ < 5)
        std::printf("  %s simulate %s --replay %d --config %d --trace session-%d.jsonl\n",
                    executable, file.c_str(), result.session, result.configuration + 1,
                    result.session);
  }
  // Written for a shard as well as for a whole run, in the order of the results. A failure here
  // replaces the code from the report with 2.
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
