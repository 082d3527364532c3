/*
 * Plays planned ad outcomes back on the engine's clock. A network's sandbox takes the next plan
 * and hands its callback to After, which keeps it in due_; Deliver, run by the network-phase hook,
 * moves what is due to ready_ and then runs it, gives it to the answer thread or posts it to the
 * engine. ShowFullScreen puts an ad on the shared screen and keeps its state in showing_ until
 * Close removes it. Attach must come first, and the attachment number makes callbacks left from an
 * earlier attachment do nothing.
 */
#include "platform/ads/ad_sandbox.h"

#include <fmt/format.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/ads/ad_screen.h"
#include "platform/engine/engine.h"
#include "platform/log/log.h"
#include "platform/trace/trace.h"

namespace mt {
namespace {

// Real seconds a due time may lie after the frame's time and still count as reached: the
// fixed-step clock adds its step frame by frame, so 12 steps of 1/60 s can fall a rounding
// error short of 0.2 s.
constexpr double kTimeTolerance = 1e-9;

// Rows are indexed by the enum's value, so their order must follow AdNetwork; kFormats follows
// AdFormat in the same way.
struct Named {
  const char* word;
  const char* title;
};
constexpr Named kNetworks[] = {
    {"admob", "AdMob"}, {"max", "AppLovin MAX"}, {"ironsource", "ironSource"}};
constexpr const char* kFormats[] = {"interstitial", "rewarded", "rewarded-interstitial",
                                    "app-open",     "banner",   "native"};

std::string RewardText(const AdReward& reward) {
  return fmt::format("{} {}", reward.amount, reward.label);
}

}  // namespace

const char* NetworkName(AdNetwork network) {
  return kNetworks[int(network)].word;
}
const char* NetworkTitle(AdNetwork network) {
  return kNetworks[int(network)].title;
}
const char* FormatName(AdFormat format) {
  return kFormats[int(format)];
}

// Matches the short word exactly, case included: "admob" parses, the title "AdMob" gives nullopt.
// The bound must grow with kNetworks.
std::optional<AdNetwork> ParseNetwork(std::string_view word) {
  for (int i = 0; i < 3; ++i)
    if (word == kNetworks[i].word) return AdNetwork(i);
  return std::nullopt;
}

std::optional<AdFormat> ParseFormat(std::string_view word) {
  for (int i = 0; i < 6; ++i)
    if (word == kFormats[i]) return AdFormat(i);
  return std::nullopt;
}

bool IsFullScreen(AdFormat format) {
  return format != AdFormat::Banner && format != AdFormat::Native;
}

bool IsRewarded(AdFormat format) {
  return format == AdFormat::Rewarded || format == AdFormat::RewardedInterstitial;
}

// A density of zero or less counts as 160, where a point is one pixel. At 320 dpi 50 points give
// 100 pixels; at 0 they give 50.
float PixelsFromDp(float dp, float dpi) {
  return dp * (dpi > 0 ? dpi : 160) / 160;
}

float DpFromPixels(float pixels, float dpi) {
  return pixels * 160 / (dpi > 0 ? dpi : 160);
}

// One full-screen ad from its show to its close.
struct AdNetworkSandbox::Showing {
  // Zero until the screen has returned its id; the ad's callbacks read it from here later, since
  // they are built before it is known.
  uint64_t id = 0;  // the screen's
  AdFormat format = AdFormat::Interstitial;
  std::string unit;
  ShowEvents events;
  AdReward reward;
  std::optional<double> rewardAt;
  std::optional<double> rewardAfterClose;  // the earned reward comes this late after the close
  bool earned = false;                     // the countdown has ended
  bool rewarded = false;                   // the reward has been reported, or is on its way
};

// The thread an answering sandbox posts from: the main thread hands it a batch and waits until
// every call of it is in the queue.
class AdNetworkSandbox::AnswerThread {
 public:
  explicit AnswerThread(std::shared_ptr<MainThreadQueue> queue)
      : queue_(std::move(queue)), thread_([this] { Run(); }) {}
  // The flag changes under the mutex, so the thread cannot miss it between testing its condition
  // and going to sleep. The join keeps the members alive until Run has returned.
  ~AnswerThread() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  AnswerThread(const AnswerThread&) = delete;
  AnswerThread& operator=(const AnswerThread&) = delete;
  std::thread::id id() const { return thread_.get_id(); }

