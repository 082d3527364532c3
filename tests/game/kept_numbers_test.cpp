// A process that keeps what it numbered (the simulator's worker) numbers a picture exactly as
// numbering does: a kept result is made again only for the very same inputs, and any input
// numbering reads that differs gives the numbers numbering itself gives.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "game/kept_files.h"
#include "game/kept_numbers.h"
#include "game/part_numbers.h"
#include "game/picture_loader.h"
#include "game/shape_holder.h"
#include "platform/render/render.h"
#include "platform/render/world_label.h"

namespace mt {
namespace {

// A 100x100 view: a big square, a square over its middle, a thin sliver and a stroke across
// the middle.
SvgPicture Picture() {
  SvgPicture picture;
  picture.viewWidth = picture.viewHeight = 100;
  picture.parts.push_back({"big", {1, 0, 0, 1}, {{{0, 0}, {100, 0}, {100, 100}, {0, 100}}}, 1});
  picture.parts.push_back({"middle", {0, 0, 1, 1}, {{{25, 25}, {75, 25}, {75, 75}, {25, 75}}}, 2});
  picture.parts.push_back(
      {"sliver", {0, 1, 0, 1}, {{{0, 0}, {100, 0}, {100, 0.5f}, {0, 0.5f}}}, 3});
  picture.outline.push_back({"", {0, 0, 0, 1}, {{{0, 50}, {100, 50}}}, 2});
  return picture;
}

// What one numbering of the picture is, and how it is made.
struct Inputs {
  SvgPicture picture = Picture();
  float height = 6;  // of the picture, world units
  float halfHeight = 5;
  int screenHeight = 1920;
  float dpi = 160;
  float fontSize = 2000;  // large: every number is as large as its room allows
  float mostZoom = 4;
  std::vector<int> numbers = {1, 2, 3};
};

// Numbers the picture in a new engine, kept or not, and writes down every number made.
std::string Numbered(const Inputs& in, bool kept) {
  Engine engine;
  engine.device().dpi = in.dpi;
  engine.device().screenHeight = in.screenHeight;
  SceneObject& camera = engine.CreateObject("Camera");
  camera.Add<Placement>().SetPosition({0, 0, -10});
  camera.Add<Camera>().halfHeight = in.halfHeight;
  SceneObject& root = BuildPicture(engine, in.picture, {.height = in.height});
  engine.Frame();
  const Sprite* outline = nullptr;
  for (const SceneObject* child : root.children())
    if (child->name() == "Outline") outline = child->Get<Sprite>();
  const auto& parts = root.Get<ShapeHolder>()->imageParts;
  if (kept)
    NumberPartsKept(engine, parts, in.fontSize, outline, in.mostZoom, in.numbers);
  else
    NumberParts(engine, parts, in.fontSize, outline, in.mostZoom, in.numbers);
  std::ostringstream made;
  for (size_t i = 0; i < parts.size(); ++i)
    for (const SceneObject* child : parts[i]->object().children()) {
      if (child->name() != "Number") continue;
      const WorldLabel* label = child->Get<WorldLabel>();
      const PartNumber* keeper = child->Get<PartNumber>();
      Vec3 at = child->Get<Placement>()->position();
      made << i << " at " << at.x << "," << at.y << " '" << label->text << "' " << label->fontSize
           << (label->enabled() ? " shown" : " hidden") << " fit " << keeper->fitSize << " largest "
           << keeper->largest << " part " << (keeper->part.get() == parts[i].get()) << "\n";
    }
  return made.str();
}

class KeptNumbers : public ::testing::Test {
 protected:
  void SetUp() override { KeepParsedFiles(true); }
  void TearDown() override { KeepParsedFiles(false); }
};

TEST_F(KeptNumbers, TheSameInputsMakeTheKeptNumbersAgainAndAnyOtherInputIsNumberedAfresh) {
  const Inputs first;
  const std::string numbered = Numbered(first, false);
  ASSERT_NE(numbered.find("'3' "), std::string::npos) << numbered;
  ASSERT_NE(numbered.find("hidden"), std::string::npos) << numbered;
  EXPECT_EQ(Numbered(first, true), numbered);
  EXPECT_EQ(kept::KeptNumberings(), 1u);
  EXPECT_EQ(Numbered(first, true), numbered) << "made again from what was kept";
  EXPECT_EQ(kept::KeptNumberings(), 1u);

  struct Case {
    const char* differs;
    std::function<void(Inputs&)> change;
  };
  const Case cases[] = {
      {"a part's shape",
       [](Inputs& in) {
         in.picture.parts[1].rings[0][2] = {70, 75};
       }},
      {"the outline's strokes",
       [](Inputs& in) {
         in.picture.outline[0].rings[0] = {{0, 40}, {100, 40}};
       }},
      {"the outline's width", [](Inputs& in) { in.picture.outline[0].lineWidth = 8; }},
      {"the picture's size", [](Inputs& in) { in.height = 5; }},
      {"the camera", [](Inputs& in) { in.halfHeight = 4; }},
      {"the screen's height", [](Inputs& in) { in.screenHeight = 1280; }},
      {"the screen's density", [](Inputs& in) { in.dpi = 640; }},
      {"the largest number", [](Inputs& in) { in.fontSize = 40; }},
      {"the most zoom", [](Inputs& in) { in.mostZoom = 1; }},
      {"the numbers",
       [](Inputs& in) {
         in.numbers = {4, 4, 5};
       }},
  };
  size_t keptBefore = kept::KeptNumberings();
  for (const Case& one : cases) {
    Inputs changed;
    one.change(changed);
    std::string expected = Numbered(changed, false);
    EXPECT_NE(expected, numbered) << one.differs << ": numbering gives the same numbers";
    EXPECT_EQ(Numbered(changed, true), expected) << one.differs;
    EXPECT_EQ(kept::KeptNumberings(), ++keptBefore) << one.differs << " was kept apart";
  }
  KeepParsedFiles(false);
  EXPECT_EQ(kept::KeptNumberings(), 0u) << "forgotten when keeping is turned off";
}

}  // namespace
}  // namespace mt
