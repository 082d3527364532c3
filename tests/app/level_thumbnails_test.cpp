// The level list's thumbnails: what a done and a not-done level's picture shows, drawn
// offscreen and read back by pixel, and the pager that makes them only for the page in view,
// a few files a frame, and lets them go again as the list scrolls on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "app/scenes/level_selection_scene.h"
#include "frame/pref_keys.h"
#include "game/level_thumbnails.h"
#include "platform/render/offscreen/offscreen_backend.h"
#include "platform/render/render.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/ui.h"
#include "tests/support/capture.h"

namespace mt {
namespace {

using Rgb = OffscreenBackend::Rgb;

// A 200x100 view: a red square on the left, a blue one on the right, each 80 units wide.
constexpr const char* kNoOutline = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 200 100">
  <rect id="left" x="10" y="10" width="80" height="80" fill="#ff0000"/>
  <rect id="right" x="110" y="10" width="80" height="80" fill="#0000ff"/>
</svg>)";
// The same squares under an outline layer: a black line across the middle of the picture.
constexpr const char* kWithOutline =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 200 100">
  <rect id="left" x="10" y="10" width="80" height="80" fill="#ff0000"/>
  <rect id="right" x="110" y="10" width="80" height="80" fill="#0000ff"/>
  <g id="outline" fill="none" stroke="#000000"><path d="M0 50 H200"/></g>
</svg>)";

bool Near(Rgb actual, Rgb expected, int tolerance = 12) {
  return std::abs(actual.r - expected.r) <= tolerance &&
         std::abs(actual.g - expected.g) <= tolerance &&
         std::abs(actual.b - expected.b) <= tolerance;
}

// A drawing shown in a 200x200 square at the top left of a grey 400x400 screen.
Rgb Pixel(const Drawing& drawing, int x, int y) {
  OffscreenBackend backend({.width = 400, .height = 400});
  FrameModel frame;
  frame.screenWidth = 400;
  frame.screenHeight = 400;
  FrameModel::UiItem ground;
  ground.width = ground.height = 400;
  ground.color = {0.5f, 0.5f, 0.5f, 1};
  FrameModel::UiItem item;
  item.width = item.height = 200;
  item.drawing = &drawing;
  frame.ui = {ground, item};
  backend.DrawFrame(frame);
  return backend.PixelAt(x, y);
}

struct LookCase {
  const char* name;
  const char* svg;
  bool done;
  // Pixels of the 200x200 square (the picture's 200x100 view fills its middle band, y 50 to 150).
  Rgb leftSquare, rightSquare, middleLine, aboveThePicture;
};

const Rgb kRed{255, 0, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255}, kGrey{128, 128, 128},
    kBlack{0, 0, 0};

class ThumbnailLook : public ::testing::TestWithParam<LookCase> {};

TEST_P(ThumbnailLook, ShowsTheColoursOnlyOnceTheLevelIsDone) {
  const LookCase& look = GetParam();
  SvgLoad loaded = ParseSvgPicture(look.svg, "squares.svg");
  ASSERT_TRUE(loaded.picture) << loaded.error;
  ThumbnailLooks looks = MakeThumbnailLooks(*loaded.picture);
  const Drawing& drawing = look.done ? *looks.coloured : *looks.outline;
  auto expect = [&drawing](int x, int y, Rgb expected, const char* where) {
    Rgb seen = Pixel(drawing, x, y);
    EXPECT_TRUE(Near(seen, expected))
        << where << ": got (" << seen.r << "," << seen.g << "," << seen.b << "), expected ("
        << expected.r << "," << expected.g << "," << expected.b << ")";
  };
  expect(50, 80, look.leftSquare, "the left square");
  expect(150, 80, look.rightSquare, "the right square");
  expect(100, 100, look.middleLine, "the middle of the picture");
  expect(100, 20, look.aboveThePicture, "above the picture");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ThumbnailLook,
    ::testing::Values(
        // Not done, no outline layer: white parts (their grey edges are checked below).
        LookCase{"NotDoneWithoutOutline", kNoOutline, false, kWhite, kWhite, kGrey, kGrey},
        LookCase{"DoneWithoutOutline", kNoOutline, true, kRed, kBlue, kGrey, kGrey},
        // Not done with an outline layer: only the outline, the card shows through the parts.
        LookCase{"NotDoneWithOutline", kWithOutline, false, kGrey, kGrey, kBlack, kGrey},
        LookCase{"DoneWithOutline", kWithOutline, true, kRed, kBlue, kBlack, kGrey}),
    [](const ::testing::TestParamInfo<LookCase>& param) { return std::string(param.param.name); });

// Without an outline layer, the edges of white parts are drawn, so they show on a white card.
TEST(ThumbnailLook, APictureWithoutOutlineShowsEachPartsEdge) {
  SvgLoad loaded = ParseSvgPicture(kNoOutline, "squares.svg");
  ASSERT_TRUE(loaded.picture) << loaded.error;
  ThumbnailLooks looks = MakeThumbnailLooks(*loaded.picture);
  // The left square's left edge is at x = 10 of 200 units: pixel 10 of the square.
  Rgb edge = Pixel(*looks.outline, 10, 100);
  EXPECT_LT(edge.r, 200) << "no edge line";
  EXPECT_FALSE(Near(edge, kRed, 60)) << "the edge took the part's colour";
  Rgb done = Pixel(*looks.coloured, 10, 100);
  EXPECT_TRUE(Near(done, kRed, 90) || Near(done, kGrey, 90));  // coloured, no grey line
}

