// The level list's ad slots (numbering, leaving the list and coming back to their place) and
// the orientation layout of the app-open and native windows.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include "ads/inhouse/screen_orientation_handler.h"
#include "platform/ui/scroll_view.h"

#include "tests/ads/inhouse/promo_fixture.h"

namespace mt {
namespace {

using testing::PromoTest;
using testing::RunFrames;
using Strings = std::vector<std::string>;

// A list of cards with slots among them, built as a scene, as the level list is: every object
// exists before any creation step runs.
class LevelSlots : public PromoTest {
 protected:
  // "L0 S L1 S L2": cards and slots in this order.
  void BuildList(const std::string& pattern) {
    // The counter gives each build its own scene name and index, List1 with 11 and then List2 with
    // 12, so one test can build two lists.
    std::string name = "List" + std::to_string(++builds_);
    // The pattern is captured by value, so the builder does not depend on the caller's string.
    engine.RegisterScene(name, 10 + builds_, [this, pattern](Engine&) {
      SceneObject& list = engine.CreateObject("List");
      list.Add<UiRect>();
      ScrollView& scroll = list.Add<ScrollView>();
      content = &engine.CreateObject("Content", &list);
      content->Add<UiRect>();
      scroll.content = content->handle();
      std::istringstream words(pattern);
      for (std::string word; words >> word;) {
        // Any word but "S" becomes a card of that name. Each "S" becomes an ad unit, which Order()
        // later reports as "Unit".
        if (word != "S") {
          engine.CreateObject(word, content).Add<UiRect>();
          continue;
        }
        CrossPromoController& unit = MakeUnit({.kind = InHouse::LevelAd,
                                               .showAdOnStart = true,
                                               .label = "Scroll",
                                               .parent = content});
        // Deliberately not 1, so a test can tell that joining the list resets the scale.
        unit.object().Get<UiRect>()->scale = {0.3f, 0.3f, 1};
        // Kept as a handle, not a pointer, because some slots get destroyed and the tests must be
        // able to see that as null.
        slots.push_back(unit.object().Add<LevelsAdsHandler>().handle<LevelsAdsHandler>());
      }
    });
    engine.LoadScene(name);
    // The creation steps have run after this frame, so callers can check at once which slots left
    // the list or were destroyed.
    engine.Frame();
  }
  std::string Order() const {
    std::string names;
    for (const SceneObject* child : content->children())
      names += (names.empty() ? "" : " ") + child->name();
    return names;
  }
  // False for a destroyed slot as well as for one still waiting outside the list.
  bool Joined(size_t i) const { return slots[i] && slots[i]->object().parent() == content; }
  SceneObject* content = nullptr;
  std::vector<Handle<LevelsAdsHandler>> slots;
  int builds_ = 0;
};

TEST_F(LevelSlots, ThreeSlotsShowEntriesZeroOneAndTwoAndAFourthGoes) {
  // Four apps for four slots, so the last slot goes because of its number and not for want of an
  // app.
  ServeApps({"a", "b", "c", "d"});
  BuildList("L0 S L1 S L2 S L3 S L4");
  EXPECT_EQ(Order(), "L0 L1 L2 L3 L4") << "the slots left the list at once";
  ASSERT_EQ(slots.size(), 4u);
  EXPECT_EQ(slots[3].get(), nullptr) << "a fourth slot is destroyed";
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_NE(slots[i].get(), nullptr);
    EXPECT_EQ(slots[i]->GetIndex(), int(i));
  }
  // Loading goes through the server and takes no fixed number of frames, hence the wait on a
  // condition.
  ASSERT_TRUE(testing::RunUntil(engine, [&] { return Joined(0) && Joined(1) && Joined(2); }));
  for (size_t i = 0; i < 3; ++i) {
    CrossPromoController* unit = slots[i]->object().Get<CrossPromoController>();
    EXPECT_TRUE(Showing(*unit));
    EXPECT_EQ(unit->refreshTask.Running(), false) << "a slot never refreshes";
  }
  // A set, because the slots may finish loading in any order and only the apps shown matter.
  std::set<std::string> shown;
  for (const auto& event : trace.OfKind("inhouse"))
    if (event.value("op", "") == "show") shown.insert(event.value("app", ""));
  EXPECT_EQ(shown, (std::set<std::string>{"a", "b", "c"}));
  // The destroyed slot stood between L3 and L4, so those two are now neighbours.
  EXPECT_EQ(Order(), "L0 Unit L1 Unit L2 Unit L3 L4") << "each back at its own place";
  for (const SceneObject* child : content->children())
    EXPECT_EQ(child->Get<UiRect>()->scale, (Vec3{1, 1, 1})) << child->name();
}

TEST_F(LevelSlots, WithTwoAppsTheThirdSlotNeverJoinsTheList) {
  ServeApps({"a", "b"});
  // The three slots take indexes 0, 1 and 2, but two apps give only entries 0 and 1.
  BuildList("L0 S S S L1");
  ASSERT_TRUE(testing::RunUntil(engine, [&] { return Joined(0) && Joined(1); }));
  // Extra frames after the first two have joined, to give a wrongly joining third slot time to
  // show up.
  RunFrames(engine, 30);
  EXPECT_EQ(Order(), "L0 Unit Unit L1");
  ASSERT_NE(slots[2].get(), nullptr);
  EXPECT_EQ(slots[2]->object().parent(), nullptr) << "it waits out of the list, invisible";
  EXPECT_FALSE(Showing(*slots[2]->object().Get<CrossPromoController>()));
}

TEST_F(LevelSlots, SlotsAreDestroyedWhenAdsAreOffAndByTheirUnitWhenInHouseAdsAreOff) {
  ServeApps({"a"});
  // Set before the list is built, so the slot meets it in its creation step and is gone by the end
  // of BuildList's single frame.
  engine.prefs().SetInt("adspur", 1);
  BuildList("L0 S");
  EXPECT_EQ(slots[0].get(), nullptr);

  engine.prefs().SetInt("adspur", 0);
  adds->DisableInhouse = Adds::Status::Yes;
  // Emptied so that slots[0] below means the second list's slot and not the dead handle of the
  // first.
  slots.clear();
  BuildList("L0 S L1");
  // Here the unit removes the object, which may take longer than the one frame BuildList runs.
  RunFrames(engine, 3);
  EXPECT_EQ(slots[0].get(), nullptr);
  EXPECT_EQ(Order(), "L0 L1");
  // Covers both builds: the descriptor is being served, yet no unit asked for it.
  EXPECT_EQ(server.Hits("/promo.json"), 0);
}

TEST_F(LevelSlots, HidingAllAdsDestroysTheSlots) {
  ServeApps({"a"});
  BuildList("L0 S");
  ASSERT_TRUE(testing::RunUntil(engine, [&] { return Joined(0); }));
  // The slot has already joined the list, so this covers removal of one on display, not one still
  // waiting.
  facade->RemoveAdds();
  RunFrames(engine, 1);
  EXPECT_EQ(slots[0].get(), nullptr);
}

// --- Orientation -----------------------------------------------------------------------------

struct LayoutCase {
  const char* name;
  ScreenOrientation orientation;
  int width, height;  // pixels
  float dpi;
  Vec2 offset;  // y down
  // The window's expected height in canvas units, unlike height above, which is the screen's in
  // pixels.
  float height_;
};

class AppOpenLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(AppOpenLayout, FollowsTheOrientationAndTheDeviceType) {
  const LayoutCase& c = GetParam();
  // The device is described before the engine is created from it, so every case needs an engine of
  // its own.
  EngineSettings settings;
  settings.device.orientation = c.orientation;
  settings.device.screenWidth = c.width;
  settings.device.screenHeight = c.height;
  settings.device.dpi = c.dpi;
  Engine engine(std::move(settings));
  SceneObject& canvas = engine.CreateObject("Canvas");
  // The expected width of 1000 in every case is this canvas's width.
  canvas.Add<UiRect>().size = {1000, 1500};
  SceneObject& window = engine.CreateObject("AppOpen", &canvas);
  // Kept inactive until the kind is set, because the handler lays the window out when the object
  // becomes active.
  window.SetActive(false);
  window.Add<UiRect>();
  window.Add<ScreenOrientation_Handler>().m_Inhouse =
      ScreenOrientation_Handler::InHouseType::AppOpen;
  window.SetActive(true);
  const UiRect& rect = *window.Get<UiRect>();
  EXPECT_EQ(rect.offset, c.offset) << c.name;
  EXPECT_EQ(rect.size, (Vec2{1000, c.height_})) << c.name;
}

// Size in inches alone does not make a tablet. The long screen measures 6.25 by 15 inches, a
// diagonal of 16.25, more than the tablet's, but its sides are 2.4 to 1 against 1.5 to 1. In
// landscape the device type makes no difference: both get offset zero and height 850.
INSTANTIATE_TEST_SUITE_P(
    Screens, AppOpenLayout,
    ::testing::Values(
        // 1,200 x 1,800 at 160 dpi: a 13.5-inch tablet; 1,080 x 1,920 at 420: a 5.2-inch phone.
        LayoutCase{"tablet portrait", ScreenOrientation::Portrait, 1200, 1800, 160, {0, -250}, 600},
        LayoutCase{"phone portrait", ScreenOrientation::Portrait, 1080, 1920, 420, {0, -350}, 480},
        LayoutCase{"a long screen of tablet size is a phone",
                   ScreenOrientation::Portrait,
                   1000,
                   2400,
                   160,
                   {0, -350},
                   480},
        LayoutCase{
            "tablet landscape", ScreenOrientation::LandscapeLeft, 1800, 1200, 160, {0, 0}, 850},
        LayoutCase{
            "phone landscape", ScreenOrientation::LandscapeRight, 1920, 1080, 420, {0, 0}, 850},
        LayoutCase{"upside-down portrait is landscape",
                   ScreenOrientation::PortraitUpsideDown,
                   1200,
                   1800,
                   160,
                   {0, 0},
                   850}));

TEST(NativeLayout, FillsThePortraitContainerUprightAndTheLandscapeOneOtherwise) {
  for (ScreenOrientation orientation :
       {ScreenOrientation::Portrait, ScreenOrientation::PortraitUpsideDown,
        ScreenOrientation::LandscapeLeft}) {
    EngineSettings settings;
    settings.device.orientation = orientation;
    Engine engine(std::move(settings));
    // The containers start inactive with their image enabled, the opposite of what is expected at
    // the end, so both changes must come from the handler.
    auto container = [&engine](const char* name, Vec2 size) -> SceneObject& {
      SceneObject& object = engine.CreateObject(name);
      object.Add<UiRect>().size = size;
      object.Add<Image>();
      object.SetActive(false);
      return object;
    };
    SceneObject& portrait = container("Portrait", {900, 700});
    SceneObject& landscape = container("Landscape", {1600, 400});
    SceneObject& window = engine.CreateObject("Native");
    window.SetActive(false);
    UiRect& rect = window.Add<UiRect>();
    // A non-zero start, so the zero offset checked below shows that the handler moved the window
    // into place.
    rect.offset = {30, 40};
    ScreenOrientation_Handler& handler = window.Add<ScreenOrientation_Handler>();
    handler.m_Inhouse = ScreenOrientation_Handler::InHouseType::Native;
    handler.Potrait_Container = portrait.handle();
    handler.Landscape_Container = landscape.handle();
    window.SetActive(true);
    // Upside-down portrait counts as not upright, so it shares the landscape container.
    bool upright = orientation == ScreenOrientation::Portrait;
    EXPECT_EQ(window.parent(), upright ? &portrait : &landscape);
    EXPECT_EQ(rect.offset, (Vec2{0, 0}));
    EXPECT_EQ(rect.size, upright ? (Vec2{900, 700}) : (Vec2{1600, 400}));
    // Both containers are switched on and lose their image, not just the one that receives the
    // window.
    for (SceneObject* each : {&portrait, &landscape}) {
      EXPECT_TRUE(each->activeSelf());
      EXPECT_FALSE(each->Get<Image>()->enabled());
    }
  }
}

}  // namespace
}  // namespace mt
