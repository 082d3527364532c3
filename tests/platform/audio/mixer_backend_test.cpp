// Sound through SDL2_mixer on SDL's dummy audio driver (no sound card): the game's generated
// clips load and play, a source's own clip loops and is replaced, the global pause holds
// everything, relative paths find the asset folder, a compressed copy beside a clip is taken in
// its place, and a missing file is reported once.
#include <gtest/gtest.h>

#include <SDL_mixer.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/audio/mixer/mixer_backend.h"
#include "platform/log/log.h"

namespace mt {
namespace {

class Warnings : public LogSink {
 public:
  std::vector<std::string> lines;
  void Write(LogLevel level, std::string_view text) override {
    if (level == LogLevel::Warning) lines.emplace_back(text);
  }
};

class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string error;
    ASSERT_TRUE(mixer.Open(&error)) << error;
    Log::AddSink(&warnings);
  }
  void TearDown() override { Log::RemoveSink(&warnings); }
  static SoundClip Clip(const char* file) {
    return {file, std::string(MIROTALE_SOUNDS_DIR) + "/" + file};
  }
  MixerSoundBackend mixer;
  Warnings warnings;
};

TEST_F(MixerTest, PlaysClipsOverOneAnother) {
  mixer.PlayOnce(Clip("pop.wav"), 1);
  mixer.PlayOnce(Clip("click.wav"), 0.5f);
  mixer.PlayOnce(Clip("pop.wav"), 1);
  EXPECT_EQ(mixer.playingClips(), 3);
  EXPECT_TRUE(warnings.lines.empty());
}

TEST_F(MixerTest, ASourcePlaysOneClipAtATimeUntilStopped) {
  mixer.PlaySource(1, Clip("music_menu.wav"), 0.6f, true);
  // The other source loops too: a short click could end on its own before the counts below on
  // a loaded machine, as the dummy audio device plays in real time.
  mixer.PlaySource(2, Clip("music_menu.wav"), 1, true);
  EXPECT_TRUE(mixer.sourcePlaying(1));
  EXPECT_EQ(mixer.playingClips(), 2);
  mixer.PlaySource(1, Clip("music_gameplay.wav"), 0.6f, true);  // replaces the menu track
  EXPECT_EQ(mixer.playingClips(), 2);
  mixer.SetSourceVolume(1, 0);
  EXPECT_TRUE(mixer.sourcePlaying(1)) << "a silenced source keeps its place";
  mixer.StopSource(1);
  EXPECT_FALSE(mixer.sourcePlaying(1));
  EXPECT_EQ(mixer.playingClips(), 1);
}

TEST_F(MixerTest, ThePauseHoldsEverythingStartedBeforeAndDuringIt) {
  mixer.PlaySource(1, Clip("music_menu.wav"), 1, true);
  mixer.PlayOnce(Clip("complete.wav"), 1);
  mixer.SetPaused(true);
  mixer.PlayOnce(Clip("pop.wav"), 1);
  mixer.PlaySource(2, Clip("click.wav"), 1, false);
  EXPECT_EQ(Mix_Paused(-1), 4) << "every sounding clip waits";
  mixer.SetPaused(false);
  EXPECT_EQ(Mix_Paused(-1), 0);
  EXPECT_EQ(mixer.playingClips(), 4);
}

TEST_F(MixerTest, RelativeClipPathsAreLookedUpInTheAssetFolder) {
  mixer.SetAssetFolder(std::filesystem::path(MIROTALE_SOUNDS_DIR).parent_path());
  mixer.PlayOnce({"bubble", "sounds/pop.wav"}, 1);
  EXPECT_EQ(mixer.playingClips(), 1);
  EXPECT_TRUE(warnings.lines.empty());
}

// The web build ships its music as Ogg Vorbis beside the WAV names the game uses: a damaged WAV
// file with an Ogg copy beside it plays the copy; a clip with neither is reported.
TEST_F(MixerTest, ACompressedCopyBesideAClipIsTakenInItsPlace) {
  std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "mixer-ogg-copy";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "with-copy.wav", std::ios::binary) << "not a sound";
  std::filesystem::copy_file(MIROTALE_OGG_FIXTURE, folder / "with-copy.ogg");
  mixer.SetAssetFolder(folder);
  mixer.PlayOnce({"music", "with-copy.wav"}, 1);
  EXPECT_EQ(mixer.playingClips(), 1);
  EXPECT_TRUE(warnings.lines.empty()) << warnings.lines.front();
  mixer.PlayOnce({"alone", "alone.wav"}, 1);
  EXPECT_EQ(mixer.playingClips(), 1);
  ASSERT_EQ(warnings.lines.size(), 1u);
  EXPECT_NE(warnings.lines[0].find("alone.wav"), std::string::npos) << warnings.lines[0];
  std::filesystem::remove_all(folder);
}

TEST_F(MixerTest, AMissingFileIsReportedOnceAndStaysSilent) {
  SoundClip missing{"gone", "/no/such/folder/gone.wav"};
  mixer.PlayOnce(missing, 1);
  mixer.PlayOnce(missing, 1);
  mixer.PlaySource(1, missing, 1, true);
  EXPECT_EQ(mixer.playingClips(), 0);
  EXPECT_FALSE(mixer.sourcePlaying(1));
  ASSERT_EQ(warnings.lines.size(), 1u);
  EXPECT_NE(warnings.lines[0].find("gone.wav"), std::string::npos) << warnings.lines[0];
}

}  // namespace
}  // namespace mt
