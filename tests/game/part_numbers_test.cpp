// Colour-by-number: a part's number sits where the part shows (not under a part drawn over
// it), fits the room there, goes once the part is painted, and swatch numbers read on their
// colour.
#include <gtest/gtest.h>

#include <cmath>

#include "game/image_part.h"
#include "game/part_numbers.h"
#include "game/picture_loader.h"
#include "game/shape_holder.h"
#include "platform/physics2d/physics2d.h"
#include "platform/render/render.h"
#include "platform/render/svg_picture.h"
#include "platform/render/world_label.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace mt {
namespace {

// A 100x100 view: a big square (part 0) with a square over its middle (part 1) and a sliver
// (part 2) too thin to hold a number.
SvgPicture Nested() {
  // The middle square leaves a band 25 units wide around it. The sliver is half a unit high: at
  // 0.06 world units to a unit and 192 pixels to a world unit that is 5.76 pixels.
  SvgPicture picture;
  picture.viewWidth = picture.viewHeight = 100;
  picture.parts.push_back({"big", {1, 0, 0, 1}, {{{0, 0}, {100, 0}, {100, 100}, {0, 100}}}, 1});
  picture.parts.push_back({"middle", {0, 0, 1, 1}, {{{25, 25}, {75, 25}, {75, 75}, {25, 75}}}, 2});
  picture.parts.push_back(
      {"sliver", {0, 1, 0, 1}, {{{0, 0}, {100, 0}, {100, 0.5f}, {0, 0.5f}}}, 3});
  return picture;
}

class PartNumbers : public ::testing::Test {
 protected:
  void SetUp() override {
    SceneObject& camera = engine.CreateObject("Camera");
    camera.Add<Placement>().SetPosition({0, 0, -10});
    camera.Add<Camera>().halfHeight = 5;
    SceneObject& root = BuildPicture(engine, Nested(), {.height = 6});
    shape = root.Get<ShapeHolder>();
    engine.Frame();
    std::vector<const ImagePart*> parts;
    for (auto& part : shape->imageParts) parts.push_back(part.get());
    for (size_t i = 0; i < parts.size(); ++i) {
      // The parts after i are the ones drawn over it; for the last part the range is empty.
      std::vector<const ImagePart*> over(parts.begin() + long(i) + 1, parts.end());
      NumberPart(engine, *shape->imageParts[i], int(i) + 1, 60, over);
      // White is how an unpainted part looks, and a number shows only on such a part. BuildPicture
      // gives the parts their own colours, so without this the labels would be hidden.
      shape->imageParts[i]->object().Get<Sprite>()->color = Color::White();
    }
    // Labels follow their part's colour and filled state during a frame, so a change to either
    // needs a Frame before the label is checked.
    engine.Frame();
  }
  const WorldLabel* Label(size_t part) {
    for (const SceneObject* child : shape->imageParts[part]->object().children())
      if (child->name() == "Number") return child->Get<WorldLabel>();
    return nullptr;
  }
  // Undoes the picture's placement: 6 world units for 100 view units is 0.06 each, centred on the
  // origin, with y flipped. World (0, 1.5) becomes (50, 25). The part must have a label, which is
  // why the tests assert that first.
  Vec2 LabelInPicture(size_t part) {  // in the view's units, y down
    Vec3 world = WorldMapOf(Label(part)->object()).offset;
    return {world.x / 0.06f + 50, 50 - world.y / 0.06f};
  }

