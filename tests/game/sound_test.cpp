// The music player and the sound panel: which track plays when, what the panel's buttons do to
// the tagged source, and a panel scene that has no tagged source.
#include <gtest/gtest.h>

#include "game/sound/music.h"
#include "game/sound/music_manager.h"
#include "game/sound/sound_manager.h"
#include "platform/trace/trace.h"
#include "tests/support/capture.h"

namespace mt {
namespace {

// Builds small scenes in an engine and checks the music both in the trace, where plays and stops
// are recorded, and on the live source reached through MusicManager::instance(). SetUp only
// registers the scene builders; they run when Load asks for their scene, so a test can still
// change `tagged` before its first Load. First has to be loaded before Player() is used, because
// its builder creates the manager. `sound` is set anew by the Panel builder and so refers to the
// panel of the latest Panel load.
const SoundClip kMenuTrack{"music_menu", ""};
const SoundClip kGameTrack{"music_gameplay", ""};

// A first scene with the persistent music player (tagged "AudioObject" unless asked not to), a
// panel scene with the sound panel, and a gameplay scene that switches to track 1.
class SoundFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sink is in place before any scene is loaded, so the very first play event is caught.
    // TearDown has to take it out again: `trace` is declared after `engine` and is therefore
    // destroyed before it, while Trace would still hold its address.
    Trace::AddSink(&trace);
    engine.RegisterScene("First", 0, [this](Engine& e) {
      SceneObject& player = e.CreateObject("MusicPlayer");
      if (tagged) player.SetTag("AudioObject");
      SoundSource& source = player.Add<SoundSource>();
      source.loop = true;
      MusicManager& music = player.Add<MusicManager>();
      // The position in this list is the track number: 0 is the menu track and 1 the gameplay
      // track that the tests ask for with Change_audio(1).
      music.m_audios = {kMenuTrack, kGameTrack};
      music.background_audio = source.handle<SoundSource>();
      player.Add<Music>();
      SceneObject& effects = e.CreateObject("Effects");  // another persistent source
      effects.Add<SoundSource>();
      // Keeps this source alive into the Panel scene, where it serves as an untagged source whose
      // volume must stay at 1.
      e.MarkPersistent(effects);
    });
    engine.RegisterScene("Panel", 1, [this](Engine& e) {
      SceneObject& root = e.CreateObject("Panel");
      SoundManager& panel = root.Add<SoundManager>();
      SceneObject& on = e.CreateObject("SoundOn", &root);
      SceneObject& off = e.CreateObject("SoundOff", &root);
      panel.soundOnButton = on.Add<Button>().handle<Button>();
      panel.soundOffButton = off.Add<Button>().handle<Button>();
      SceneObject& settings = e.CreateObject("Settings", &root);
      panel.Setting_panal = settings.handle();
      panel._button_Click = root.Add<SoundSource>().handle<SoundSource>();
      panel._button_sound = {"click", ""};
      sound = panel.handle<SoundManager>();
    });
    engine.RegisterScene("Game", 2, [](Engine& e) { e.CreateObject("Game"); });
  }
  void TearDown() override { Trace::RemoveSink(&trace); }

  void Load(const std::string& scene) {
    engine.LoadScene(scene);
    Frames(2);
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) engine.Frame();
  }
  // The music source's play and stop events, as "play music_menu" and "stop music_menu".
  std::vector<std::string> MusicEvents() const {
    std::vector<std::string> events;
    // The source name is compared so that the panel's and the effects' sources stay out of the
    // list, and sound entries without an "event" field are passed over before that field is read.
    for (const auto& event : trace.events)
      if (event["kind"] == "sound" && event["source"] == "MusicPlayer" && event.contains("event"))
        events.push_back(event["event"].get<std::string>() + " " +
                         event["clip"].get<std::string>());
    return events;
  }
  SoundSource& Player() { return *MusicManager::instance()->Audio(); }
  bool Shown(const char* button) {
    // The path is looked up and dereferenced without a check, so Panel must be the loaded scene.
    // The lookup has to find inactive buttons too, since a hidden button is expected to give false
    // here.
    return engine.FindPath(std::string("Panel/") + button)->activeSelf();
  }

  Engine engine;
  TraceMemory trace;
  bool tagged = true;
  Handle<SoundManager> sound;
};

TEST_F(SoundFixture, MenuTrackGoesOnUndisturbedAndComesBackFromTheStartAfterGameplay) {
  Load("First");
  Load("Panel");
  EXPECT_EQ(MusicEvents(), std::vector<std::string>{"play music_menu"});
  EXPECT_TRUE(Player().isPlaying());
  EXPECT_TRUE(Player().loop);

  Load("Panel");  // back to the panel while track 0 plays: no restart
  EXPECT_EQ(MusicEvents(), std::vector<std::string>{"play music_menu"});

  Load("Game");
  MusicManager::instance()->Change_audio(1);  // as the gameplay's coin counter does
  Load("Panel");
  // A track change appears as the new clip's play alone, with no stop of the old clip before it.
  // The third entry comes from loading Panel, which puts track 0 back.
  EXPECT_EQ(MusicEvents(), (std::vector<std::string>{"play music_menu", "play music_gameplay",
                                                     "play music_menu"}));
  EXPECT_EQ(Player().clip, kMenuTrack);
}

