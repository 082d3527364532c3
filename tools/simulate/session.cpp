// One session: the player's walk through the real game over the sandboxes, read from the trace
// as it is written.
#include "tools/simulate/session.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <random>

#include "ads/config/add_ids.h"
#include "ads/config/ads_provider.h"
#include "app/run.h"
#include "config/deployment.h"
#include "frame/pref_keys.h"
#include "frame/scenes.h"
#include "game/activity_manager.h"
#include "platform/engine/engine.h"
#include "platform/trace/trace.h"
#include "platform/ui/button.h"

namespace mt::sim {
namespace fs = std::filesystem;
using nlohmann::json;

// --- Results as JSON -------------------------------------------------------------------------

json SessionResult::ToJson() const {
  json moment = json::array();
  for (const Moment& m : moments)
    moment.push_back(
        {{"kind", m.kind}, {"action", m.action}, {"outcome", m.outcome}, {"at", m.at}});
  return {{"session", session},
          {"configuration", configuration},
          {"seed", seed},
          {"segment",
           {{"region", segment.region}, {"memory", segment.memory}, {"consent", segment.consent}}},
          {"moments", moment},
          {"counters", counters},
          {"adapters", adapters},
          {"revenue", revenue},
          {"ad_seconds", adSeconds},
          {"first_full_screen_at", firstFullScreenAt},
          {"real_seconds", realSeconds},
          {"frames", frames},
          {"wall_seconds", wallSeconds},
          {"cpu_seconds", cpuSeconds},
          {"failure", failure}};
}

SessionResult SessionResult::FromJson(const json& in) {
  SessionResult result;
  result.session = in.value("session", 0);
  result.configuration = in.value("configuration", 0);
  result.seed = in.value("seed", 0u);
  if (auto s = in.find("segment"); s != in.end() && s->is_object()) {
    result.segment.region = s->value("region", "");
    result.segment.memory = s->value("memory", "");
    result.segment.consent = s->value("consent", "");
  }
  if (auto m = in.find("moments"); m != in.end() && m->is_array())
    for (const json& one : *m)
      result.moments.push_back({one.value("kind", ""), one.value("action", ""),
                                one.value("outcome", ""), one.value("at", 0.0)});
  if (auto c = in.find("counters"); c != in.end() && c->is_object())
    for (auto& [key, value] : c->items())
      if (value.is_number_integer()) result.counters[key] = value.get<long>();
  if (auto a = in.find("adapters"); a != in.end() && a->is_object())
    for (auto& [key, value] : a->items())
      if (value.is_boolean()) result.adapters[key] = value.get<bool>();
  if (auto r = in.find("revenue"); r != in.end() && r->is_object())
    for (auto& [key, value] : r->items())
      if (value.is_number_integer()) result.revenue[key] = value.get<long>();
  result.adSeconds = in.value("ad_seconds", 0.0);
  result.firstFullScreenAt = in.value("first_full_screen_at", -1.0);
  result.realSeconds = in.value("real_seconds", 0.0);
  result.frames = in.value("frames", 0L);
  result.wallSeconds = in.value("wall_seconds", 0.0);
  result.cpuSeconds = in.value("cpu_seconds", 0.0);
  result.failure = in.value("failure", "");
  return result;
}

// --- One session -----------------------------------------------------------------------------

namespace {

// The failure an AdMob banner view reports when its load found no ad (admob_sdk.cpp).
constexpr const char* kAdMobBannerNoFill = "No fill.";

// The clock of a session: the engine's fixed step of 1/60 s while something happens, a coarser
// step while the player only thinks, so that a session of many minutes costs few frames.
class SessionClock : public RealClock {
 public:
  double FrameStart() override { return now_ += step_; }
  double Now() const override { return now_; }
  double virtualStep() const override { return step_; }
  void SetStep(double step) { step_ = step; }

 private:
  double step_ = 1.0 / 60.0;
  double now_ = 0;
};

// A text field of a trace event, or an empty text; read in place, not copied.
const std::string& Text(const nlohmann::ordered_json& event, const char* key) {
  static const std::string kNone;
  auto found = event.find(key);
  return found != event.end() && found->is_string() ? found->get_ref<const std::string&>() : kNone;
}

// Reads the trace as it is written and turns it into the session's moments and counters.
class Recorder : public TraceSink {
 public:
  Recorder(SessionResult& result, bool insideRegion)
      : result_(result), insideRegion_(insideRegion) {}

