// mirotale-soak: an hour (or --minutes) of whole-game play, headless, with the ads of every
// network cycling, reporting the process's memory every simulated minute and its growth from
// minute 5 to the end (docs/soak.md). Built with AddressSanitizer, LeakSanitizer checks the
// process when it ends. Exit codes: 0 played through (and within --max-growth), 1 the script
// failed or ran out, or the memory grew more than --max-growth, 2 bad options.
#include <CLI/CLI.hpp>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "soak/soak_run.h"

namespace {

// The ad kit reads where its downloads go once, when the process starts (config/deployment.h),
// so the settings that keep them on this machine must be there before: the program sets those
// not set already (to a closed port, where a request fails at once) and starts itself again.
void KeepDownloadsAtHome(char** argv) {
  bool restart = false;
  for (const char* setting :
       {"MIROTALE_AD_IDS_LINK", "MIROTALE_IP_LOOKUP_URL", "MIROTALE_GEO_LOOKUP_URL"}) {
    const char* value = std::getenv(setting);
    if (value && *value) continue;
    setenv(setting, "http://127.0.0.1:9/", 1);
    restart = true;
  }
  if (!restart) return;
  execv("/proc/self/exe", argv);
  std::perror("mirotale-soak: cannot start itself again");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  KeepDownloadsAtHome(argv);
  mt::soak::SoakOptions options;
  int from = 5;
  long long maxGrowth = -1;
  CLI::App cli{"Mirotale's soak: simulated minutes of whole-game play, headless"};
  cli.add_option("--minutes", options.minutes, "Simulated minutes to play (3,600 frames each)")
      ->check(CLI::Range(1, 24 * 60));
  cli.add_option("--from", from, "The minute the growth is measured from")
      ->check(CLI::Range(1, 24 * 60));
  cli.add_option("--max-growth", maxGrowth,
                 "Fail when resident memory grows by more bytes than this from --from to the end")
      ->check(CLI::Range(0LL, 1LL << 40));
  cli.add_option("--data-dir", options.dataDir, "Data folder (default: a fresh one)");
  cli.add_option("--trace", options.traceFile, "Write the run's whole trace here");
  cli.add_option("--script", options.scriptFile, "Keep the generated script here");
  cli.add_option("--seed", options.seed, "Seed of the random generator");
  cli.add_option("--stop-at", options.stopAt,
                 "End the process at once at the end of this minute (for a heap profiler)")
      ->check(CLI::Range(1, 24 * 60));
  std::string reportFile;
  cli.add_option("--report", reportFile, "Write the report as JSON here as well");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return cli.exit(error) == 0 ? 0 : 2;
  }
  if (from > options.minutes) from = options.minutes;

  mt::soak::SoakReport report = mt::soak::RunSoak(options);
  std::fputs(mt::soak::Describe(report, from).c_str(), stdout);
  if (!reportFile.empty() && !(std::ofstream(reportFile) << mt::soak::ToJson(report) << '\n')) {
    std::fprintf(stderr, "mirotale-soak: cannot write the report to '%s'\n", reportFile.c_str());
    return 2;
  }
  if (!report.ok()) return report.exitCode == 2 ? 2 : 1;
  const mt::soak::MemorySample* start = report.At(from);
  const mt::soak::MemorySample* end = report.Last();
  if (maxGrowth >= 0 && start && end && start->resident && end->resident &&
      *end->resident - *start->resident > maxGrowth) {
    std::printf("soak: resident memory grew by more than %lld bytes\n", maxGrowth);
    return 1;
  }
  return 0;
}