TEST_F(SoundFixture, ATrackNumberOutsideTheListChangesNothing) {
  Load("First");
  Load("Panel");
  // The capture starts after the scenes are loaded, so the two lines counted below belong to the
  // two calls. With two tracks, 2 is the first number past the end and -1 lies below the start.
  testing::LogCapture log;
  MusicManager::instance()->Change_audio(2);
  MusicManager::instance()->Change_audio(-1);
  EXPECT_EQ(Player().clip, kMenuTrack);
  EXPECT_EQ(MusicEvents(), std::vector<std::string>{"play music_menu"});
  EXPECT_EQ(log.lines.size(), 2u);
}

TEST_F(SoundFixture, OffSilencesOnlyTheTaggedSourceAndTheStateOutlivesThePanelScene) {
  Load("First");
  Load("Panel");
  // The visible button is the one that can change something: with the volume at 1 that is
  // SoundOff, and after switching off it is SoundOn.
  EXPECT_FALSE(Shown("SoundOn"));
  EXPECT_TRUE(Shown("SoundOff"));

  sound->TurnSoundOff();
  EXPECT_EQ(Player().volume, 0);
  EXPECT_TRUE(Shown("SoundOn"));
  EXPECT_FALSE(Shown("SoundOff"));
  EXPECT_EQ(engine.FindByName("Effects")->Get<SoundSource>()->volume, 1);
  EXPECT_EQ(engine.FindByName("Panel")->Get<SoundSource>()->volume, 1);

  Load("Game");
  Load("Panel");  // a fresh panel reads the source afresh
  EXPECT_TRUE(Shown("SoundOn"));
  EXPECT_FALSE(Shown("SoundOff"));
  sound->TurnSoundOn();
  EXPECT_EQ(Player().volume, 1);
  EXPECT_FALSE(Shown("SoundOn"));
  EXPECT_TRUE(Shown("SoundOff"));
}

TEST_F(SoundFixture, APanelWithoutTheTaggedSourceWarnsOnceAndItsButtonsDoNothing) {
  tagged = false;
  Load("First");
  testing::LogCapture log;
  Load("Panel");
  EXPECT_EQ(log.lines, std::vector<std::string>{"warning: No AudioSource"});
  // The visibility is remembered rather than fixed, because what matters is that neither button
  // call changes it.
  bool onShown = Shown("SoundOn"), offShown = Shown("SoundOff");
  sound->TurnSoundOff();
  sound->TurnSoundOn();
  EXPECT_EQ(Shown("SoundOn"), onShown);
  EXPECT_EQ(Shown("SoundOff"), offShown);
  EXPECT_EQ(Player().volume, 1);
  // Thirty more frames would expose a warning repeated per frame.
  Frames(30);
  EXPECT_EQ(log.lines.size(), 1u);
}

TEST_F(SoundFixture, DoneClosesTheSettingsPanelTwoGameSecondsLater) {
  Load("First");
  Load("Panel");
  engine.SetTimeScale(0.5f);
  sound->Changes_done();
  double started = engine.time().gameTime;
  // The pointer is taken while the panel is still active and stays usable after it is hidden. At
  // time scale 0.5 the two game seconds last about four real ones; the limit of 20 real seconds
  // ends the loop if the panel never closes.
  SceneObject* settings = engine.FindPath("Panel/Settings");
  while (settings->activeSelf() && engine.time().realTime < 20) engine.Frame();
  EXPECT_NEAR(engine.time().gameTime - started, 2.0, 0.05);
}

TEST_F(SoundFixture, SwitchingThePlayersSourceOffStopsTheMusicAndChangeSoundStartsAClip) {
  Load("First");
  Load("Panel");
  MusicManager& music = *MusicManager::instance();
  music.AudioSourceStatus(false);
  EXPECT_FALSE(Player().isPlaying());
  // Switching the source back on does not resume the music: the list below has no play between the
  // stop and the clip started by ChangeSound.
  music.AudioSourceStatus(true);
  music.ChangeSound(kGameTrack);
  EXPECT_TRUE(Player().isPlaying());
  EXPECT_EQ(MusicEvents(), (std::vector<std::string>{"play music_menu", "stop music_menu",
                                                     "play music_gameplay"}));
}

TEST_F(SoundFixture, ThePlayerSurvivesSceneLoadsAndTheLatestIsTheInstance) {
  Load("First");
  MusicManager* first = MusicManager::instance();
  Load("Game");
  EXPECT_EQ(MusicManager::instance(), first);
  EXPECT_NE(engine.FindByName("MusicPlayer"), nullptr);
  // A second player made later takes over, while the first keeps its object.
  SceneObject& second = engine.CreateObject("SecondPlayer");
  second.Add<SoundSource>();
  MusicManager& later = second.Add<MusicManager>();
  // The new manager is the instance as soon as it is added, with no frame run in between.
  EXPECT_EQ(MusicManager::instance(), &later);
}

}  // namespace
}  // namespace mt
