/*
 * Parses the script steps that steer the ad sandboxes and applies them to an engine.
 * AddAdSandboxSteps registers each name in kSteps with one parser and one runner. Parsing needs no
 * engine: it checks the words and fills an AdSandboxStep, or gives an error text. Its helpers
 * return nullopt for success and write into the step as they go, so a step is usable only when no
 * error came back. Running hands the step to the plans of its network's sandbox, except for
 * closing, which goes to the shared AdScreen.
 */
#include "platform/ads/ad_steps.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/engine/engine.h"
#include "platform/script/script.h"
#include "platform/script/script_runner.h"

namespace mt {
namespace {

// A name added here also needs its own branch in ParseAdSandboxStep: the last branch there takes
// whatever the others leave, which is now just 'ad-close'.
constexpr std::string_view kSteps[] = {"sdk-init", "ad-fill",   "ad-latency",    "ad-show",
                                       "ad-close", "ad-expire", "banner-refresh"};

// Tells which formats a script may name for a network. Max is refused banners and IronSource
// app-open ads, for example, so such a line fails when it is parsed and not when it runs.
bool Serves(AdNetwork network, AdFormat format) {
  switch (network) {
    case AdNetwork::AdMob:
      return true;
    case AdNetwork::Max:
      return format == AdFormat::Interstitial || format == AdFormat::Rewarded ||
             format == AdFormat::AppOpen;
    case AdNetwork::IronSource:
      return format == AdFormat::Interstitial || format == AdFormat::Rewarded ||
             format == AdFormat::Banner;
  }
  return false;
}

// Reads NET (and FORMAT when asked) from words 1 and 2.
std::optional<std::string> NetworkAndFormat(std::span<const std::string> w, AdSandboxStep& step,
                                            bool withFormat) {
  // Expects at least the step's name in w, since the messages quote w[0]. The size is tested
  // before each further word is read, so a short line gives an error instead of a read past the
  // end.
  std::optional<AdNetwork> network = w.size() > 1 ? ParseNetwork(w[1]) : std::nullopt;
  if (!network)
    return "'" + w[0] + "' needs a network (admob, max or ironsource)" +
           (w.size() > 1 ? ", not '" + w[1] + "'" : std::string());
  step.network = *network;
  // Without a format the step keeps its default one, and the caller reads its own words from w[2]
  // on.
  if (!withFormat) return std::nullopt;
  std::optional<AdFormat> format = w.size() > 2 ? ParseFormat(w[2]) : std::nullopt;
  if (!format)
    return "'" + w[0] +
           "' needs a format (interstitial, rewarded, rewarded-interstitial, app-open, banner "
           "or native)" +
           (w.size() > 2 ? ", not '" + w[2] + "'" : std::string());
  // Tested last, because it needs both the network and the format to be known.
  if (!Serves(*network, *format))
    return std::string(NetworkName(*network)) + " has no " + FormatName(*format) + " format";
  step.format = *format;
  return std::nullopt;
}

// Text that is no number and a number below 0 both give nullopt; the callers word the error.
std::optional<double> NonNegative(const std::string& text) {
  std::optional<double> number = ParseNumber(text);
  if (!number || *number < 0) return std::nullopt;
  return number;
}

std::optional<std::string> ParseFill(std::span<const std::string> w, AdSandboxStep& step) {
  if (auto error = NetworkAndFormat(w, step, true)) return error;
  if (w.size() < 4) return "'ad-fill' needs an outcome: fill, no-fill or error \"MESSAGE\"";
  // Index of the first word after the outcome. 'fill' and 'no-fill' end at word 3, while 'error'
  // also takes its message and moves this to 5.
  size_t next = 4;
  if (w[3] == "fill") {
    step.fill.outcome = FillOutcome::Fill;
  } else if (w[3] == "no-fill") {
    step.fill.outcome = FillOutcome::NoFill;
  } else if (w[3] == "error") {
    if (w.size() < 5 || w[4].empty()) return "'error' needs its message";
    step.fill.outcome = FillOutcome::Error;
    step.fill.message = w[4];
    next = 5;
  } else {
    return "'" + w[3] + "' is not an outcome (fill, no-fill or error \"MESSAGE\")";
  }
  if (next == w.size()) return std::nullopt;
  // The size test makes this the last word, so anything after 'always' falls through to the error
  // at the end.
  if (w[next] == "always" && next + 1 == w.size()) {
    step.fill.always = true;
    return std::nullopt;
  }
  // In 'ad-fill admob banner fill times 3' there are 6 words and next is 4, so 4 + 2 == 6 holds
  // and word 5 is the count.
  if (w[next] == "times" && next + 2 == w.size()) {
    std::optional<int32_t> times = ParseInt32(w[next + 1]);
    if (!times || *times < 1) return "'times' needs a whole number of 1 or more";
    step.fill.times = *times;
    return std::nullopt;
  }
  return "after the outcome only 'times N' or 'always' may follow, not '" + w[next] + "'";
}

std::optional<std::string> ParseShow(std::span<const std::string> w, AdSandboxStep& step) {
  if (auto error = NetworkAndFormat(w, step, true)) return error;
  // Refused before the outcome is read, so a banner or native ad gets this message whatever
  // follows.
  if (!IsFullScreen(step.format))
    return "'ad-show' is for a full-screen format, not " + std::string(FormatName(step.format));
  if (w.size() < 4) return "'ad-show' needs an outcome: ok or fail \"MESSAGE\"";
  // As in ParseFill, this points past the outcome: to 4 after 'ok', to 5 after 'fail' and its
  // message.
  size_t next = 4;
  if (w[3] == "fail") {
    if (w.size() < 5 || w[4].empty()) return "'fail' needs its message";
    step.show.fails = true;
    step.show.message = w[4];
    next = 5;
  } else if (w[3] != "ok") {
    return "'" + w[3] + "' is not an outcome (ok or fail \"MESSAGE\")";
  }
  std::set<std::string> seen;
  // Options may come in any order. Each branch moves next past the words it used; one that did not
  // would meet its own name again and report it as given twice.
  while (next < w.size()) {
    const std::string& option = w[next];
    // Values such as amounts are skipped by their option's branch, so just the option names land
    // in the set.
    if (!seen.insert(option).second) return "'" + option + "' is given twice";
    if (option == "click") {
      step.show.click = true;
      next += 1;
    } else if (option == "reward") {
      if (!IsRewarded(step.format))
        return "'reward' is for a rewarded format, not " + std::string(FormatName(step.format));
      std::optional<double> amount = next + 1 < w.size() ? NonNegative(w[next + 1]) : std::nullopt;
      if (!amount) return "'reward' needs an amount of 0 or more";
      step.show.reward = *amount;
      next += 2;
    } else if (option == "close") {
      // The seconds and 'hold' exclude each other, as 'close' can be given once.
      if (next + 1 < w.size() && w[next + 1] == "hold") {
        step.show.closeHold = true;
      } else {
        std::optional<double> seconds =
            next + 1 < w.size() ? NonNegative(w[next + 1]) : std::nullopt;
        if (!seconds) return "'close' needs seconds of 0 or more, or 'hold'";
        step.show.closeSeconds = *seconds;
      }
      next += 2;
    } else if (option == "paid") {
      std::optional<double> micros = next + 1 < w.size() ? NonNegative(w[next + 1]) : std::nullopt;
      // The bound lies just below 2^53, about 9.007e15, up to which a double holds every whole
      // number exactly, so the cast to int64_t neither overflows nor loses a digit.
      if (!micros || *micros != std::floor(*micros) || *micros > 9.0e15)
        return "'paid' needs a whole number of millionths, 0 or more";
      AdPaid paid;
      paid.micros = int64_t(*micros);
      next += 2;
      // The currency is optional. Three capitals cannot be an option, since the option names are
      // in lower case; 'usd' is therefore left for the next round and refused as an unknown
      // option.
      if (next < w.size() && w[next].size() == 3 &&
          std::all_of(w[next].begin(), w[next].end(),
                      [](char c) { return c >= 'A' && c <= 'Z'; })) {
        paid.currency = w[next];
        next += 1;
      }
      step.show.paid = paid;
    } else if (option == "reward-after-close") {
      if (!IsRewarded(step.format))
        return "'reward-after-close' is for a rewarded format, not " +
               std::string(FormatName(step.format));
      // The seconds are optional: without them the reward comes in the close's own frame.
      std::optional<double> late = next + 1 < w.size() ? NonNegative(w[next + 1]) : std::nullopt;
      step.show.rewardAfterClose = late.value_or(0.0);
      // Tests whether a number was there, not its value, so a given 0 is skipped too. In
      // 'reward-after-close click' nothing is read as seconds and 'click' becomes the next option.
      next += late ? 2 : 1;
    } else {
      return "'" + option +
             "' is not an option of 'ad-show' (click, reward, close, paid, reward-after-close)";
    }
  }
  // Checked after the loop, when all options have been read: 'fail "x" click' first sets the click
  // and is then refused here.
  if (step.show.fails && (step.show.click || step.show.reward || step.show.closeSeconds ||
                          step.show.closeHold || step.show.paid || step.show.rewardAfterClose))
    return "a show that fails takes no options";
  return std::nullopt;
}

}  // namespace

bool IsAdSandboxStep(std::string_view name) {
  return std::find(std::begin(kSteps), std::end(kSteps), name) != std::end(kSteps);
}

std::variant<AdSandboxStep, std::string> ParseAdSandboxStep(std::span<const std::string> w) {
  AdSandboxStep step;
  // The emptiness test must come first, as w[0] is read right after it.
  if (w.empty() || !IsAdSandboxStep(w[0])) return std::string("not an ad sandbox step");
  const std::string& name = w[0];
  std::optional<std::string> error;
  if (name == "sdk-init") {
    step.kind = AdSandboxStep::Kind::Init;
    error = NetworkAndFormat(w, step, false);
    // The size is compared before w[2] is looked at, so a line of two words is refused without
    // reading a third.
    if (!error && (w.size() != 3 || (w[2] != "ok" && w[2] != "fail" && w[2] != "hold")))
      error = "'sdk-init' takes a network and ok, fail or hold";
    // Runs when the checks above have passed, so w[2] exists and anything but 'ok' and 'fail' is
    // 'hold'.
    if (!error)
      step.init = w[2] == "ok"     ? InitOutcome::Ok
                  : w[2] == "fail" ? InitOutcome::Fail
                                   : InitOutcome::Hold;
  } else if (name == "ad-fill") {
    step.kind = AdSandboxStep::Kind::Fill;
    error = ParseFill(w, step);
  } else if (name == "ad-latency") {
    step.kind = AdSandboxStep::Kind::Latency;
    error = NetworkAndFormat(w, step, false);
    // Read even when the network was wrong; the size test keeps that within bounds. The network's
    // error is kept, because the next line sets its own only when there is none.
    std::optional<double> seconds = w.size() == 3 ? NonNegative(w[2]) : std::nullopt;
    if (!error && !seconds) error = "'ad-latency' takes a network and seconds of 0 or more";
    if (seconds) step.seconds = *seconds;
  } else if (name == "ad-show") {
    step.kind = AdSandboxStep::Kind::Show;
    error = ParseShow(w, step);
  } else if (name == "ad-expire") {
    step.kind = AdSandboxStep::Kind::Expire;
    error = NetworkAndFormat(w, step, true);
    if (!error && !IsFullScreen(step.format))
      error =
          "'ad-expire' is for a full-screen format, not " + std::string(FormatName(step.format));
    // The seconds are word 3 here, after the format; the steps without a format have them in word
    // 2.
    std::optional<double> seconds = w.size() == 4 ? NonNegative(w[3]) : std::nullopt;
    if (!error && !seconds)
      error = "'ad-expire' takes a network, a format and seconds of 0 or more";
    if (seconds) step.seconds = *seconds;
  } else if (name == "banner-refresh") {
    step.kind = AdSandboxStep::Kind::Refresh;
    error = NetworkAndFormat(w, step, false);
    // This step names no format, so NetworkAndFormat could not check it; Max is turned away here.
    if (!error && !Serves(step.network, AdFormat::Banner))
      error = std::string(NetworkName(step.network)) + " has no banners to refresh";
    std::optional<double> seconds = w.size() == 3 ? NonNegative(w[2]) : std::nullopt;
    if (!error && !seconds)
      error = "'banner-refresh' takes a network and seconds of 0 or more (0: never)";
    if (seconds) step.seconds = *seconds;
  } else {
    step.kind = AdSandboxStep::Kind::Close;
    if (w.size() != 1) error = "'ad-close' takes no arguments";
  }
  // An error drops the step, including fields already filled in.
  if (error) return *error;
  return step;
}

std::optional<std::string> RunAdSandboxStep(const AdSandboxStep& step, Engine& engine) {
  // Handled before the backends are looked up: 'ad-close' names no network, so step.network holds
  // just its default.
  if (step.kind == AdSandboxStep::Kind::Close) {
    AdScreen* screen = AdScreen::Find(engine);
    // A missing screen and a screen without an ad give the same error. The close takes the same
    // path as a tap on the close button, callback included.
    if (!screen || !screen->CloseByPlayer()) return "no full-screen ad is shown";
    return std::nullopt;
  }
  const BackendDefinition& backends = engine.backends();
  // Stays null when the network's backend is absent or is not a sandbox, because dynamic_cast
  // gives null in both cases. The step then fails with an error instead of being ignored.
  AdNetworkSandbox* plans = nullptr;
  switch (step.network) {
    case AdNetwork::AdMob:
      if (auto* sandbox = dynamic_cast<AdMobSandbox*>(backends.Get<AdMobBackend>()))
        plans = &sandbox->plans();
      break;
    case AdNetwork::Max:
      if (auto* sandbox = dynamic_cast<MaxSandbox*>(backends.Get<MaxBackend>()))
        plans = &sandbox->plans();
      break;
    case AdNetwork::IronSource:
      if (auto* sandbox = dynamic_cast<IronSourceSandbox*>(backends.Get<IronSourceBackend>()))
        plans = &sandbox->plans();
      break;
  }
  if (!plans) return std::string("this run has no ") + NetworkTitle(step.network) + " sandbox";
  // Parsing has matched the kind with its fields, so each case passes on just those its kind
  // fills.
  switch (step.kind) {
    case AdSandboxStep::Kind::Init:
      plans->PlanInit(step.init);
      break;
    case AdSandboxStep::Kind::Fill:
      plans->PlanFill(step.format, step.fill);
      break;
    case AdSandboxStep::Kind::Latency:
      plans->SetLatency(step.seconds);
      break;
    case AdSandboxStep::Kind::Show:
      plans->PlanShow(step.format, step.show);
      break;
    case AdSandboxStep::Kind::Expire:
      plans->SetExpiry(step.format, step.seconds);
      break;
    case AdSandboxStep::Kind::Refresh:
      plans->SetBannerRefresh(step.seconds);
      break;
    // Returned from above already; listed so that the switch names every kind.
    case AdSandboxStep::Kind::Close:
      break;
  }
  return std::nullopt;
}

void AddAdSandboxSteps(ScriptLanguage& language) {
  // All names share one parser, which tells them apart by the first word of the line.
  for (std::string_view name : kSteps)
    AddEngineStep(language, std::string(name), &ParseAdSandboxStep, &RunAdSandboxStep);
}

}  // namespace mt