  void Begin(std::string kind, std::string action, double at) {
    Settle();
    open_ = Moment{std::move(kind), std::move(action), "", at};
  }
  // The open moment's outcome is final.
  void Settle() {
    if (!open_) return;
    bool awaiting = false;
    if (open_->outcome.empty()) {
      if (!pendingShow_.empty()) {
        // A show asked for just before the next moment began: its answer still comes.
        open_->outcome = pendingShow_ + " (no answer)";
        awaiting = true;
      } else if (open_->kind == "interstitial")
        open_->outcome = "no ads";
      else if (open_->kind.starts_with("app-open"))
        open_->outcome = "app-open not attempted";
      else
        open_->outcome = "nothing";
    }
    result_.moments.push_back(std::move(*open_));
    open_.reset();
    if (awaiting) {
      awaiting_ = result_.moments.size() - 1;
      awaitingShow_ = pendingShow_;
    }
    pendingShow_.clear();
  }
  size_t walked() const { return walked_; }
  void CountWalked() { ++walked_; }

  void Record(const nlohmann::ordered_json& event) override {
    const std::string& kind = Text(event, "kind");
    if (kind == "ad") return OnAd(event);
    if (kind == "sdk") return OnSdk(event);
    if (kind == "pref") return OnPref(event);
    if (kind == "log") {
      const std::string& level = Text(event, "level");
      if (level == "error") ++result_.counters["log errors"];
      if (level == "warning") ++result_.counters["log warnings"];
      return;
    }
    if (kind == "timescale") ++result_.counters["time scale set"];
    if (kind == "http") {
      const std::string& what = Text(event, "event");
      if (what == "request") ++httpInFlight_;
      if (what == "done" && httpInFlight_ > 0) --httpInFlight_;
    }
  }
  int httpInFlight() const { return httpInFlight_; }
  // At the session's end: a full-screen ad still open counts until then, and the rewards asked
  // for (the rewarded moments) that no network's reward event paid. The facade pays nothing of
  // its own for the game's requests (they pass no reward: the coins come before the ad), so a
  // network's reward event is the player's reward.
  void Finish(double realSeconds) {
    if (openedAt_) result_.adSeconds += std::max(0.0, realSeconds - *openedAt_);
    openedAt_.reset();
    long asked = 0;
    for (const Moment& moment : result_.moments) asked += moment.kind == "rewarded";
    long paid = result_.counters["rewards earned"];
    result_.counters["rewards asked for"] = asked;
    result_.counters["rewards asked for, not paid"] = std::max(0L, asked - paid);
  }

 private:
  void Decide(const std::string& outcome) {
    if (!open_ || !open_->outcome.empty()) return;
    open_->outcome = outcome;
    // An app-open attempt outside the region asks AdMob first: one that went elsewhere while
    // AdMob held a loaded app-open ad found that ad expired (four hours on the local clock).
    if (open_->kind.starts_with("app-open") && !insideRegion_ && admobAppOpenHeld_ &&
        (outcome == "max app-open" || outcome == "in-house app-open"))
      ++result_.counters["app-open expiries"];
  }
  // The answer to the show asked for last: the open moment's, or an earlier one's that was
  // settled while it waited.
  void AnswerShow(const std::string& outcome) {
    if (!pendingShow_.empty()) {
      Decide(outcome);
      pendingShow_.clear();
    } else if (awaiting_) {
      result_.moments[*awaiting_].outcome = outcome;
    }
    awaiting_.reset();
  }

  void OnAd(const nlohmann::ordered_json& event) {
    const std::string& call = Text(event, "call");
    const std::string& from = Text(event, "from");
    if (call == "AddsCalling.Start") {
      for (const char* key : {"admob", "max", "ironsource", "inhouse"})
        result_.adapters[key] = event.value(key, false);
      return;
    }
    if (call == "AddsCalling.ShowAppOpenAd" && from == "Adds.StartUp") {
      Begin("app-open start-up", "start-up", event.value("rt", 0.0));
      return;
    }
    if (call == "AddsCalling.ClaimReward") {
      if (event.value("paid", false)) ++result_.counters["rewards paid by the facade"];
      return;
    }
    if (from != "AddsCalling") return;
    if (call.ends_with(".LoadAds")) ++result_.counters["reloads asked by the facade"];
    if (call == "IH_AdsManager.InHouseAd.ShowAd") {
      ++result_.counters["in-house fallbacks"];
      Decide("in-house");
    } else if (call == "IH_AdsManager.Big.ShowAd") {
      Decide("in-house app-open");
    }
  }

