// A source's own playback: play, stop, restart, volume changes and disabling reach the backend
// and the trace.
#include <gtest/gtest.h>

#include "platform/audio/audio.h"
#include "platform/engine/engine.h"
#include "platform/trace/trace.h"

namespace mt {
namespace {

// Writes each call down as text, in order, so a test compares the whole conversation with the
// backend at once; an extra or missing call fails it. Source ids are left out.
class Recording : public SoundBackend {
 public:
  void PlayOnce(const SoundClip& clip, float) override { calls.push_back("once " + clip.name); }
  void PlaySource(uint64_t, const SoundClip& clip, float volume, bool loop) override {
    // A looping clip at half volume reads "play menu loop 0.50", a single run "play menu 0.50".
    calls.push_back("play " + clip.name + (loop ? " loop " : " ") +
                    std::to_string(volume).substr(0, 4));
  }
  void StopSource(uint64_t) override { calls.push_back("stop"); }
  void SetSourceVolume(uint64_t, float volume) override {
    calls.push_back("volume " + std::to_string(volume).substr(0, 4));
  }
  std::vector<std::string> calls;
};

class SourcePlayback : public ::testing::Test {
 protected:
  // The source gets its clip and loop flag here but is not started, so the call list begins empty
  // in each test.
  SourcePlayback() {
    Trace::AddSink(&trace);
    source = &engine.CreateObject("Music").Add<SoundSource>();
    source->clip = {"menu", "sounds/music_menu.wav"};
    source->loop = true;
  }
  ~SourcePlayback() override { Trace::RemoveSink(&trace); }
  static EngineSettings WithSound(std::shared_ptr<SoundBackend> sound) {
    EngineSettings settings;
    settings.backends.sound = std::move(sound);
    return settings;
  }
  // Keeps sound events only and joins two fields, as in "stop menu". The events are const here, so
  // the keys must exist: nlohmann's const operator[] does not add a missing one.
  std::vector<std::string> TraceEvents() const {
    std::vector<std::string> found;
    for (const auto& event : trace.events)
      if (event["kind"] == "sound")
        found.push_back(event["event"].get<std::string>() + " " + event["clip"].get<std::string>());
    return found;
  }
  // Must stay above engine, which takes a share of it while being built.
  std::shared_ptr<Recording> recording = std::make_shared<Recording>();
  Recording& backend = *recording;
  Engine engine{WithSound(recording)};
  TraceMemory trace;
  SoundSource* source;
};

TEST_F(SourcePlayback, PlayStopAndRestartReachTheBackendAndTheTrace) {
  source->Play();
  EXPECT_TRUE(source->isPlaying());
  // A restart is a second play with no stop between them, in the backend's calls and in the trace
  // alike.
  source->Play();  // restarts from the beginning
  source->Stop();
  EXPECT_FALSE(source->isPlaying());
  source->Stop();  // already stopped: nothing
  EXPECT_EQ(backend.calls,
            (std::vector<std::string>{"play menu loop 1.00", "play menu loop 1.00", "stop"}));
  EXPECT_EQ(TraceEvents(), (std::vector<std::string>{"play menu", "play menu", "stop menu"}));
  EXPECT_EQ(trace.events[0]["loop"], true);
  EXPECT_EQ(trace.events[0]["source"], "Music");
}

// Volume and mute act as one loudness, compared once a frame with what was last sent. Going from
// volume 0 to volume 1 while muted stays at 0, so that frame sends nothing; unmuting then sends
// 1.00.
TEST_F(SourcePlayback, VolumeAndMuteChangesReachWhatIsPlayingWithinAFrame) {
  source->Play();
  source->volume = 0;
  engine.Frame();
  source->volume = 1;
  source->mute = true;  // still silent: nothing to send
  engine.Frame();
  source->mute = false;
  engine.Frame();
  engine.Frame();  // no change: nothing sent
  EXPECT_EQ(backend.calls,
            (std::vector<std::string>{"play menu loop 1.00", "volume 0.00", "volume 1.00"}));
}

TEST_F(SourcePlayback, DisablingStopsAndNothingStartsWhileDisabledPausedOrEmpty) {
  source->Play();
  // Disabling sends the one stop in the list. Enabling again does not resume the clip, and the
  // later Play calls meet the pause and then the empty clip.
  source->SetEnabled(false);
  EXPECT_FALSE(source->isPlaying());
  source->Play();
  source->SetEnabled(true);
  SoundOutput::Of(engine).SetPaused(true);
  source->Play();
  SoundOutput::Of(engine).SetPaused(false);
  source->clip = {};
  source->Play();
  EXPECT_EQ(backend.calls, (std::vector<std::string>{"play menu loop 1.00", "stop"}));
  EXPECT_FALSE(source->isPlaying());
}

// The copy takes over clip, loop and volume but not the playing state. Its Stop therefore sends
// nothing, and the backend has seen just the original's play.
TEST_F(SourcePlayback, ACopyKeepsTheSettingsButPlaysNothing) {
  source->volume = 0.5f;
  source->Play();
  SoundSource& copy = *engine.CopyTree(source->object()).Get<SoundSource>();
  EXPECT_EQ(copy.clip, source->clip);
  EXPECT_TRUE(copy.loop);
  EXPECT_FLOAT_EQ(copy.volume, 0.5f);
  EXPECT_FALSE(copy.isPlaying());
  copy.Stop();  // stops nothing of the original's
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(backend.calls, std::vector<std::string>{"play menu loop 0.50"});
}

}  // namespace
}  // namespace mt