  // `calls` must not be empty: Run wakes only for a filled batch or a stop, so an empty one would
  // leave the caller waiting. Deliver returns before this when nothing is ready.
  void PostAll(std::vector<std::function<void()>> calls) {
    std::unique_lock lock(mutex_);
    batch_ = std::move(calls);
    posted_ = false;
    wake_.notify_all();
    // The wait releases the mutex, which lets Run take the batch; posted_ was reset under the same
    // lock, so an earlier batch's flag cannot end this wait.
    done_.wait(lock, [this] { return posted_; });
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || !batch_.empty(); });
      if (stop_) return;
      for (auto& call : batch_) queue_->Post(std::move(call));
      batch_.clear();
      posted_ = true;
      done_.notify_all();
    }
  }

  std::shared_ptr<MainThreadQueue> queue_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::vector<std::function<void()>> batch_;
  bool posted_ = false;
  bool stop_ = false;
  std::thread thread_;  // last: it starts once the rest is ready
};

AdNetworkSandbox::AdNetworkSandbox(AdNetwork network, AdSandboxSettings settings)
    : network_(network), settings_(std::move(settings)) {
  settings_.latency = std::max(0.0, settings_.latency);
}

AdNetworkSandbox::~AdNetworkSandbox() {
  // The phase hook captures `this`, so it has to be removed before the object goes.
  if (engine_) Detach(*engine_);
}

void AdNetworkSandbox::PlanInit(InitOutcome outcome) {
  inits_.push_back(outcome);
}

void AdNetworkSandbox::PlanFill(AdFormat format, FillPlan plan) {
  plan.times = std::max(1, plan.times);
  std::deque<FillPlan>& plans = fills_[format];
  // An `always` plan is never used up and would block whatever stood behind it, so it can only be
  // the last. After an endless NoFill, a Fill plan with times 2 gives two fills, then the default
  // fill.
  if (!plans.empty() && plans.back().always) plans.pop_back();
  plans.push_back(std::move(plan));
}

void AdNetworkSandbox::SetLatency(double seconds) {
  settings_.latency = seconds > 0 ? seconds : 0;
}

void AdNetworkSandbox::PlanShow(AdFormat format, ShowPlan plan) {
  shows_[format].push_back(std::move(plan));
}

void AdNetworkSandbox::SetExpiry(AdFormat format, double seconds) {
  expiry_[format] = std::max(0.0, seconds);
}

double AdNetworkSandbox::expiry(AdFormat format) const {
  if (auto found = expiry_.find(format); found != expiry_.end()) return found->second;
  // The app-open ads of AdMob last four hours, the other full-screen ads an hour.
  if (network_ == AdNetwork::AdMob && format == AdFormat::AppOpen) return 4 * 3600;
  return kDefaultExpirySeconds;
}

// The life is looked up at the time of the question, not stored with the ad: an interstitial
// loaded at 10 s expires at 3610 s by default, and at once if the expiry is set to 0.
bool AdNetworkSandbox::Expired(AdFormat format, double loadedAt) const {
  return now() + kTimeTolerance >= loadedAt + expiry(format);
}

void AdNetworkSandbox::SetBannerRefresh(double seconds) {
  bannerRefresh_ = std::max(0.0, seconds);
}

void AdNetworkSandbox::Attach(Engine& engine) {
  if (engine_) Detach(*engine_);
  engine_ = &engine;
  ++attachment_;
  AdScreen::Of(engine);
#ifdef __EMSCRIPTEN__
  // A web page runs no thread of ours beside its own: the outcomes come from the main thread.
  if (settings_.answerThread)
    Log::Info("Ad sandbox: no answer thread in the web build; outcomes come from the main thread");
#else
  if (settings_.answerThread) answers_ = std::make_unique<AnswerThread>(engine.mainQueue());
#endif
  hook_ = engine.AddPhaseHook(FramePhase::Network, [this] { Deliver(); });
}

