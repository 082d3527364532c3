// mirotale: the colouring game. `mirotale --headless --script FILE --trace FILE` plays a script
// without a window and writes what happened, one JSON object per line (docs/headless.md).
#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/desktop_module.h"
#include "app/driver.h"
#include "tools/simulate/simulate.h"

namespace {

// The text of a number option, without the sign that from_chars does not take.
std::string_view Unsigned(const std::string& text) {
  std::string_view digits = text;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  return digits;
}

// A whole number from `min` to `max`; other text is refused with a message saying which of the
// two it fails.
CLI::Validator WholeNumberIn(long long min, long long max) {
  std::string range = "from " + std::to_string(min) + " to " + std::to_string(max);
  return CLI::Validator(
      [min, max, range](std::string& text) -> std::string {
        std::string_view digits = Unsigned(text);
        long long number = 0;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (error == std::errc::invalid_argument || end != digits.data() + digits.size())
          return "'" + text + "' is not a whole number";
        if (error == std::errc::result_out_of_range || number < min || number > max)
          return "'" + text + "' is not " + range;
        return {};
      },
      "whole number " + range);
}

// A number as a person writes it: 10000000, not 1e+07 or 10000000.000000.
std::string Shown(double number) {
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", number);
  return text;
}

// A finite number from `min` to `max`: "nan" and "inf" are refused, which a range check alone
// lets through or misnames.
CLI::Validator FiniteNumberIn(double min, double max) {
  std::string range = "from " + Shown(min) + " to " + Shown(max);
  return CLI::Validator(
      [min, max, range](std::string& text) -> std::string {
        std::string_view digits = Unsigned(text);
        double number = 0;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (error == std::errc::invalid_argument || end != digits.data() + digits.size())
          return "'" + text + "' is not a number";
        if (error == std::errc::result_out_of_range || !std::isfinite(number))
          return "'" + text + "' is not a finite number";
        if (number < min || number > max) return "'" + text + "' is not " + range;
        return {};
      },
      "number " + range);
}

// An empty value is a mistake (a variable that was not set, say), never a request for the
// default: the run would quietly use another folder or write no trace.
const CLI::Validator kNotEmpty(
    [](std::string& text) {
      return text.empty() ? std::string("must not be empty") : std::string();
    },
    "");

}  // namespace

int main(int argc, char** argv) {
  // `mirotale simulate POPULATION.json ...`: the mediation simulator (docs/simulator.md).
  if (argc > 1 && std::string_view(argv[1]) == "simulate") return mt::sim::SimulateMain(argc, argv);
  mt::RunOptions options;
  std::string screen;
  uint32_t seed = 0;
  CLI::App cli{"Mirotale, the colouring game"};
  cli.add_flag("--headless", options.headless, "Run without a window or sound");
  cli.add_option("--script", options.scriptFile, "Script of steps to perform")
      ->check(CLI::ExistingFile);
  cli.add_option("--trace", options.traceFile,
                 "Write the JSON-lines trace here ('-': standard output)")
      ->check(kNotEmpty);
  cli.add_option("--log", options.logFile, "Append the platform log to this file")
      ->check(kNotEmpty);
  cli.add_option("--data-dir", options.dataDir, "Persistent data folder")->check(kNotEmpty);
  cli.add_option("--frame-times", options.frameTimesFile,
                 "Write every frame's interval and the processor time used to this file")
      ->check(kNotEmpty);
  auto* seedOption = cli.add_option("--seed", seed, "Seed of the random generator")
                         ->check(WholeNumberIn(0, UINT32_MAX));
  auto* screenOption =
      cli.add_option("--screen", screen, "Screen as WIDTHxHEIGHT@DPI, e.g. 1080x1920@420");
  cli.add_option("--safe-area", options.safeArea,
                 "Covered screen edges as LEFT,TOP,RIGHT,BOTTOM pixels, or a simulated phone: "
                 "notched, notched-large, cutout, rounded")
      ->check(kNotEmpty);
  cli.add_option("--memory", options.memoryMB, "System memory in megabytes")
      ->check(WholeNumberIn(64, 1 << 20));
  std::string pictures;
  cli.add_option("--pictures", pictures,
                 "Folder of level pictures: SVG files, with or without a levels.json")
      ->check(CLI::ExistingDirectory);
  cli.add_option("--seconds", options.seconds, "Stop after this many real seconds")
      ->check(FiniteNumberIn(0.0, 1e7));
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return cli.exit(error) == 0 ? 0 : mt::kExitBadInput;
  }
  if (*seedOption) options.seed = seed;
  // The option is the setting of the same meaning (config/deployment.h), set for this process.
  if (!pictures.empty()) setenv("MIROTALE_LEVELS_DIR", pictures.c_str(), 1);
  if (*screenOption &&
      !mt::ParseScreen(screen, &options.screenWidth, &options.screenHeight, &options.dpi)) {
    std::fprintf(stderr, "mirotale: --screen '%s' is not WIDTHxHEIGHT@DPI\n", screen.c_str());
    return mt::kExitBadInput;
  }
  // The window's, the sound's and the screenshots' backends, loaded only if the run asks for one.
  mt::DesktopModule desktop;
  options.desktop = desktop.Source();
  return mt::RunGame(options);
}
