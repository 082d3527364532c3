// mirotale: the colouring game. `mirotale --headless --script FILE --trace FILE` plays a script
// without a window and writes what happened, one JSON object per line (docs/headless.md).
#include <CLI/CLI.hpp>

#include <cstdlib>

#include "app/driver.h"

int main(int argc, char** argv) {
  mt::RunOptions options;
  std::string screen;
  uint32_t seed = 0;
  CLI::App cli{"Mirotale, the colouring game"};
  cli.add_flag("--headless", options.headless, "Run without a window or sound");
  cli.add_option("--script", options.scriptFile, "Script of steps to perform")
      ->check(CLI::ExistingFile);
  cli.add_option("--trace", options.traceFile,
                 "Write the JSON-lines trace here ('-': standard output)");
  cli.add_option("--log", options.logFile, "Append the platform log to this file");
  cli.add_option("--data-dir", options.dataDir, "Persistent data folder");
  auto* seedOption = cli.add_option("--seed", seed, "Seed of the random generator");
  cli.add_option("--screen", screen, "Screen as WIDTHxHEIGHT@DPI, e.g. 1080x1920@420");
  cli.add_option("--memory", options.memoryMB, "System memory in megabytes")
      ->check(CLI::Range(64, 1 << 20));
  std::string pictures;
  cli.add_option("--pictures", pictures,
                 "Folder of level pictures: SVG files, with or without a levels.json")
      ->check(CLI::ExistingDirectory);
  cli.add_option("--seconds", options.seconds, "Stop after this many real seconds")
      ->check(CLI::Range(0.0, 1e7));
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return cli.exit(error) == 0 ? 0 : mt::kExitBadInput;
  }
  if (*seedOption) options.seed = seed;
  // The option is the setting of the same meaning (config/deployment.h), set for this process.
  if (!pictures.empty()) setenv("MIROTALE_LEVELS_DIR", pictures.c_str(), 1);
  if (!screen.empty() &&
      !mt::ParseScreen(screen, &options.screenWidth, &options.screenHeight, &options.dpi)) {
    std::fprintf(stderr, "mirotale: --screen '%s' is not WIDTHxHEIGHT@DPI\n", screen.c_str());
    return mt::kExitBadInput;
  }
  return mt::RunGame(options);
}