// An engine other than the attached one is ignored. The screen is reached through engine_, so the
// open ads are removed before that pointer is cleared.
void AdNetworkSandbox::Detach(Engine& engine) {
  if (engine_ != &engine) return;
  engine.RemovePhaseHook(hook_);
  // At shutdown the screen has already ended with the other services: Find sees nothing then.
  if (AdScreen* shared = screen())
    for (const auto& [id, showing] : showing_) shared->RemoveFullScreen(id);
  showing_.clear();
  due_.Clear();
  ready_.clear();
  answers_.reset();
  // Callbacks already in the engine's main-thread queue cannot be taken back from here; the new
  // number makes them do nothing when they run.
  ++attachment_;
  hook_ = 0;
  engine_ = nullptr;
  hasConsent_.reset();  // the next engine is another run of the app: its adapter says them again
  doNotSell_.reset();
  ageRestricted_.reset();
}

AdScreen* AdNetworkSandbox::screen() const {
  return engine_ ? AdScreen::Find(*engine_) : nullptr;
}

std::thread::id AdNetworkSandbox::answerThreadId() const {
  return answers_ ? answers_->id() : std::thread::id();
}

double AdNetworkSandbox::now() const {
  return engine_ ? engine_->time().realTime : 0;
}

InitOutcome AdNetworkSandbox::TakeInit() {
  if (inits_.empty()) return InitOutcome::Ok;
  InitOutcome outcome = inits_.front();
  inits_.pop_front();
  return outcome;
}

AdNetworkSandbox::Fill AdNetworkSandbox::TakeFill(AdFormat format) {
  auto found = fills_.find(format);
  if (found == fills_.end() || found->second.empty()) return {};
  FillPlan& plan = found->second.front();
  // Copied before the plan can be popped, because `plan` refers into the deque.
  Fill fill{plan.outcome, plan.message};
  // With times 2 the first load leaves 1 and keeps the plan; the second reaches 0 and removes it.
  if (!plan.always && --plan.times <= 0) found->second.pop_front();
  return fill;
}

ShowPlan AdNetworkSandbox::TakeShow(AdFormat format) {
  auto found = shows_.find(format);
  if (found == shows_.end() || found->second.empty()) return {};
  ShowPlan plan = std::move(found->second.front());
  found->second.pop_front();
  return plan;
}

// An empty event schedules nothing and only tells whether an engine is attached. A delay of 0
// still waits for the next Deliver, so callers can finish their own changes first.
bool AdNetworkSandbox::After(double seconds, std::function<void()> event) {
  if (!engine_ || !event) return engine_ != nullptr;
  // When due it goes to the queue, and runs from there only if the sandbox still serves the
  // same engine.
  due_.At(now() + std::max(0.0, seconds),
          [this, attachment = attachment_, event = std::move(event)]() mutable {
            ready_.push_back([this, attachment, event = std::move(event)] {
              if (engine_ && attachment == attachment_) event();
            });
          });
  return true;
}

void AdNetworkSandbox::Deliver() {
  if (!engine_) return;
  due_.RunDue(now() + kTimeTolerance);
  if (ready_.empty()) return;
  // Moved to a local list because a call run directly below may detach the sandbox, which clears
  // ready_; the calls after it then find no engine and do nothing.
  std::vector<std::function<void()>> calls = std::move(ready_);
  ready_.clear();
  // Direct delivery wins over the answer thread when both are set.
  if (direct_) {
    // Where a call from the SDK's own thread would land: in the network phase, before the
    // queue's drain, each event as it comes.
    for (auto& call : calls) call();
    return;
  }
  if (answers_) {
    answers_->PostAll(std::move(calls));
    return;
  }
  for (auto& call : calls) engine_->Post(std::move(call));
}

