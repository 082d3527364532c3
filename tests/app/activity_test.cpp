// Activities on their own: the start step (time scale, objects to enable, OnInit after the
// delay in game time), the completion hooks, and the completion chain running once when two
// paints both end on a full picture.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "game/activity_manager.h"
#include "game/game_manager.h"
#include "game/part_numbers.h"
#include "game/picture_view.h"
#include "platform/physics2d/physics2d.h"
#include "platform/render/world_label.h"
#include "tests/app/gameplay_fixture.h"
#include "tests/game/painting_fixture.h"

namespace mt::testing {
namespace {

// Records when its operation ran, and whether the completion panel was open then.
class Probe : public Component {
 public:
  static void RegisterOperations() { Operations::Register<Probe>("Hit", &Probe::Hit); }
  void Hit() {
    realTimes.push_back(engine().time().realTime);
    UIManager* ui = UIManager::Instance();
    panelOpen.push_back(ui && ui->PanelOpen());
  }
  std::vector<double> realTimes;
  std::vector<bool> panelOpen;
};

class OnInitDelay : public ::testing::TestWithParam<double> {
 protected:
  void SetUp() override {
    engine.RegisterScene("Level", 0, [this](Engine& e) {
      SceneObject& probeObject = e.CreateObject("Probe");
      probe = probeObject.Add<Probe>().handle<Probe>();
      SceneObject& extra = e.CreateObject("Extra");
      extra.SetActive(false);
      SceneObject& root = e.CreateObject("Activities");
      ActivityManager& manager = root.Add<ActivityManager>();
      for (int i = 0; i < 2; ++i) {
        SceneObject& level = e.CreateObject("Level" + std::to_string(i), &root);
        Activity& activity = level.Add<Activity>();
        activity.OnInitDelayTimer = 0.5f;
        activity.OnInit.Add({probeObject.handle(), "Hit", {}});
        activity.objectsToEnable.push_back(extra.handle());
        manager.Activity.push_back({.LevelIndex = i, .m_Activity = activity.handle<Activity>()});
      }
    });
    engine.prefs().SetInt("Activity", 1);
    engine.SetTimeScale(0);  // the activity's start sets it back to 1
    engine.LoadScene("Level");
  }

  Engine engine;
  Handle<Probe> probe;
};

TEST_P(OnInitDelay, OnInitRunsAfterTheDelayInGameTime) {
  double scale = GetParam();
  engine.Frame();  // builds the scene: every activity switches itself off
  engine.Frame();  // scene start: the manager shows level 1
  ASSERT_TRUE(engine.FindPath("Activities/Level1")->ActiveInHierarchy());
  EXPECT_FALSE(engine.FindPath("Activities/Level0")->ActiveInHierarchy());
  EXPECT_TRUE(engine.FindPath("Extra")->ActiveInHierarchy());
  double started = engine.time().realTime;
  engine.Frame();
  EXPECT_EQ(engine.time().timeScale, 1);
  engine.SetTimeScale(scale);
  for (int i = 0; i < 600 && probe->realTimes.empty(); ++i) engine.Frame();
  ASSERT_EQ(probe->realTimes.size(), 1u);  // only the shown activity's hooks run
  // One frame of game time at scale 1 comes before the new scale applies.
  double expected = 1.0 / 60 + (0.5 - 1.0 / 60) / scale;
  EXPECT_NEAR(probe->realTimes[0] - started, expected, 1.5 / 60);
}

INSTANTIATE_TEST_SUITE_P(TimeScales, OnInitDelay, ::testing::Values(1.0, 0.5, 0.25));

class Hooks : public GamePlayFixture {};

TEST_F(Hooks, OnCompleteRunsOnceAfterThePanelIsShown) {
  Start(0);
  SceneObject& probeObject = engine.CreateObject("Probe");
  Probe& probe = probeObject.Add<Probe>();
  activities().currentActivity->OnComplete.Add({probeObject.handle(), "Hit", {}});
  Path("Canvas/TopBar/Skip").Get<Button>()->Click();
  EXPECT_EQ(probe.panelOpen, std::vector<bool>{true});
}

// Two paints started within one 0.1 s pop both end on a full picture: read literally, both
// would run the completion chain and pay twice.
TEST_F(PaintingTest, TwoPaintsEndingOnAFullPictureCompleteItOnce) {
  Paint(0, 0);
  Paint(1, 1);
  Paint(2, 2);
  TapSwatch(3);
  TapPart(3);
  TapPart(0);  // within the pop of part 3: the brush is still loaded
  RunRealSeconds(2);
  EXPECT_EQ(CountTrace("paint"), 5);
  EXPECT_EQ(Completions().size(), 1u);
  EXPECT_EQ(engine.prefs().GetInt("Coins"), 100);
  EXPECT_EQ(CountTrace("ad"), 1);  // one interstitial request
}

}  // namespace
}  // namespace mt::testing