  void OnSdk(const nlohmann::ordered_json& event) {
    const std::string& net = Text(event, "net");
    const std::string& dir = Text(event, "dir");
    const std::string& op = Text(event, "op");
    const std::string& format = Text(event, "format");
    if (net == "consent") {
      if (dir == "event" && Text(event, "result") == "error") ++result_.counters["consent errors"];
      return;
    }
    if (net == "admob" && format == "app-open") {
      if (dir == "event" && op == "loaded") admobAppOpenHeld_ = true;
      if (dir == "call" && (op == "show" || op == "destroy")) admobAppOpenHeld_ = false;
    }
    if (dir == "call") {
      if (op == "load" || op == "banner-load" || op == "banner-request") {
        ++result_.counters["sdk loads"];
        // AdMob asks only with the consent service's leave; MAX and ironSource say on each
        // request whether the consent signals allowed personalised ads.
        bool personalised = net == "admob" || event.value("personalised", false);
        ++result_.counters[personalised ? "personalised requests" : "non-personalised requests"];
      }
      if (op == "show" && !format.empty() && format != "banner" && format != "native")
        pendingShow_ = net + " " + format;
      return;
    }
    if (op == "paid" || op == "impression") {
      // What the impression paid, as every network's SDK tells it.
      if (event.value("currency", "USD") != "USD") {
        ++result_.counters["paid events not in US dollars"];
        return;
      }
      ++result_.counters["paid impressions"];
      result_.revenue[net + " " + format] += event.value("micros", event.value("value", 0L));
      return;
    }
    const bool fullScreen = !format.empty() && format != "banner" && format != "native";
    if (fullScreen && op == "closed" && openedAt_) {
      result_.adSeconds += event.value("rt", *openedAt_) - *openedAt_;
      openedAt_.reset();
    }
    if (op == "opened" && fullScreen) {
      openedAt_ = event.value("rt", 0.0);
      if (result_.firstFullScreenAt < 0) result_.firstFullScreenAt = *openedAt_;
      ++result_.counters["full-screen shows"];
      if (format == "app-open") ++result_.counters["app-open shows"];
      AnswerShow(net + " " + format);
    } else if (op == "show-failed") {
      ++result_.counters["show failures"];
      if (!pendingShow_.empty())
        AnswerShow(pendingShow_ + " show failed");
      else if (awaiting_)
        AnswerShow(awaitingShow_ + " show failed");
    } else if (op == "reward") {
      ++result_.counters["rewards earned"];
    } else if (op == "load-failed") {
      // MAX and ironSource report a load without a fill as a failure with its own code, an
      // AdMob banner view as a failure saying so.
      int code = event.value("code", 0);
      bool noFill = code == kMaxNoFill || code == kIronSourceNoFill ||
                    (net == "admob" && Text(event, "message") == kAdMobBannerNoFill);
      ++result_.counters[noFill ? "no fills" : "load errors"];
    } else if (op == "no-fill") {
      ++result_.counters["no fills"];
    } else if (op == "loaded") {
      ++result_.counters["loads filled"];
    } else if (op == "init" && Text(event, "status") == "fail") {
      ++result_.counters["sdk start failures"];
    }
  }

  void OnPref(const nlohmann::ordered_json& event) {
    if (!open_ || open_->kind != "interstitial" || !open_->outcome.empty()) return;
    const std::string& key = Text(event, "key");
    const json value = event.contains("value") ? json(event["value"]) : json();
    if (key == pref::kShowAds && value == 1)
      Decide("skipped: first request");
    else if (key == pref::kMissSecondAd && value == 1)
      Decide("skipped: second request");
    else if (key == pref::kLessAds && value == 0)
      Decide("skipped: every other");
  }