// `fields` is written last, so an entry named like one of the common keys replaces it.
void AdNetworkSandbox::Trace(std::string_view dir, std::string_view op,
                             std::optional<AdFormat> format, std::string_view unit,
                             nlohmann::json fields) const {
  if (!Trace::IsOn()) return;
  nlohmann::json event = nlohmann::json::object();
  event["net"] = NetworkName(network_);
  event["dir"] = dir;
  event["op"] = op;
  if (format) event["format"] = FormatName(*format);
  if (!unit.empty()) event["unit"] = unit;
  if (fields.is_object())
    for (auto& [key, value] : fields.items()) event[key] = value;
  Trace::Emit("sdk", std::move(event));
}

// The three signals are stored even with no engine attached, and then hold for the next
// attachment.
void AdNetworkSandbox::SetHasConsent(bool value) {
  hasConsent_ = value;
  TraceCall("has-consent", std::nullopt, {}, {{"value", value}});
}

void AdNetworkSandbox::SetDoNotSell(bool value) {
  doNotSell_ = value;
  TraceCall("do-not-sell", std::nullopt, {}, {{"value", value}});
}

void AdNetworkSandbox::SetAgeRestricted(bool value) {
  ageRestricted_ = value;
  TraceCall("age-restricted", std::nullopt, {}, {{"value", value}});
}

void AdNetworkSandbox::SetImpressionValues(ImpressionValues values) {
  values_ = std::move(values);
}

// A show plan's value comes first, then the function's, then the settings'. An empty function set
// through SetImpressionValues brings the settings' value back.
AdPaid AdNetworkSandbox::ImpressionValue(AdFormat format, const std::optional<AdPaid>& planned) {
  if (planned) return *planned;
  if (values_) return values_(format, Personalised());
  return settings_.paid;
}

// A signal never given reads as false: consent alone gives true, and consent with age-restricted
// set gives false.
bool AdNetworkSandbox::Personalised() const {
  return hasConsent_.value_or(false) && !doNotSell_.value_or(false) &&
         !ageRestricted_.value_or(false);
}

void AdNetworkSandbox::TraceCall(std::string_view op, std::optional<AdFormat> format,
                                 std::string_view unit, nlohmann::json fields) const {
  Trace("call", op, format, unit, std::move(fields));
  if (!engine_)
    Log::Warning(std::string(NetworkTitle(network_)) + " sandbox: '" + std::string(op) +
                 "' called while no engine runs the sandbox; nothing happens");
}

void AdNetworkSandbox::TraceEvent(std::string_view op, std::optional<AdFormat> format,
                                  std::string_view unit, nlohmann::json fields) const {
  Trace("event", op, format, unit, std::move(fields));
}

