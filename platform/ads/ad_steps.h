// The script steps that drive the ad SDK sandboxes (docs/headless.md lists them):
//
//   sdk-init NET ok|fail|hold           # the outcome of NET's next initialisation
//   ad-fill NET FORMAT fill|no-fill|error "MESSAGE" [times N|always]   # the next loads
//   ad-latency NET SECONDS              # real seconds from a call to its outcome, from now on
//   ad-show NET FORMAT ok|fail "MESSAGE" [click] [reward AMOUNT] [close SECONDS|close hold]
//           [paid MICROS [CURRENCY]] [reward-after-close [SECONDS]]
//                                       # the outcome of the next show of the format
//   ad-close                            # the player closes the full-screen ad that is shown
//   ad-expire NET FORMAT SECONDS        # loaded ads of a full-screen format expire this late
//   banner-refresh NET SECONDS          # loaded banners refresh this often (0: never)
//
// NET is admob, max or ironsource; FORMAT a format the network serves (admob: all six; max:
// interstitial, rewarded, app-open; ironsource: interstitial, rewarded, banner), for ad-show
// and ad-expire a full-screen one; banner-refresh is for admob and ironsource. A plan applies to
// what is asked for after the step runs. The options of ad-show come in any order, each once;
// `reward` only for a rewarded format.
//
// Parsing is apart from running, so that the whole script is checked before anything runs: a
// malformed step gives an error text and the run never starts. When a step runs it finds the
// sandboxes among the run's engine's backends; a run whose SDK backend is not a sandbox fails
// at the step.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <variant>

#include "platform/ads/ads.h"

namespace mt {

class Engine;
class ScriptLanguage;

struct AdSandboxStep {
  enum class Kind { Init, Fill, Latency, Show, Close, Expire, Refresh };
  Kind kind = Kind::Close;
  AdNetwork network = AdNetwork::AdMob;
  AdFormat format = AdFormat::Interstitial;
  InitOutcome init = InitOutcome::Ok;
  FillPlan fill = {};
  double seconds = 0;  // latency, expiry, refresh period
  ShowPlan show = {};
};

// True for the names of the steps above.
bool IsAdSandboxStep(std::string_view name);
// The words of one line, the step's name first; an error text when the line is malformed.
std::variant<AdSandboxStep, std::string> ParseAdSandboxStep(std::span<const std::string> words);
// Does the step on the engine's sandboxes: nothing when done, else why it failed (no sandbox of
// the network, ad-close with no full-screen ad shown).
std::optional<std::string> RunAdSandboxStep(const AdSandboxStep& step, Engine& engine);

// Adds the steps to a script language (the driver does, after the core steps).
void AddAdSandboxSteps(ScriptLanguage& language);

}  // namespace mt