  SessionResult& result_;
  std::optional<Moment> open_;
  std::string pendingShow_;         // "NET FORMAT" of the open moment's show, not yet answered
  std::optional<size_t> awaiting_;  // a settled moment whose show is not yet answered
  std::string awaitingShow_;
  size_t walked_ = 0;
  int httpInFlight_ = 0;
  bool insideRegion_ = false;
  std::optional<double> openedAt_;  // when the full-screen ad on screen opened
  bool admobAppOpenHeld_ = false;   // AdMob has loaded an app-open ad not shown or dropped since
};

class FileTrace : public TraceSink {
 public:
  explicit FileTrace(std::FILE* file) : file_(file) {}
  void Record(const nlohmann::ordered_json& event) override {
    std::fputs(event.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str(),
               file_);
    std::fputc('\n', file_);
  }

 private:
  std::FILE* file_;
};

// A run of outcomes drawn one per load, as the sandbox's plans: equal outcomes in a row merge.
void PlanFills(AdNetworkSandbox& plans, AdFormat format, const FormatRates& rates, int loads,
               std::mt19937& random) {
  if (rates.fill >= 1) return;  // the sandbox fills every load by itself
  std::uniform_real_distribution<double> draw(0, 1);
  auto one = [&] {
    double x = draw(random);
    return x < rates.fill                 ? FillOutcome::Fill
           : x < rates.fill + rates.error ? FillOutcome::Error
                                          : FillOutcome::NoFill;
  };
  FillOutcome current = one();
  int times = 1;
  auto flush = [&] {
    plans.PlanFill(format, {.outcome = current,
                            .message = current == FillOutcome::Error ? "Simulated load error" : "",
                            .times = times});
  };
  for (int i = 1; i < loads; ++i) {
    FillOutcome next = one();
    if (next == current) {
      ++times;
      continue;
    }
    flush();
    current = next;
    times = 1;
  }
  flush();
  // Past the planned loads every load fails alike, rather than fills for free.
  if (rates.fill <= 0) plans.PlanFill(format, {.outcome = current, .always = true});
}

void PlanShows(AdNetworkSandbox& plans, AdFormat format, const FormatRates& rates, int shows,
               std::mt19937& random) {
  if (rates.showFail <= 0) return;
  std::uniform_real_distribution<double> draw(0, 1);
  for (int i = 0; i < shows; ++i) {
    if (draw(random) < rates.showFail)
      plans.PlanShow(format, {.fails = true, .message = "Simulated show failure"});
    else
      plans.PlanShow(format, {});
  }
}

constexpr AdFormat kAllFormats[] = {
    AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::RewardedInterstitial,
    AdFormat::AppOpen,      AdFormat::Banner,   AdFormat::Native};

// A frame's step while a download is on its way: the frame waits for it up to a step of wall
// time, and a quarter second lets a loaded machine's loopback reply still come in the next
// frame (a longer step would have the game's clock, which takes at most a third of a second a
// frame, fall behind the real one).
constexpr double kDownloadStep = 0.25;

// The player of a session: between frames, looks at the screen and acts when it is time.
class Player {
 public:
  Player(Engine& engine, SessionClock& clock, Recorder& recorder, const WalkModel& walk,
         uint32_t seed, int moments)
      : engine_(engine),
        clock_(clock),
        recorder_(recorder),
        walk_(walk),
        random_(seed),
        moments_(moments) {
    // The first look at the menu comes after the splash and a moment's thought.
    nextAt_ = 1.5 + Uniform(walk_.thinkMin, walk_.thinkMax);
  }

  // False once the walk is over.
  bool BeforeFrame() {
    double now = engine_.time().realTime;
    // A download on its way: the next frame waits for it, so that the session repeats.
    clock_.SetStep(recorder_.httpInFlight() > 0 ? kDownloadStep : 1.0 / 60.0);
    if (awayUntilResume_) {
      // Back in the app: the frame after the pause.
      awayUntilResume_ = false;
      engine_.SetAppPaused(false);
      engine_.SetAppFocus(true);
      Trace::Emit("app", {{"event", "resume"}});
      return true;
    }
    if (AnswerDialog()) return true;
    if (Busy()) return true;
    if (recorder_.walked() >= size_t(moments_)) {
      // The last moment's outcome has had time to come.
      if (endAt_ < 0) endAt_ = now + 3;
      if (now >= endAt_) return false;
      return true;
    }
    if (now < nextAt_) {
      if (nextAt_ - now > walk_.idleStep * 2) Coarse();
      return true;
    }
    Act();
    nextAt_ = engine_.time().realTime + Uniform(walk_.thinkMin, walk_.thinkMax);
    return true;
  }