void AdNetworkSandbox::ShowFullScreen(AdFormat format, std::string unit, double loadedAt,
                                      ShowEvents events) {
  AdScreen* shared = screen();
  if (!shared) return;
  // Taken before the checks below, so a show refused for another ad or for expiry uses up its plan
  // too.
  ShowPlan plan = TakeShow(format);
  // Failures also go through After, so `failed` is never called inside the show itself. The
  // callback is copied, which leaves `events` whole for the path that succeeds.
  auto fail = [this, &events](std::string message) {
    After(0, [failed = events.failed, message = std::move(message)] {
      if (failed) failed(message);
    });
  };
  if (shared->shown()) return fail(kAnotherAdShown);
  if (Expired(format, loadedAt)) return fail(kAdExpired);
  if (plan.fails) return fail(plan.message);

  auto showing = std::make_shared<Showing>();
  showing->format = format;
  showing->unit = unit;
  showing->events = std::move(events);
  showing->reward = settings_.reward;
  if (plan.reward) showing->reward.amount = *plan.reward;
  double opened = now();
  if (IsRewarded(format)) showing->rewardAt = opened + settings_.rewardSeconds;
  showing->rewardAfterClose =
      plan.rewardAfterClose ? plan.rewardAfterClose : settings_.rewardAfterClose;
  // How long the ad stays open before it closes by itself; held: until the player closes it.
  const std::optional<double>& closeSetting =
      plan.closeSeconds ? plan.closeSeconds : settings_.closeSeconds;
  // closeHold wins over both close times. With a planned closeSeconds of 0.5 and a rewardSeconds
  // of 1, the ad closes halfway through its countdown and earns nothing.
  const bool closesItself = closeSetting.has_value() && !plan.closeHold;
  const double closeAfter = closeSetting.value_or(0.0);

  AdScreen::FullScreenAd ad;
  ad.network = network_;
  ad.format = format;
  ad.unit = std::move(unit);
  ad.openedAt = opened;
  if (closesItself) ad.closesAt = opened + std::max(0.0, closeAfter);
  ad.rewardAt = showing->rewardAt;
  if (showing->rewardAt) ad.reward = RewardText(showing->reward);
  // showing_ owns the state; the screen's callbacks and the timed events hold it weakly, so those
  // that outlive the ad find nothing and do nothing.
  std::weak_ptr<Showing> weak = showing;
  ad.close = [this, weak] {
    if (auto live = weak.lock()) Close(live->id);
  };
  ad.click = [this, weak] {
    After(0, [weak] {
      if (auto live = weak.lock(); live && live->events.clicked) live->events.clicked();
    });
  };
  showing->id = shared->ShowFullScreen(std::move(ad));
  showing_[showing->id] = showing;

  // The value is fixed at the show, so a signal changed before `opened` arrives does not alter it.
  AdPaid paid = ImpressionValue(format, plan.paid);
  After(0, [weak, paid] {
    if (auto live = weak.lock(); live && live->events.opened) live->events.opened(paid);
  });
  if (plan.click)
    After(0, [weak] {
      if (auto live = weak.lock(); live && live->events.clicked) live->events.clicked();
    });
  // Asked for before the close below, so when both fall due together, as with the default 1 s
  // each, the reward is reported first. `earned` may already be set by Close, which then reports
  // the reward itself.
  if (showing->rewardAt)
    After(settings_.rewardSeconds, [this, weak] {
      auto live = weak.lock();
      if (!live || live->earned) return;
      live->earned = true;
      if (AdScreen* on = screen()) on->MarkRewardEarned(live->id);
      if (live->rewardAfterClose) return;  // reported once the ad has closed
      live->rewarded = true;
      if (live->events.rewarded) live->events.rewarded(live->reward);
    });
  if (closesItself)
    After(closeAfter, [this, weak] {
      if (auto live = weak.lock()) Close(live->id);
    });
}

// Takes the ad off the screen at once and leaves its reports to After. The player's close and the
// timed one both end here; whichever comes second finds no entry, so `closed` is reported once.
void AdNetworkSandbox::Close(uint64_t show) {
  auto found = showing_.find(show);
  if (found == showing_.end()) return;
  // This copy keeps the state alive past the erase, and the closures below carry it on to their
  // reports.
  std::shared_ptr<Showing> showing = found->second;
  showing_.erase(found);
  if (AdScreen* shared = screen()) shared->RemoveFullScreen(show);
  // Closed in the frame its countdown ends, before the countdown's own event came: it has
  // earned its reward, and gets it first (or, reward after close, after the close).
  if (showing->rewardAt && now() + kTimeTolerance >= *showing->rewardAt) showing->earned = true;
  // True only for a reward earned and not yet reported; marking it before it is scheduled keeps it
  // from being reported twice.
  bool reward = showing->earned && !showing->rewarded;
  if (reward) showing->rewarded = true;
  auto report = [showing] {
    if (showing->events.rewarded) showing->events.rewarded(showing->reward);
  };
  // An ad closed at 5 s with rewardAfterClose 2 reports `closed` at the next delivery and the
  // reward once the clock reaches 7 s. With 0 both fall due together, and `closed` still leads
  // because it was asked for first.
  if (reward && showing->rewardAfterClose) {
    After(0, [showing] {
      if (showing->events.closed) showing->events.closed();
    });
    After(*showing->rewardAfterClose, report);
    return;
  }
  // One event carries both reports, so nothing else can come between the reward and `closed`.
  After(0, [showing, reward, report] {
    if (reward) report();
    if (showing->events.closed) showing->events.closed();
  });
}

}  // namespace mt
