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
#include <utility>

#include "soak/soak_run.h"

namespace {

// The deployment's settings are read once, when the process starts (config/deployment.h), so
// those the soak needs must be there before: the program sets the ones not set already and
// starts itself again. The ad kit's downloads go to a closed port of this machine, where a
// request fails at once; the settings file is an empty one, so that a developer's own does not
// change the run; the MAX sandbox gets a key (any key starts it; it is never written anywhere).
void SetUpTheRun(char** argv) {
  bool restart = false;
  for (auto [setting, value] :
       {std::pair{"MIROTALE_AD_IDS_LINK", "http://127.0.0.1:9/"},
        std::pair{"MIROTALE_IP_LOOKUP_URL", "http://127.0.0.1:9/"},
        std::pair{"MIROTALE_GEO_LOOKUP_URL", "http://127.0.0.1:9/"},
        std::pair{"MIROTALE_PROMO_LINK", "http://127.0.0.1:9/more_apps.json"},
        std::pair{"MIROTALE_LOCAL_ENV", "/dev/null"},
        std::pair{"MIROTALE_APPLOVIN_SDK_KEY", "soak-sandbox-key"}}) {
    const char* set = std::getenv(setting);
    if (set && *set) continue;
    setenv(setting, value, 1);
    restart = true;
  }
  if (!restart) return;
  execv("/proc/self/exe", argv);
  std::perror("mirotale-soak: cannot start itself again");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  SetUpTheRun(argv);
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
