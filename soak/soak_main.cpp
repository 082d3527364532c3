// mirotale-soak: an hour (or --minutes) of whole-game play, headless, with the ads of every
// network cycling, reporting the process's memory every simulated minute and its growth from
// minute 5 to the end (docs/soak.md). Built with AddressSanitizer, LeakSanitizer checks the
// process when it ends. Exit codes: 0 played through (and within --max-growth), 1 the script
// failed or ran out, or the memory grew more than --max-growth, 2 bad options.
#include <CLI/CLI.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "soak/promo_host.h"
#include "soak/soak_run.h"

namespace {

// The soak runs in two processes. This one, the host, serves the in-house units' promotions on
// a loopback port and starts the player: a copy of itself with the settings of the run, which
// the deployment reads once, when a process starts (config/deployment.h). The ad kit's other
// downloads go to a closed port of this machine, where a request fails at once; the settings
// file is an empty one, so that a developer's own does not change the run; the MAX sandbox gets
// a key (any key starts it; it is never written anywhere). A setting given already is kept.
int Host(char** argv) {
  mt::soak::PromoHost promos;
  if (promos.descriptorLink().empty())
    std::fprintf(stderr, "mirotale-soak: the in-house units get no promotions: %s\n",
                 promos.why().c_str());
  std::string promoLink =
      promos.descriptorLink().empty() ? "http://127.0.0.1:9/" : promos.descriptorLink();
  std::vector<std::string> environment;
  for (char** variable = environ; *variable; ++variable) environment.emplace_back(*variable);
  for (auto [setting, value] :
       {std::pair{"MIROTALE_AD_IDS_LINK", std::string("http://127.0.0.1:9/")},
        std::pair{"MIROTALE_IP_LOOKUP_URL", std::string("http://127.0.0.1:9/")},
        std::pair{"MIROTALE_GEO_LOOKUP_URL", std::string("http://127.0.0.1:9/")},
        std::pair{"MIROTALE_PROMO_LINK", promoLink},
        std::pair{"MIROTALE_LOCAL_ENV", std::string("/dev/null")},
        std::pair{"MIROTALE_APPLOVIN_SDK_KEY", std::string("soak-sandbox-key")}}) {
    const char* set = std::getenv(setting);
    if (!set || !*set) environment.push_back(std::string(setting) + "=" + value);
  }
  environment.push_back("MIROTALE_SOAK_PLAYER=1");
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);

  // Made before the fork: the copy does nothing but start the program again.
  pid_t player = fork();
  if (player == 0) {
    execve("/proc/self/exe", argv, envp.data());
    _exit(127);
  }
  if (player < 0) {
    std::perror("mirotale-soak: cannot start the player");
    return 2;
  }
  // An interrupt reaches the player too, which ends its run and reports; the host waits for it.
  std::signal(SIGINT, SIG_IGN);
  int status = 0;
  while (waitpid(player, &status, 0) < 0)
    if (errno != EINTR) {
      std::perror("mirotale-soak: lost the player");
      return 2;
    }
  if (WIFEXITED(status)) {
    if (WEXITSTATUS(status) == 127)
      std::fprintf(stderr, "mirotale-soak: cannot start itself again\n");
    return WEXITSTATUS(status);
  }
  std::fprintf(stderr, "mirotale-soak: the player ended by signal %d\n", WTERMSIG(status));
  return 128 + WTERMSIG(status);
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* player = std::getenv("MIROTALE_SOAK_PLAYER"); !player || !*player)
    return Host(argv);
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