// The real level list scene over a folder of pictures without a list file.
class ThumbnailPager : public ::testing::Test {
 protected:
  static constexpr int kLevels = 400;

  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder = std::filesystem::path(::testing::TempDir()) / ("thumbs-" + std::string(info->name()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (int i = 0; i < kLevels; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "level_%03d.svg", i);
      std::ofstream(folder / name) << kNoOutline;
    }
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  void Open(int32_t unlocked) {
    engine.prefs().SetInt(pref::kUnlockLevel, unlocked);
    BuildLevelSelectionScene(engine, folder / "levels.json");
  }
  // One frame, returning how many picture files it read.
  size_t Frame() {
    size_t before = LevelThumbnails::Of(engine).picturesRead();
    engine.Frame();
    return LevelThumbnails::Of(engine).picturesRead() - before;
  }
  Image& Thumbnail(int level) {
    SceneObject* object =
        engine.FindPath("LevelSelection/List/Content/Level" + std::to_string(level) + "/Thumbnail");
    EXPECT_NE(object, nullptr) << level;
    return *object->Get<Image>();
  }
  ScrollView& List() { return *engine.FindPath("LevelSelection/List")->Get<ScrollView>(); }
  // Whether a drawing carries the authored red (done) or none of it (not done).
  static bool Coloured(const Drawing& drawing) {
    for (const Drawing::Layer& layer : drawing.layers)
      if (layer.color == Color{1, 0, 0, 1}) return true;
    return false;
  }
  // The levels whose thumbnails show a drawing now.
  std::set<int> Drawn() {
    std::set<int> drawn;
    for (int i = 0; i < kLevels; ++i)
      if (Thumbnail(i).drawing) drawn.insert(i);
    return drawn;
  }

  std::filesystem::path folder;
  Engine engine;
};

TEST_F(ThumbnailPager, ReadsOnlyTheVisiblePageAFewFilesAFrame) {
  Open(0);
  size_t most = 0;
  for (int frame = 0; frame < 60; ++frame) most = std::max(most, Frame());
  EXPECT_LE(most, size_t(LevelThumbnails::kReadsPerFrame));
  std::set<int> drawn = Drawn();
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(*drawn.begin(), 0);
  // Every card of the page (with some read ahead below it) and no more: four cards a row.
  EXPECT_LT(drawn.size(), 60u) << "cards far below the page were made";
  EXPECT_EQ(LevelThumbnails::Of(engine).picturesRead(), drawn.size());
  EXPECT_EQ(int(drawn.size()) % 4, 0) << "a row was left half made";
  for (int i = 1; i < int(drawn.size()); ++i) EXPECT_TRUE(drawn.count(i)) << "a gap at " << i;
  EXPECT_EQ(Frame(), 0u) << "a steady page reads again";
}

TEST_F(ThumbnailPager, ScrollingMakesTheNewPageAndLetsTheOldOneGo) {
  Open(0);
  for (int frame = 0; frame < 60; ++frame) Frame();
  List().ScrollBy(1e9f);  // to the end of the list
  for (int frame = 0; frame < 60; ++frame) Frame();
  std::set<int> drawn = Drawn();
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(*drawn.rbegin(), kLevels - 1);
  EXPECT_FALSE(drawn.count(0)) << "the first page kept its thumbnails";
  EXPECT_LT(drawn.size(), 60u);
}

TEST_F(ThumbnailPager, KeepsAtMostItsShareOfPicturesWhenScrolledThroughALongList) {
  Open(0);
  for (int step = 0; step < 100; ++step) {
    List().ScrollBy(200);
    for (int frame = 0; frame < 10; ++frame) Frame();
  }
  LevelThumbnails& thumbnails = LevelThumbnails::Of(engine);
  EXPECT_GT(thumbnails.picturesRead(), LevelThumbnails::kKept) << "the walk was too short";
  EXPECT_LE(thumbnails.kept(), LevelThumbnails::kKept);
}

TEST_F(ThumbnailPager, DoneLevelsAreColouredByTheStoredProgress) {
  Open(3);
  for (int frame = 0; frame < 60; ++frame) Frame();
  for (int i = 0; i < 8; ++i) {
    ASSERT_TRUE(Thumbnail(i).drawing) << i;
    EXPECT_EQ(Coloured(*Thumbnail(i).drawing), i < 3) << "level " << i;
  }
  // Progress made while the list is shown reaches it the next frame, without a read.
  engine.prefs().SetInt(pref::kUnlockLevel, 5);
  EXPECT_EQ(Frame(), 0u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Coloured(*Thumbnail(i).drawing), i < 5) << "level " << i;
}

TEST_F(ThumbnailPager, ABrokenPictureGetsOneWarningAndNoThumbnail) {
  std::ofstream(folder / "level_001.svg") << "<svg xmlns=\"http://www.w3.org/2000/svg\"><text/>";
  testing::LogCapture log;
  Open(0);
  for (int frame = 0; frame < 60; ++frame) Frame();
  EXPECT_FALSE(Thumbnail(1).drawing);
  EXPECT_TRUE(Thumbnail(0).drawing);
  EXPECT_TRUE(Thumbnail(2).drawing);
  size_t warned = 0;
  for (const std::string& line : log.lines)
    warned += line.find("No thumbnail for level picture 'level_001.svg'") != std::string::npos;
  EXPECT_EQ(warned, 1u);
}

}  // namespace
}  // namespace mt