 private:
  double Uniform(double low, double high) {
    return high > low ? std::uniform_real_distribution<double>(low, high)(random_) : low;
  }
  int Choose(std::initializer_list<double> weights) {
    double sum = 0;
    for (double w : weights) sum += w;
    double draw = Uniform(0, sum);
    int index = 0;
    for (double w : weights) {
      if (draw < w) return index;
      draw -= w;
      ++index;
    }
    return int(weights.size()) - 1;
  }

  // The player only looks: the frames may move the clock by the population's idle step,
  // unless a download is on its way.
  void Coarse() {
    if (recorder_.httpInFlight() == 0) clock_.SetStep(walk_.idleStep);
  }

  // Something on screen that the player waits for: an ad, a scene on its way.
  bool Busy() {
    if (AdScreen* screen = AdScreen::Find(engine_); screen && screen->shown()) {
      Coarse();  // the player watches it until it closes by itself
      return true;
    }
    const std::string& scene = engine_.activeScene();
    if (scene != scene::kMainMenu.name && scene != scene::kLevelSelection.name &&
        scene != scene::kGamePlay.name)
      return true;
    if (SceneObject* overlay = engine_.FindPath("Loading/Overlay");
        overlay && overlay->ActiveInHierarchy())
      return true;
    if (scene != settledScene_) {
      // A scene's start steps run in the frame after it came: look at it a frame later.
      settledScene_ = scene;
      return true;
    }
    return false;
  }

  // The rating prompt and other dialogs: the player answers after a moment.
  bool AnswerDialog() {
    auto* dialogs = dynamic_cast<DialogSandbox*>(engine_.backends().Get<DialogBackend>());
    if (!dialogs || !dialogs->shown()) {
      dialogSince_ = -1;
      return false;
    }
    double now = engine_.time().realTime;
    if (dialogSince_ < 0) dialogSince_ = now;
    if (now - dialogSince_ < 1) {
      Coarse();  // the player reads it
      return true;
    }
    dialogs->AnswerToGoOn();
    dialogSince_ = -1;
    return true;
  }

  bool Click(const std::string& path) {
    SceneObject* object = engine_.FindPath(path);
    Button* button = object && object->ActiveInHierarchy() ? object->Get<Button>() : nullptr;
    if (!button) return false;
    Trace::Emit("click", {{"path", path}});
    return button->Click();
  }

  void BeginMoment(const char* kind, const char* action) {
    recorder_.Begin(kind, action, engine_.time().realTime);
    recorder_.CountWalked();
  }

  void Return() {
    BeginMoment("app-open", "return");
    engine_.SetAppFocus(false);
    engine_.SetAppPaused(true);
    Trace::Emit("app", {{"event", "pause"}});
    engine_.localClock().Move(int64_t(Uniform(walk_.awayMin, walk_.awayMax) * 60));
    Trace::Emit("clock", {{"local", engine_.localClock().Now().ToString()}});
    awayUntilResume_ = true;
  }

  void Act() {
    const std::string& scene = engine_.activeScene();
    if (scene == scene::kMainMenu.name) {
      switch (Choose({walk_.play, walk_.freeCoins, walk_.menuReturn})) {
        case 0:
          BeginMoment("interstitial", "play");
          Click("MainMenu/Play");
          return;
        case 1:
          BeginMoment("rewarded", "free coins");
          Click("MainMenu/FreeCoins");
          return;
        default:
          return Return();
      }
    }
    if (scene == scene::kLevelSelection.name) {
      int unlocked = std::clamp(engine_.prefs().GetInt(pref::kUnlockLevel), 0, 1000);
      int level = std::uniform_int_distribution<int>(std::max(0, unlocked - 2), unlocked)(random_);
      for (int tries = 0; tries <= unlocked; ++tries, level = (level + 1) % (unlocked + 1)) {
        std::string path = "LevelSelection/List/Content/Level" + std::to_string(level);
        if (engine_.FindPath(path)) {
          BeginMoment("interstitial", "level");
          Click(path);
          return;
        }
      }
      Click("LevelSelection/Back");
      return;
    }
    // The gameplay scene: the completion panel, or the level being coloured.
    SceneObject* panel = engine_.FindPath("Canvas/CompletePanel");
    if (panel && panel->ActiveInHierarchy()) {
      if (Uniform(0, 1) < walk_.next)
        Click("Canvas/CompletePanel/Next");
      else
        Click("Canvas/CompletePanel/Home");
      return;
    }
    switch (Choose({walk_.complete, walk_.skip, walk_.levelReturn})) {
      case 0:
        // The game's completion, as the last paint's pulse calls it: the ad kit sees the same
        // request without the frames of painting every part.
        if (ActivityManager* activities = ActivityManager::Instance();
            activities && activities->currentActivity.get()) {
          BeginMoment("interstitial", "complete");
          activities->CurrentActivityComplete(true);
        } else {
          Click("Canvas/NoLevel/Home");
        }
        return;
      case 1:
        BeginMoment("rewarded", "skip");
        if (!Click("Canvas/TopBar/Skip")) Click("Canvas/NoLevel/Home");
        return;
      default:
        return Return();
    }
  }

