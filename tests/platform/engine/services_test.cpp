// The engine's services and backends: services made on first use, one per type, ended with the
// engine newest first after every object; backends attached at creation and detached after the
// services, in reverse order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/engine/engine.h"
#include "platform/links/links.h"
#include "platform/render/frame_renderer.h"

namespace mt {
namespace {

std::vector<std::string> journal;

struct Journaled : Component {
  void OnDestroying() override { journal.push_back("object destroyed"); }
};

struct Clock : EngineService<Clock> {
  explicit Clock(Engine&) { journal.push_back("clock made"); }
  ~Clock() { journal.push_back("clock ended"); }
};

// Makes the clock from its own constructor, so the clock is older and ends after it.
struct Timer : EngineService<Timer> {
  explicit Timer(Engine& engine) : clock(Clock::Of(engine)) { journal.push_back("timer made"); }
  ~Timer() { journal.push_back("timer ended"); }
  Clock& clock;
};

struct Speakers : SoundBackend {
  void PlayOnce(const SoundClip&, float) override {}
  void Attach(Engine&) override { journal.push_back("speakers attached"); }
  void Detach(Engine&) override { journal.push_back("speakers detached"); }
};

struct Screen : RenderBackend {
  void DrawFrame(const FrameModel&) override { journal.push_back("frame drawn"); }
  void Attach(Engine& engine) override {
    RenderBackend::Attach(engine);
    journal.push_back("screen attached");
  }
  void Detach(Engine& engine) override {
    RenderBackend::Detach(engine);
    journal.push_back("screen detached");
  }
};

TEST(Services, MadeOnFirstUseOncePerEngineAndEndedInAStatedOrder) {
  journal.clear();
  {
    EngineSettings settings;
    settings.backends.render = std::make_shared<Screen>();
    settings.backends.sound = std::make_shared<Speakers>();
    Engine engine(std::move(settings));
    engine.CreateObject("Thing").Add<Journaled>();
    EXPECT_EQ(Timer::Find(engine), nullptr);
    Timer& timer = Timer::Of(engine);
    EXPECT_EQ(&Timer::Of(engine), &timer);
    EXPECT_EQ(&Clock::Of(engine), &timer.clock);
    EXPECT_EQ(engine.services().count(), 2u);

    Engine other;  // another engine has services of its own
    EXPECT_EQ(Timer::Find(other), nullptr);
    EXPECT_NE(&Clock::Of(other), &timer.clock);
    other.Shutdown();
    journal.push_back("---");

    engine.Frame();
    engine.Shutdown();
    engine.Frame();  // nothing is drawn after shutdown
  }
  EXPECT_EQ(journal, (std::vector<std::string>{
                         "screen attached", "speakers attached", "clock made", "timer made",
                         "clock made", "clock ended", "---", "frame drawn", "object destroyed",
                         "timer ended", "clock ended", "speakers detached", "screen detached"}));
}

// The sound output and links reach the engine's own backends; each engine has its own pause.
TEST(Services, EachEngineReachesItsOwnBackends) {
  struct LinkCounter : LinkBackend {
    bool OpenLink(const std::string&, std::string*) override { return ++opened, true; }
    int opened = 0;
  };
  auto links = std::make_shared<LinkCounter>();
  EngineSettings settings;
  settings.backends.links = links;
  Engine engine(std::move(settings));
  EXPECT_TRUE(Links::Open("https://example.org/"));
  EXPECT_EQ(links->opened, 1);
  SoundOutput::Of(engine).SetPaused(true);
  {
    Engine plain;  // the current engine now: no link backend, and not paused
    EXPECT_FALSE(Links::Open("https://example.org/"));
    EXPECT_FALSE(SoundOutput::Of(plain).paused());
  }
  EXPECT_TRUE(SoundOutput::Of(engine).paused());
  EXPECT_EQ(links->opened, 1);
}

// A backend of a folder's own, as docs/engine.md shows it: an interface, its silent default, and
// the call that reaches whichever the engine was given.
class VibrationBackend : public Backend {
 public:
  virtual void Vibrate(double seconds) = 0;
};

class SilentVibration : public VibrationBackend {
 public:
  void Vibrate(double seconds) override { felt += seconds; }
  double felt = 0;  // what a real motor would have done, for the test
};

void Vibrate(Engine& engine, double seconds) {
  if (auto* motor = engine.backends().Get<VibrationBackend>()) motor->Vibrate(seconds);
}

TEST(Services, AFoldersOwnBackendIsPluggedInThroughTheDefinition) {
  auto motor = std::make_shared<SilentVibration>();
  EngineSettings settings;
  settings.backends.Set<VibrationBackend>(std::make_shared<SilentVibration>());
  settings.backends.Set<VibrationBackend>(motor);  // the later one replaces the earlier
  Engine engine(std::move(settings));
  Vibrate(engine, 0.25);
  EXPECT_DOUBLE_EQ(motor->felt, 0.25);
  EXPECT_EQ(engine.backends().All().size(), 1u);

  Engine without;  // no vibration backend: the call does nothing
  Vibrate(without, 1);
  EXPECT_DOUBLE_EQ(motor->felt, 0.25);
}

}  // namespace
}  // namespace mt