  Engine engine;
  ShapeHolder* shape = nullptr;
};

TEST_F(PartNumbers, SitWhereEachPartShows) {
  ASSERT_NE(Label(0), nullptr);
  ASSERT_NE(Label(1), nullptr);
  EXPECT_EQ(Label(0)->text, "1");
  EXPECT_EQ(Label(1)->text, "2");
  // The most room left in the big part is on a diagonal near a corner, about 14.6 units from two
  // sides and from the middle square's corner. Halfway across the band there are only 12.5.
  Vec2 big = LabelInPicture(0);
  bool underMiddle = big.x > 25 && big.x < 75 && big.y > 25 && big.y < 75;
  EXPECT_FALSE(underMiddle) << "the big part's number is under the middle part at " << big.x << ","
                            << big.y;
  Vec2 middle = LabelInPicture(1);
  // Nothing lies over the middle square, so its roomiest point is its own centre, (50, 50).
  EXPECT_NEAR(middle.x, 50, 4);
  EXPECT_NEAR(middle.y, 50, 4);
  EXPECT_LE(Label(0)->fontSize, 60);
  EXPECT_EQ(Label(2), nullptr) << "a sliver has no room for a number";
}

TEST_F(PartNumbers, GoOnceThePartIsPainted) {
  EXPECT_TRUE(Label(1)->IsActiveAndEnabled());
  // Any colour other than white hides the number, even though isFilled is still false at this
  // point.
  shape->imageParts[1]->object().Get<Sprite>()->color = {0, 0, 1, 1};  // popping in
  engine.Frame();
  EXPECT_FALSE(Label(1)->IsActiveAndEnabled());
  // The reverse case: the part is white again, so only isFilled can tell that it has been painted
  // and keep the number hidden.
  shape->imageParts[1]->isFilled = true;
  shape->imageParts[1]->object().Get<Sprite>()->color = Color::White();  // painted white
  engine.Frame();
  EXPECT_FALSE(Label(1)->IsActiveAndEnabled());
  EXPECT_TRUE(Label(0)->IsActiveAndEnabled());
}

TEST(PartNumberOutline, KeepsTheNumberOffTheOutlinesStrokes) {
  Engine engine;
  SceneObject& camera = engine.CreateObject("Camera");
  camera.Add<Placement>().SetPosition({0, 0, -10});
  camera.Add<Camera>().halfHeight = 5;
  SvgPicture picture;
  picture.viewWidth = picture.viewHeight = 100;
  picture.parts.push_back({"square", {1, 0, 0, 1}, {{{0, 0}, {100, 0}, {100, 100}, {0, 100}}}, 1});
  // A stroke across the middle, where the number would sit without it.
  picture.outline.push_back({"", {0, 0, 0, 1}, {{{0, 50}, {100, 50}}}, 2});
  SceneObject& root = BuildPicture(engine, picture, {.height = 6});
  engine.Frame();
  ImagePart& part = *root.Get<ShapeHolder>()->imageParts[0];
  const Sprite* outline = nullptr;
  for (const SceneObject* child : root.children())
    if (child->name() == "Outline") outline = child->Get<Sprite>();
  ASSERT_NE(outline, nullptr);
  // No parts lie over the square, so only the stroke can push the number off the centre.
  NumberPart(engine, part, 1, 60, {}, outline);
  const SceneObject* number = nullptr;
  for (const SceneObject* child : part.object().children())
    if (child->name() == "Number") number = child;
  ASSERT_NE(number, nullptr);
  float y = 50 - WorldMapOf(*number).offset.y / 0.06f;  // in the view's units, y down
  // The stroke splits the square into halves 50 units high, whose roomiest points lie about 25
  // units from it; 15 leaves a margin for the grid.
  EXPECT_GT(std::abs(y - 50), 15) << "the number sits on the stroke, at y " << y;
}

// Zoomed in, numbers grow with the picture (up to the largest size), and a part too small to
// hold a readable number at the fitted size shows one once the zoom gives it the room.
TEST(PartNumberZoom, NumbersGrowWithTheZoomAndSmallPartsShowTheirsWhenThereIsRoom) {
  Engine engine;
  engine.device().dpi = 160;  // a dp is a pixel: the smallest number is 11 pixels
  SceneObject& camera = engine.CreateObject("Camera");
  camera.Add<Placement>().SetPosition({0, 0, -10});
  camera.Add<Camera>().halfHeight = 5;
  SceneObject& root = BuildPicture(engine, Nested(), {.height = 6});
  ShapeHolder& shape = *root.Get<ShapeHolder>();
  engine.Frame();
  NumberParts(engine, shape.imageParts, 60, nullptr, 4);
  for (auto& part : shape.imageParts) part->object().Get<Sprite>()->color = Color::White();
  engine.Frame();
  auto label = [&](size_t i) -> WorldLabel* {
    for (SceneObject* child : shape.imageParts[i]->object().children())
      if (child->name() == "Number") return child->Get<WorldLabel>();
    return nullptr;
  };
  ASSERT_NE(label(1), nullptr);
  ASSERT_NE(label(2), nullptr) << "the sliver has room for a number at four times the size";
  float middle = label(1)->fontSize;
  float sliver = label(2)->fontSize;
  EXPECT_TRUE(label(1)->IsActiveAndEnabled());
  EXPECT_FALSE(label(2)->IsActiveAndEnabled()) << "unreadable at " << sliver << " px";

  float zoom = 4;
  ZoomNumbers(shape.imageParts, zoom);
  engine.Frame();
  EXPECT_TRUE(label(2)->IsActiveAndEnabled());
  EXPECT_FLOAT_EQ(label(2)->fontSize, std::min(60.0f, sliver * zoom));
  EXPECT_FLOAT_EQ(label(1)->fontSize, std::min(60.0f, middle * zoom));
  EXPECT_LE(label(0)->fontSize, 60);

  ZoomNumbers(shape.imageParts, 1);
  engine.Frame();
  EXPECT_FLOAT_EQ(label(1)->fontSize, middle);
  EXPECT_FALSE(label(2)->IsActiveAndEnabled());
}

// Never under 10 dp: on a denser screen the same sliver's number waits for more zoom, and one
// that would stay under 10 dp even at the most zoom is not made.
TEST(PartNumberZoom, NoNumberIsShownUnderTenDp) {
  for (float dpi : {160.0f, 420.0f, 640.0f}) {
    Engine engine;
    engine.device().dpi = dpi;
    SceneObject& camera = engine.CreateObject("Camera");
    camera.Add<Placement>().SetPosition({0, 0, -10});
    camera.Add<Camera>().halfHeight = 5;
    SceneObject& root = BuildPicture(engine, Nested(), {.height = 6});
    ShapeHolder& shape = *root.Get<ShapeHolder>();
    engine.Frame();
    NumberParts(engine, shape.imageParts, 60, nullptr, 4);
    for (auto& part : shape.imageParts) part->object().Get<Sprite>()->color = Color::White();
    for (float zoom : {1.0f, 2.0f, 4.0f}) {
      ZoomNumbers(shape.imageParts, zoom);
      engine.Frame();
      for (auto& part : shape.imageParts)
        for (SceneObject* child : part->object().children()) {
          const WorldLabel* label = child->Get<WorldLabel>();
          if (child->name() != "Number" || !label->IsActiveAndEnabled()) continue;
          EXPECT_GE(label->fontSize, 10 * dpi / 160 - 1e-3) << dpi << " dpi, zoom " << zoom;
        }
    }
  }
}

struct InkCase {
  Color background;
  bool dark;
};

class SwatchInk : public ::testing::TestWithParam<InkCase> {};

TEST_P(SwatchInk, ReadsOnTheSwatchColour) {
  Engine engine;
  SceneObject& swatch = engine.CreateObject("Swatch");
  swatch.Add<Image>().color = GetParam().background;
  // The swatch needs its Text child before NumberSwatch runs, since that call fills in the child's
  // text and colour.
  Text& number = engine.CreateObject("Number", &swatch).Add<Text>();
  NumberSwatch(swatch, 12);
  EXPECT_EQ(number.text, "12");
  // Counts ink as dark when its channels add up to less than half of the 3 that white has.
  bool dark = number.color.r + number.color.g + number.color.b < 1.5f;
  EXPECT_EQ(dark, GetParam().dark);
}

// Coral is the close case: its channels add up to 1.67, above half, yet it takes light ink, so the
// choice can't be a plain half-way split of the channel sum.
INSTANTIATE_TEST_SUITE_P(Colours, SwatchInk,
                         ::testing::Values(InkCase{{1, 0.84f, 0.31f, 1}, true},       // yellow
                                           InkCase{{0.31f, 0.76f, 0.97f, 1}, true},   // sky
                                           InkCase{{0.43f, 0.30f, 0.25f, 1}, false},  // brown
                                           InkCase{{0.91f, 0.44f, 0.32f, 1}, false},  // coral
                                           InkCase{{0, 0, 0.5f, 1}, false}));

// A part made of separate regions (two eyes drawn as one path, the second with a hole) shows
// its number in each region that has room, each on its own region; a region too small for a
// readable number even at the most zoom gets none.
TEST(PartNumberRegions, EachSeparateRegionWithRoomShowsTheNumber) {
  SvgLoad loaded = ParseSvgPicture(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 300 100">
  <rect id="face" width="300" height="100" fill="#ffcc00"/>
  <path id="eyes" fill="#333333" fill-rule="evenodd"
        d="M20 20 H80 V80 H20 Z  M220 20 H280 V80 H220 Z M235 35 H265 V65 H235 Z  M149.8 49.8 H150.2 V50.2 H149.8 Z"/>
</svg>)",
                                   "eyes.svg");
  ASSERT_TRUE(loaded.picture) << loaded.error;
  Engine engine;
  SceneObject& camera = engine.CreateObject("Camera");
  camera.Add<Placement>().SetPosition({0, 0, -10});
  camera.Add<Camera>().halfHeight = 5;
  SceneObject& root = BuildPicture(engine, *loaded.picture, {.height = 3});
  engine.Frame();
  ShapeHolder& shape = *root.Get<ShapeHolder>();
  NumberParts(engine, shape.imageParts, 60, nullptr, 4);
  SceneObject& eyes = shape.imageParts.at(1)->object();
  std::vector<Vec2> numbers;
  for (const SceneObject* child : eyes.children())
    if (child->name() == "Number") {
      EXPECT_EQ(child->Get<WorldLabel>()->text, "2");
      numbers.push_back(WorldMapOf(*child).Apply({0, 0}));
    }
  ASSERT_EQ(numbers.size(), 2u) << "one number in each eye, none in the speck between them";
  for (Vec2 at : numbers) {
    HitPolygon* hit = HitTest::Of(engine).FirstAt(at);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(&hit->object(), &eyes) << "a number sits on its own region, not in the hole";
  }
  EXPECT_LT(numbers[0].x, 0);  // the left eye's, then the right eye's
  EXPECT_GT(numbers[1].x, 0);
}

}  // namespace
}  // namespace mt