  Engine& engine_;
  SessionClock& clock_;
  Recorder& recorder_;
  const WalkModel& walk_;
  std::mt19937 random_;
  int moments_;
  double nextAt_ = 0;
  double endAt_ = -1;
  double dialogSince_ = -1;
  bool awayUntilResume_ = false;
  std::string settledScene_;
};

}  // namespace

fs::path MakeDataFolder(const std::string& parent) {
  std::error_code error;
  fs::path base = !parent.empty()                 ? fs::path(parent)
                  : fs::exists("/dev/shm", error) ? fs::path("/dev/shm")
                                                  : fs::temp_directory_path();
  std::string pattern = (base / "mirotale-sim-XXXXXX").string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!mkdtemp(name.data())) return {};
  return fs::path(name.data());
}

SessionResult PlaySession(const Population& population, int session, int configuration,
                          const SessionOptions& options) {
  auto wallStart = std::chrono::steady_clock::now();
  std::clock_t cpuStart = std::clock();
  SessionResult result;
  result.session = session;
  result.configuration = configuration;
  result.seed = SessionSeed(population.seed, session);
  result.segment = DrawSegment(population, result.seed);
  const Segment& segment = result.segment;

  // Where the ad kit's downloads go: the simulator's server, which hands this configuration's
  // ad-id file out and places this player's address inside or outside the region.
  std::string base = options.serverBase.empty() ? "http://127.0.0.1:9" : options.serverBase;
  setenv("MIROTALE_IP_LOOKUP_URL", (base + "/ip/" + segment.region).c_str(), 1);
  setenv("MIROTALE_GEO_LOOKUP_URL", (base + "/geo/").c_str(), 1);
  // No download of a session leaves the machine: the in-house units' descriptor comes from
  // the server too (the population's, or none).
  setenv("MIROTALE_PROMO_LINK", (base + "/promo").c_str(), 1);
  // The MAX sandbox starts only with some key; the key is never traced.
  if (!std::getenv("MIROTALE_APPLOVIN_SDK_KEY"))
    setenv("MIROTALE_APPLOVIN_SDK_KEY", "simulated", 1);
  // The process's state as a fresh process has it (the deployment read again with these links,
  // the ad ids as at the start of a run...), the remote file's link the server's.
  ResetProcessState();
  AddIds::JsonLink = base + "/ad_ids/" + std::to_string(configuration);

  fs::path data = MakeDataFolder(options.dataParent);
  if (data.empty()) {
    result.failure = "no data folder could be made";
    return result;
  }

  Recorder recorder(result, segment.region == "inside");
  Trace::AddSink(&recorder);
  std::unique_ptr<FileTrace> file;
  std::FILE* traceFile = nullptr;
  if (!options.traceFile.empty()) {
    traceFile = options.traceFile == "-" ? stdout : std::fopen(options.traceFile.c_str(), "w");
    if (traceFile) {
      file = std::make_unique<FileTrace>(traceFile);
      Trace::AddSink(file.get());
    }
  }

  {
    // The outcomes of the sandboxes come from the session's seed, drawn apart from the
    // player's walk so that a change of walk leaves the networks' luck as it was.
    std::mt19937 luck(result.seed ^ 0x5eedf00du);
    std::mt19937 values(result.seed ^ 0x7a1ce5u);
    EngineSettings settings;
    auto clockOwned = std::make_unique<SessionClock>();
    SessionClock& clock = *clockOwned;
    settings.clock = std::move(clockOwned);
    settings.device.systemMemoryMB = std::stoi(segment.memory);
    settings.device.dataFolder = data;
    settings.seed = result.seed;

    RunSandboxes sandboxes = InstallSandboxes(
        settings.backends, {.closeSeconds = population.walk.viewSeconds},
        {.consent = {.inEuropeanEconomicArea = segment.consent != "not-required"}});
    int loads = population.moments * 8 + 40;
    // Each impression's value: the network's eCPM for the format and the player's region, a
    // share of it for a non-personalised ad, times a log-normal factor of mean 1 drawn from the
    // session's seed in a stream of its own. AdMob asks only with the consent service's leave,
    // so its ads are personalised as the player's answer is; MAX and ironSource say per load.
    const int region = RegionIndex(segment.region);
    const bool segmentPersonalised = PersonalisedSegment(segment);
    for (AdNetwork network : {AdNetwork::AdMob, AdNetwork::Max, AdNetwork::IronSource}) {
      const NetworkModel& model = population.networks[int(network)];
      AdNetworkSandbox& plans = sandboxes.ads.Plans(network);
      plans.SetLatency(model.latency);
      plans.SetImpressionValues([&population, &model, &values, network, region,
                                 segmentPersonalised](AdFormat format, bool personalised) {
        auto found = model.formats.find(format);
        double ecpm = found == model.formats.end() ? 0 : found->second.ecpm[size_t(region)];
        if (!(network == AdNetwork::AdMob ? segmentPersonalised : personalised))
          ecpm *= model.nonPersonalised;
        double sigma = population.ecpmSpread;
        double factor = sigma > 0
                            ? std::exp(sigma * std::normal_distribution<double>(0, 1)(values) -
                                       sigma * sigma / 2)
                            : 1.0;
        return AdPaid{"USD", std::llround(ecpm * factor * 1000.0)};
      });
      double x = std::uniform_real_distribution<double>(0, 1)(luck);
      plans.PlanInit(x < model.initFail                    ? InitOutcome::Fail
                     : x < model.initFail + model.initHold ? InitOutcome::Hold
                                                           : InitOutcome::Ok);
      for (AdFormat format : kAllFormats) {
        auto found = model.formats.find(format);
        FormatRates rates = found == model.formats.end() ? FormatRates{} : found->second;
        PlanFills(plans, format, rates, loads, luck);
        if (IsFullScreen(format)) PlanShows(plans, format, rates, population.moments * 2, luck);
      }
    }
    ConsentSandbox& consent = *sandboxes.device.consent;
    if (segment.consent == "refused") consent.PinCanRequest(false);
    if (segment.consent == "error") consent.SetNextUpdate("Simulated consent error");

    Engine engine(std::move(settings));
    // A fixed local start, so that expiry by the local clock repeats.
    engine.localClock().Set({2027, 1, 4, 9, 0, 0});
    StartGame(engine, {{"headless", true},
                       {"simulated", true},
                       {"session", session},
                       {"configuration", population.configurations[configuration].name},
                       {"seed", result.seed},
                       {"segment", segment.Label()},
                       {"memory", std::stoi(segment.memory)}});
    Player player(engine, clock, recorder, population.walk, result.seed, population.moments);
    // A walk that stalls (a screen that never comes) still ends.
    double limit = 60 + population.moments * (population.walk.thinkMax + 120);
    auto walk = [&](Engine&) {
      bool walking = player.BeforeFrame();
      if (walking && engine.time().realTime > limit) {
        result.failure = "the walk stalled on the scene '" + engine.activeScene() + "'";
        walking = false;
      }
      if (walking) return FrameTurn::Play;
      // The last moment's outcome is final; one more frame ends the game.
      recorder.Settle();
      return FrameTurn::PlayLast;
    };
    PlayFrames(engine, {.before = walk});
    result.realSeconds = engine.time().realTime;
    recorder.Finish(result.realSeconds);
    result.frames = long(engine.time().frame);
    EndGame(engine, result.failure.empty() ? 0 : 1);
  }
  Trace::RemoveSink(&recorder);
  if (file) {
    Trace::RemoveSink(file.get());
    if (traceFile != stdout)
      std::fclose(traceFile);
    else
      std::fflush(stdout);
  }
  std::error_code error;
  fs::remove_all(data, error);
  result.wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  result.cpuSeconds = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  return result;
}
}  // namespace mt::sim