namespace mt::testing {
namespace {

// A folder of pictures without a level list has no authored palette: one swatch per colour,
// numbered by colour; a part matches when painted with its colour, and the brush stays loaded
// from one paint to the next. (The levels of a list keep a swatch per part: ActivityTest.)
class FolderPalette : public GamePlayFixture {
 protected:
  void SetUp() override {
    GamePlayFixture::SetUp();
    std::filesystem::remove(folder / "levels.json");
    std::filesystem::remove(folder / "squares.svg");
    std::ofstream(folder / "stripes.svg")
        << R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 400 100">
  <rect x="0" width="100" height="100" fill="#ff0000"/>
  <rect x="100" width="100" height="100" fill="#0000ff"/>
  <rect x="200" width="100" height="100" fill="red"/>
  <rect x="300" width="100" height="100" fill="#00f"/>
</svg>)";
    Start(0);
  }
  std::string NumberOn(int part) {
    SceneObject* number = shape().imageParts[size_t(part)]->object().Find("Number");
    return number ? number->Get<WorldLabel>()->text : "";
  }
};

TEST_F(FolderPalette, OneSwatchPerColourNumberedByColourAndTheBrushStaysLoaded) {
  ASSERT_EQ(shape().imageParts.size(), 4u);
  ASSERT_EQ(ColorsMaker::Instance()->colors.size(), 2u);
  EXPECT_EQ(NumberOn(0), "1");
  EXPECT_EQ(NumberOn(1), "2");
  EXPECT_EQ(NumberOn(2), "1");
  EXPECT_EQ(NumberOn(3), "2");
  TapSwatch(0);
  TapPart(0);
  Frames(12);
  TapPart(2);  // no second tap on the swatch
  Frames(12);
  EXPECT_TRUE(shape().imageParts[0]->isMatched);
  EXPECT_TRUE(shape().imageParts[2]->isMatched);
  EXPECT_EQ(shape().imageParts[2]->object().Get<Sprite>()->color, (Color{1, 0, 0, 1}));
  TapPart(1);  // red on a blue part: painted, and not matched
  Frames(12);
  EXPECT_TRUE(shape().imageParts[1]->isFilled);
  EXPECT_FALSE(shape().imageParts[1]->isMatched);
  Paint(1, 1);
  TapPart(3);
  Frames(90);
  EXPECT_TRUE(shape().AllColorsMatched());
  EXPECT_EQ(shape().currentPercentage, 100);
}

}  // namespace
}  // namespace mt::testing

namespace mt::testing {
namespace {

// A part thinner than a finger reaches a little way round it: a tap beside it on a painted
// neighbour paints it when it is unpainted and of the loaded swatch's number, and the neighbour
// keeps its paint.
class ThinPart : public GamePlayFixture {
 protected:
  void SetUp() override {
    GamePlayFixture::SetUp();
    std::ofstream(folder / "squares.svg")
        << R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 200 100">
  <rect id="field" width="200" height="100" fill="#ff0000"/>
  <rect id="wire" x="20" y="49.5" width="160" height="1" fill="#0000ff"/>
</svg>)";
    Start(0);
  }
  // A screen point `pixels` below the wire's middle, on the field.
  ScreenPoint BesideTheWire(float pixels) {
    Placement& wire = *shape().imageParts.at(1)->object().Get<Placement>();
    ScreenPoint centre = Camera::Primary(engine)->WorldToScreen(wire.WorldPosition());
    return {centre.x, centre.y + pixels};
  }
};

TEST_F(ThinPart, ATapBesideAThinPartOfTheLoadedNumberPaintsIt) {
  TapSwatch(0);  // the field, red, painted well away from the wire
  Tap(BesideTheWire(150));
  Frames(12);
  ASSERT_TRUE(shape().imageParts[0]->isMatched);
  HitPolygon* under = HitTest::Of(engine).FirstAt([&] {
    Vec3 w = Camera::Primary(engine)->ScreenToWorld(BesideTheWire(12), 0);
    return Vec2{w.x, w.y};
  }());
  ASSERT_NE(under, nullptr);
  ASSERT_EQ(under->object().name(), "field") << "the tap is off the wire's own shape";
  TapSwatch(1);
  Tap(BesideTheWire(12));
  Frames(12);
  EXPECT_TRUE(shape().imageParts[1]->isFilled);
  EXPECT_TRUE(shape().imageParts[1]->isMatched);
  EXPECT_EQ(shape().imageParts[0]->object().Get<Sprite>()->color, (Color{1, 0, 0, 1}))
      << "the painted neighbour was not repainted";
}

}  // namespace
}  // namespace mt::testing

namespace mt::testing {
namespace {

// A tap on a part whose number is too small to read at this zoom zooms the picture there
// instead of painting; once the number reads, the next tap paints.
class SmallNumber : public GamePlayFixture {
 protected:
  void SetUp() override {
    GamePlayFixture::SetUp();
    std::ofstream(folder / "squares.svg")
        << R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 200 100">
  <rect id="field" width="200" height="100" fill="#ff0000"/>
  <rect id="dot" x="98" y="48" width="4" height="4" fill="#0000ff"/>
</svg>)";
    Start(0);
  }
};

TEST_F(SmallNumber, ATapOnAPartWhoseNumberWaitsZoomsInsteadOfPainting) {
  const SceneObject* number = shape().imageParts.at(1)->object().Find("Number");
  ASSERT_NE(number, nullptr);
  float readable = number->Get<PartNumber>()->ReadableZoom();
  ASSERT_GT(readable, 1) << "the dot's number reads at the fitted view";
  ASSERT_LE(readable, PictureView::kMostZoom);
  PictureView& view = *GameManager::Instance()->pictureView;
  TapSwatch(1);
  TapPart(1);
  Frames(12);
  EXPECT_FALSE(shape().imageParts[1]->isFilled);
  EXPECT_GE(view.zoom(), readable);
  EXPECT_TRUE(number->Get<WorldLabel>()->IsActiveAndEnabled()) << "the number reads now";
  TapPart(1);
  Frames(12);
  EXPECT_TRUE(shape().imageParts[1]->isFilled);
  EXPECT_TRUE(shape().imageParts[1]->isMatched);
}

}  // namespace
}  // namespace mt::testing
