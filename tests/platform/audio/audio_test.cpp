// Sound sources: what they play goes to the backend and the trace, and what they must not play.
#include <gtest/gtest.h>

#include "platform/audio/audio.h"
#include "platform/engine/engine.h"
#include "platform/trace/trace.h"

namespace mt {
namespace {

class Recording : public SoundBackend {
 public:
  void PlayOnce(const SoundClip& clip, float volume) override {
    played.push_back(clip.name + "@" + std::to_string(volume).substr(0, 4));
  }
  std::vector<std::string> played;
};

class AudioTest : public ::testing::Test {
 protected:
  // The members are built before this body runs, so the engine exists when the source is created
  // in it.
  AudioTest() {
    Trace::AddSink(&trace);
    source = &engine.CreateObject("Speaker").Add<SoundSource>();
  }
  // The sink is removed before the members go: trace is destroyed ahead of engine, and must not be
  // registered by then.
  ~AudioTest() override { Trace::RemoveSink(&trace); }
  static EngineSettings WithSound(std::shared_ptr<SoundBackend> sound) {
    EngineSettings settings;
    settings.backends.sound = std::move(sound);
    return settings;
  }
  // Declared before engine, whose initialiser uses it. The fixture keeps its own share so that
  // tests can read what was played.
  std::shared_ptr<Recording> recording = std::make_shared<Recording>();
  Recording& backend = *recording;
  Engine engine{WithSound(recording)};
  TraceMemory trace;
  SoundSource* source;
};

TEST_F(AudioTest, PlayOnceGoesToTheBackendAndTheTrace) {
  source->volume = 0.5f;
  source->PlayOnce({"bubble", "sounds/pop.wav"});
  EXPECT_EQ(backend.played, std::vector<std::string>{"bubble@0.50"});
  ASSERT_EQ(trace.events.size(), 1u);
  EXPECT_EQ(trace.events[0]["kind"], "sound");
  EXPECT_EQ(trace.events[0]["clip"], "bubble");
  EXPECT_EQ(trace.events[0]["source"], "Speaker");
}

// One obstacle is lifted before the next is set, so each refusal has a single cause: mute, an
// empty clip, the global pause, then an inactive object.
TEST_F(AudioTest, MutedInactivePausedOrEmptyPlaysNothing) {
  source->mute = true;
  source->PlayOnce({"a", ""});
  source->mute = false;
  source->PlayOnce({});
  SoundOutput::Of(engine).SetPaused(true);
  source->PlayOnce({"b", ""});
  SoundOutput::Of(engine).SetPaused(false);
  source->object().SetActive(false);
  source->PlayOnce({"c", ""});
  EXPECT_TRUE(backend.played.empty());
  EXPECT_TRUE(trace.events.empty());
}

}  // namespace
}  // namespace mt
