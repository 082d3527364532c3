#include "soak/soak_script.h"

#include <array>

#include <fmt/format.h>

namespace mt::soak {
namespace {

struct Network {
  const char* name;
  std::vector<const char*> formats;  // the formats its SDK serves
};

const std::array<Network, 3> kNetworks = {{
    {"admob",
     {"interstitial", "rewarded", "rewarded-interstitial", "app-open", "banner", "native"}},
    {"max", {"interstitial", "rewarded", "app-open"}},
    {"ironsource", {"interstitial", "rewarded", "banner"}},
}};

// What the networks other than the round's lead answer to a load, in turn over the rounds; in
// the last, the lead fails as well, and the game falls back to its in-house units.
enum class Others { NoFill, Error, ShowFails, AllFail };
constexpr int kOtherKinds = 4;

class Writer {
 public:
  void Line(const std::string& line) {
    text_ += line;
    text_ += '\n';
  }
  template <class... Args>
  void Line(fmt::format_string<Args...> format, Args&&... args) {
    Line(fmt::format(format, std::forward<Args>(args)...));
  }
  std::string Take() { return std::move(text_); }

 private:
  std::string text_;
};

// The sandboxes' plans for the round. Every fill plan is `always`, so it replaces the one before
// it and no plan piles up over the hour, whether or not the game asks for that format.
void PlanAds(Writer& out, int round) {
  int lead = round % 3;
  auto others = Others((round / 3) % kOtherKinds);
  out.Line("# ads: {} leads; the others {}", kNetworks[lead].name,
           others == Others::NoFill  ? "have no fill"
           : others == Others::Error ? "fail with an error"
           : others == Others::ShowFails
               ? "have no fill, and the lead's next interstitial fails to show"
               : "fail too (the lead included)");
  for (int n = 0; n < 3; ++n) {
    const Network& network = kNetworks[n];
    for (const char* format : network.formats) {
      bool fills = n == lead && others != Others::AllFail;
      if (fills)
        out.Line("ad-fill {} {} fill always", network.name, format);
      else if (others == Others::Error || (others == Others::AllFail && n == lead))
        out.Line("ad-fill {} {} error \"Network timeout\" always", network.name, format);
      else
        out.Line("ad-fill {} {} no-fill always", network.name, format);
    }
    // Loads answer within 0.2 to 0.8 real seconds, in turn.
    out.Line("ad-latency {} {:.1f}", network.name, 0.2 + 0.3 * ((round + n) % 3));
  }
  // The show plans are used once each, by the next show of the format; only the lead's
  // interstitial is planned, which the round's Play shows when it is loaded.
  if (others == Others::ShowFails)
    out.Line("ad-show {} interstitial fail \"The ad has expired\"", kNetworks[lead].name);
  else if (round % 2 == 1)
    out.Line("ad-show {} interstitial ok click", kNetworks[lead].name);
  // Every other network order: the region's (the mediated networks only) or the world's.
  out.Line("pref IsRussia {}", (round / 6) % 2);
}

// Waits out a full-screen ad that may have been asked for: a load's latency, its time on screen
// (it closes by itself after a real second headless) and some slack.
void AfterAd(Writer& out) {
  out.Line("wait-real 3");
}

void MainMenu(Writer& out, int round) {
  out.Line("until scene MainMenu 30");
  out.Line("frames 1");
  switch (round % 3) {
    case 0:
      out.Line("click MainMenu/FreeCoins");
      AfterAd(out);
      break;
    case 1:
      out.Line("click MainMenu/SettingsButton");
      out.Line("wait 0.5");
      out.Line("click MainMenu/Settings/Card/{}", round % 2 ? "SoundOff" : "SoundOn");
      out.Line("wait 0.5");
      out.Line("click MainMenu/Settings/Card/Done");
      out.Line("wait 2.5");
      break;
    default:
      out.Line("click MainMenu/{}", std::array{"Rate", "MoreGames", "Privacy"}[(round / 3) % 3]);
      out.Line("wait 0.5");
      out.Line("click MainMenu/FreeCoins");
      AfterAd(out);
      break;
  }
}

void LevelList(Writer& out, int round, int level) {
  out.Line("click MainMenu/Play");
  out.Line("until scene LevelSelection 30");
  AfterAd(out);
  if (round % 4 == 3) {
    out.Line("click LevelSelection/Back");
    out.Line("until scene MainMenu 30");
    out.Line("frames 1");
    out.Line("click MainMenu/Play");
    out.Line("until scene LevelSelection 30");
    AfterAd(out);
  }
  out.Line("click LevelSelection/List/Content/Level{}", level);
}

// Paints a level: by its numbers to the end where every part has its taps, the first part
// wrongly at first; otherwise the parts within reach, every third one with the next part's
// swatch, and then Skip. Either way the completion panel follows.
void PlayLevel(Writer& out, const LevelTaps& taps) {
  out.Line("until scene GamePlay 30");
  out.Line("until active ActivityManager/Activity{} 10", taps.level);
  AfterAd(out);
  const auto& parts = taps.parts;
  auto paint = [&out](Tap swatch, Tap part) {
    out.Line("tap {} {}", swatch.x, swatch.y);
    out.Line("wait 0.2");
    out.Line("tap {} {}", part.x, part.y);
    out.Line("wait 0.3");
  };
  if (taps.complete && !parts.empty()) {
    if (parts.size() > 1) paint(parts[1].swatch, parts[0].part);
    for (const PartTaps& part : parts) paint(part.swatch, part.part);
    out.Line("until active Canvas/CompletePanel 20");
  } else {
    for (size_t i = 0; i < parts.size(); ++i)
      paint(i % 3 == 2 && i + 1 < parts.size() ? parts[i + 1].swatch : parts[i].swatch,
            parts[i].part);
    out.Line("wait 0.5");
    out.Line("click Canvas/TopBar/Skip");
    out.Line("until active Canvas/CompletePanel 20");
  }
  AfterAd(out);
}

// A level after its completion panel: skipped at once and left for home.
void SkipAndGoHome(Writer& out, int level) {
  out.Line("until active ActivityManager/Activity{} 10", level);
  AfterAd(out);
  out.Line("click Canvas/TopBar/Skip");
  out.Line("until active Canvas/CompletePanel 20");
  AfterAd(out);
  out.Line("click Canvas/CompletePanel/Home");
}

void LeaveLevel(Writer& out, int round, int level, int levels) {
  switch (round % 4) {
    case 0:
      if (level + 1 < levels) {
        out.Line("click Canvas/CompletePanel/Next");
        out.Line("until scene GamePlay 30");
        out.Line("frames 1");
        SkipAndGoHome(out, level + 1);
      } else {
        out.Line("click Canvas/CompletePanel/Home");
      }
      break;
    case 1:
      out.Line("click Canvas/CompletePanel/Restart");
      out.Line("until scene GamePlay 30");
      out.Line("frames 1");
      SkipAndGoHome(out, level);
      break;
    case 2:
      out.Line("click Canvas/CompletePanel/Home");
      break;
    default:
      out.Line("click Canvas/CompletePanel/Rate");
      out.Line("wait 1");
      out.Line("click Canvas/CompletePanel/Home");
      break;
  }
  out.Line("until scene MainMenu 30");
  out.Line("frames 1");
}

// The app goes to the background for a while and returns (an app-open ad may follow), loses
// and regains focus; every fifth round the device is offline for a few seconds.
void ReturnToTheApp(Writer& out, int round) {
  out.Line("pause");
  out.Line("wait-real 2");
  out.Line("clock +{}h", 1 + round % 5);
  out.Line("resume");
  AfterAd(out);
  out.Line("focus-lost");
  out.Line("wait 1");
  out.Line("focus-gained");
  if (round % 5 == 4) {
    out.Line("offline");
    out.Line("wait-real 5");
    out.Line("online");
  }
  out.Line("wait 1");
}

}  // namespace

int RoundsFor(int minutes) {
  return int(minutes * 60 / kShortestRoundSeconds) + 1;
}

std::string SoakScript(const std::vector<LevelTaps>& levels, int rounds) {
  Writer out;
  out.Line("# The soak: {} rounds of play over the levels, the ads of every network in turn.",
           rounds);
  out.Line("until scene MainMenu 30");
  for (int round = 0; round < rounds; ++round) {
    out.Line("");
    out.Line("# round {}", round);
    PlanAds(out, round);
    MainMenu(out, round);
    if (levels.empty()) {
      ReturnToTheApp(out, round);
      continue;
    }
    const LevelTaps& level = levels[size_t(round) % levels.size()];
    LevelList(out, round, level.level);
    PlayLevel(out, level);
    LeaveLevel(out, round, level.level, int(levels.size()));
    ReturnToTheApp(out, round);
  }
  return out.Take();
}

}  // namespace mt::soak
