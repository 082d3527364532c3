// Drawing a known picture offscreen and reading its pixels: painted parts show their colour,
// unpainted ones are white, the outline stays on top, scale and text are drawn where the
// model says, and the device screen is fitted into outputs of other sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <numbers>
#include <vector>

#include "game/image_part.h"
#include "game/part_numbers.h"
#include "game/picture_loader.h"
#include "game/shape_holder.h"
#include "platform/physics2d/physics2d.h"
#include "platform/render/offscreen/offscreen_backend.h"
#include "platform/render/render.h"
#include "platform/render/shapes.h"
#include "platform/render/svg_picture.h"
#include "platform/render/world_label.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/ui.h"

namespace mt {
namespace {

using Rgb = OffscreenBackend::Rgb;

// Two 80-unit squares with a circle between them, stacked in a 100x300 view (red, green, blue as
// authored; the squares are drawn as rectangle fills, the circle as a rasterised shape), an
// outline of their edges, and an outline line across the top square.
constexpr const char* kPicture = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 300">
  <rect id="top" x="10" y="10" width="80" height="80" fill="#ff0000"/>
  <circle id="middle" cx="50" cy="150" r="40" fill="#00ff00"/>
  <rect id="bottom" x="10" y="210" width="80" height="80" fill="#0000ff"/>
  <g id="outline" stroke="#000000" fill="none">
    <rect x="10" y="10" width="80" height="80"/>
    <rect x="10" y="110" width="80" height="80"/>
    <rect x="10" y="210" width="80" height="80"/>
    <rect x="10" y="29" width="80" height="2"/>
  </g>
</svg>)";

::testing::AssertionResult Near(Rgb actual, Rgb expected, int tolerance = 8) {
  if (std::abs(actual.r - expected.r) <= tolerance &&
      std::abs(actual.g - expected.g) <= tolerance && std::abs(actual.b - expected.b) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "expected (" << expected.r << "," << expected.g << "," << expected.b << "), got ("
         << actual.r << "," << actual.g << "," << actual.b << ")";
}

struct OutputCase {
  const char* name;
  int width, height;  // the output surface; the device screen is 1080x1920
  float aspect = 0;   // the camera's own aspect, 0: the screen's
};

class OffscreenPicture : public ::testing::TestWithParam<OutputCase> {
 protected:
  void SetUp() override {
    SvgLoad loaded = ParseSvgPicture(kPicture, "stack.svg");
    ASSERT_TRUE(loaded.picture) << loaded.error;
    SceneObject& camera = engine.CreateObject("Camera");
    camera.Add<Placement>().SetPosition({0, 0, -10});
    Camera& view = camera.Add<Camera>();
    view.halfHeight = 5;
    if (GetParamOr().aspect > 0) view.SetAspect(GetParamOr().aspect);
    picture = &BuildPicture(engine, *loaded.picture, {.name = "Picture", .height = 6});
    // The middle part is not painted yet: the game shows it white.
    PartSprite("middle")->color = Color::White();
    engine.Frame();
  }

  // The case of a parameterised test; a plain one has the device-sized output.
  OutputCase GetParamOr() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (info->value_param()) return GetParam();
    return {"Plain", 1080, 1920};
  }

  Sprite* PartSprite(const std::string& name) {
    for (const SceneObject* child : picture->children())
      if (child->name() == name) return child->Get<Sprite>();
    return nullptr;
  }

  // Where a point of the picture (SVG units) lands on the output.
  ScreenPoint OnOutput(OffscreenBackend& backend, float svgX, float svgY) {
    // The picture is 6 world units high, centred on the root at the origin.
    Vec3 world{(svgX - 50) * 0.02f, (150 - svgY) * 0.02f, 0};
    ScreenPoint device = Camera::Primary(engine)->WorldToScreen(world);
    float scale = std::min(float(backend.width()) / 1080, float(backend.height()) / 1920);
    return {(float(backend.width()) - 1080 * scale) / 2 + device.x * scale,
            (float(backend.height()) - 1920 * scale) / 2 + device.y * scale};
  }

  Rgb At(OffscreenBackend& backend, float svgX, float svgY) {
    ScreenPoint p = OnOutput(backend, svgX, svgY);
    return backend.PixelAt(int(p.x), int(p.y));
  }

  Engine engine;
  SceneObject* picture = nullptr;
};

TEST_P(OffscreenPicture, ShowsPaintedAndUnpaintedPartsUnderTheOutline) {
  OffscreenBackend backend({.width = GetParam().width, .height = GetParam().height});
  ASSERT_TRUE(backend.ready());
  backend.DrawFrame(GatherFrame(engine));

  EXPECT_TRUE(Near(At(backend, 50, 60), {255, 0, 0})) << "painted top part, at its centre";
  EXPECT_TRUE(Near(At(backend, 50, 150), {255, 255, 255})) << "unpainted middle part";
  EXPECT_TRUE(Near(At(backend, 50, 250), {0, 0, 255})) << "painted bottom part";
  EXPECT_TRUE(Near(At(backend, 50, 29), {0, 0, 0}, 40)) << "the outline across the top part";
  EXPECT_TRUE(Near(At(backend, 50, 30), {255, 0, 0}))
      << "between the two strokes of its own width (SVG's default of 1 unit)";
  // A line of one SVG unit: under two pixels wide at half size, so its pixel is dark grey.
  EXPECT_TRUE(Near(At(backend, 10, 150), {0, 0, 0}, 70)) << "the outline on the middle's edge";
  // Beside the picture the backdrop shows, which is not the unpainted white.
  Rgb beside = At(backend, -100, 150);
  EXPECT_FALSE(Near(beside, {255, 255, 255}, 2)) << "the backdrop looks like an unpainted part";
}

INSTANTIATE_TEST_SUITE_P(Outputs, OffscreenPicture,
                         ::testing::Values(OutputCase{"DeviceSize", 1080, 1920},
                                           OutputCase{"HalfSize", 540, 960},
                                           OutputCase{"WiderThanThePhone", 1600, 1920},
                                           OutputCase{"CameraWithItsOwnAspect", 1080, 1920, 0.8f}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(OffscreenPicture, DrawsAPartAtItsScaleAroundItsCentre) {
  OffscreenBackend backend({.width = 1080, .height = 1920});
  PartSprite("top")->object().Get<Placement>()->SetScale({0.5f, 0.5f, 1});
  PartSprite("top")->color = {1, 0, 1, 1};
  backend.DrawFrame(GatherFrame(engine));
  EXPECT_TRUE(Near(At(backend, 50, 55), {255, 0, 255})) << "inside the half-size part";
  EXPECT_FALSE(Near(At(backend, 20, 70), {255, 0, 255})) << "outside it, inside the full size";
  // Recolouring reuses the rasterised shape with a new tint.
  PartSprite("top")->color = {0, 1, 1, 1};
  backend.DrawFrame(GatherFrame(engine));
  EXPECT_TRUE(Near(At(backend, 50, 55), {0, 255, 255}));
}

TEST_F(OffscreenPicture, AColourThatKeepsChangingKeepsFewTexturesAndShowsTheLatest) {
  OffscreenBackend backend({.width = 1080, .height = 1920});
  Sprite* middle = PartSprite("middle");  // the circle: a rasterised shape
  for (int i = 0; i <= 50; ++i) {
    middle->color = {float(i) / 50, 0, 1 - float(i) / 50, 1};
    backend.DrawFrame(GatherFrame(engine));
  }
  EXPECT_LE(backend.cachedShapes(), 8u)
      << "the circle's colours, the outline and the three parts' boundaries";
  EXPECT_TRUE(Near(At(backend, 50, 150), {255, 0, 0}));
  middle->color = {0, 0, 1, 1};  // a colour seen before: drawn right, whichever was kept
  backend.DrawFrame(GatherFrame(engine));
  EXPECT_TRUE(Near(At(backend, 50, 150), {0, 0, 255}));
}

// Every pixel of the two outputs' last frames alike (they have the same size).
::testing::AssertionResult SamePixels(const OffscreenBackend& shown,
                                      const OffscreenBackend& fresh) {
  int differing = 0, firstX = 0, firstY = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) {
      Rgb a = shown.PixelAt(x, y), b = fresh.PixelAt(x, y);
      if (a.r == b.r && a.g == b.g && a.b == b.b) continue;
      if (differing++ == 0) firstX = x, firstY = y;
    }
  if (differing == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << differing << " pixels differ, the first at (" << firstX << "," << firstY << ")";
}

// A steady frame copies the world (parts, outline, numbers) kept from the frames before it, and
// draws again only where a few changed sprites were and are: in the frame of a change and in the
// frames after it, the output is the frame drawn afresh.
TEST_F(OffscreenPicture, AFrameOverAKeptWorldShowsWhatDrawingItAfreshShows) {
  SceneObject& number = engine.CreateObject("Number", &PartSprite("middle")->object());
  number.Add<Placement>();
  WorldLabel& label = number.Add<WorldLabel>();
  label.text = "7";
  label.color = {0, 0, 0, 1};
  label.fontSize = 80;
  // An opaque box over the whole device screen (a scene's entrance) hides the world.
  SceneObject& cover = engine.CreateObject("Cover");
  UiRect& coverRect = cover.Add<UiRect>();
  coverRect.anchor = {0, 0};
  coverRect.offset = {540, 960};
  coverRect.size = {1080, 1920};
  cover.Add<Image>().color = {0.2f, 0.3f, 0.4f, 1};
  cover.SetActive(false);
  auto shift = [](SceneObject& object, float dx, float dy) {
    Vec3 at = object.Get<Placement>()->position();
    object.Get<Placement>()->SetPosition({at.x + dx, at.y + dy, at.z});
  };
  SceneObject& camera = Camera::Primary(engine)->object();
  SceneObject& top = PartSprite("top")->object();
  SceneObject& middle = PartSprite("middle")->object();
  auto paint = [&middle](Color color) { middle.Get<Sprite>()->color = color; };
  struct Change {
    const char* name;
    std::function<void()> apply;
    int frames = 3;  // drawn after it: the change, the frame after (the layer drawn), its copy
  };
  // A few sprites and labels changed are drawn again where they were and are; other changes
  // draw it all.
  std::vector<Change> changes = {
      {"nothing", [] {}},
      {"a part painted",
       [&] {
         paint(Color{0, 1, 0, 1});
       }},
      {"a part moved", [&] { shift(top, 0.3f, 0); }},
      {"a part shrunk (a scaled copy)",
       [&] {
         middle.Get<Placement>()->SetScale({0.8f, 0.8f, 1});
       }},
      {"a part moved over the shrunk one", [&] { shift(top, 0, -0.6f); }},
      {"the shrunk part under its number painted",
       [&] {
         paint(Color{1, 1, 0, 1});
       }},
      {"a part hidden", [&] { PartSprite("bottom")->object().SetActive(false); }},
      {"the number changed", [&] { label.text = "12"; }},
      {"the number gone", [&] { label.SetEnabled(false); }},
      {"the number back", [&] { label.SetEnabled(true); }},
      {"a part painted as its number goes",
       [&] {
         paint(Color{1, 0, 1, 1});
         label.SetEnabled(false);
       }},
      {"the camera moved", [&] { shift(camera, 0.5f, 0); }},
      // Longer than unused textures are kept: what the kept world drew is released meanwhile.
      {"the world covered", [&] { cover.SetActive(true); }, 200},
      {"the world shown again", [&] { cover.SetActive(false); }},
  };
  OffscreenBackend shown({.width = 540, .height = 960});
  ASSERT_TRUE(shown.ready());
  for (const Change& change : changes) {
    change.apply();
    engine.Frame();
    for (int frame = 0; frame < change.frames; ++frame) {
      shown.DrawFrame(GatherFrame(engine));
      if (frame >= 3 && frame + 1 < change.frames) continue;
      OffscreenBackend fresh({.width = 540, .height = 960});
      fresh.DrawFrame(GatherFrame(engine));
      EXPECT_TRUE(SamePixels(shown, fresh)) << change.name << ", frame " << frame;
    }
  }
}

TEST_F(OffscreenPicture, WritesTheFrameAsAPngFile) {
  OffscreenScreenshots screenshots(engine);
  std::filesystem::path file = std::filesystem::temp_directory_path() /
                               ("mirotale-offscreen-" + std::to_string(::getpid())) / "shot.png";
  std::string error;
  ASSERT_TRUE(screenshots.Write(file.string(), &error)) << error;
  EXPECT_GT(std::filesystem::file_size(file), 1000u);
  std::filesystem::remove_all(file.parent_path());
  EXPECT_FALSE(screenshots.Write("/proc/no/such/folder/shot.png", &error));
  EXPECT_NE(error.find("shot.png"), std::string::npos) << error;
}

// A 36-unit emoji without an outline layer (tests/platform/render/pictures/cloud.svg) drawn
// 5.5 world units high (1,056 device pixels, 29.3 to its unit): its parts are white, as the game
// shows unpainted parts.
class OffscreenCloud : public ::testing::Test {
 protected:
  void SetUp() override {
    SvgLoad loaded = LoadSvgPicture(std::filesystem::path(MIROTALE_SOURCE_DIR) /
                                    "tests/platform/render/pictures/cloud.svg");
    ASSERT_TRUE(loaded.picture) << loaded.error;
    SceneObject& camera = engine.CreateObject("Camera");
    camera.Add<Placement>().SetPosition({0, 0, -10});
    camera.Add<Camera>().halfHeight = 5;
    picture = &BuildPicture(engine, *loaded.picture, {.name = "Cloud", .height = 5.5f});
    for (const SceneObject* part : picture->children())
      if (Sprite* sprite = part->Get<Sprite>(); sprite && part->Get<ImagePart>())
        sprite->color = Color::White();
    engine.Frame();
  }
  SceneObject& Part(const std::string& name) { return *picture->Find(name); }
  // Paints a part as the game does: its colour, then it counts as filled.
  void Paint(const std::string& name, Color color) {
    Part(name).Get<Sprite>()->color = color;
    Part(name).Get<ImagePart>()->isFilled = true;
    engine.Frame();
  }
  Rgb At(float svgX, float svgY) {
    ScreenPoint p =
        Camera::Primary(engine)->WorldToScreen({(svgX - 18) * kScale, (18 - svgY) * kScale, 0});
    return backend.PixelAt(int(std::lround(p.x)), int(std::lround(p.y)));
  }
  void Draw() { backend.DrawFrame(GatherFrame(engine)); }

  static constexpr float kScale = 5.5f / 36;  // world units to an SVG unit
  Engine engine;
  SceneObject* picture = nullptr;
  OffscreenBackend backend{{.width = 1080, .height = 1920}};
};

// The sky's circle (radius 17 units, 499 pixels) is drawn from its curves: 2 pixels inside its
// edge, midway between the corners of the 27-sided polygon that steps of 4 units made (3.4
// pixels inside the circle there), is still the circle.
TEST_F(OffscreenCloud, ACircleStaysRoundAtFullSize) {
  Paint("sky", {1, 0, 0, 1});
  Draw();
  const double inside = 17 - 2 / (kScale * 192);
  for (int i : {11, 12, 13, 14}) {
    double t = (2 * i + 1) * std::numbers::pi / 27;
    float x = float(18 + inside * std::cos(t)), y = float(18 + inside * std::sin(t));
    EXPECT_TRUE(Near(At(x, y), {255, 0, 0}, 20)) << "at " << x << ", " << y;
  }
}

// Without an outline layer, a white part on white shows its edge as a thin grey line until it
// is painted; a later part covers an earlier part's line.
TEST_F(OffscreenCloud, AnUnpaintedPartShowsItsEdgeUntilPainted) {
  Draw();
  Rgb edge = At(14 + 3 * std::cos(-0.349f), 15 + 3 * std::sin(-0.349f));  // the shine's tip
  EXPECT_LT(edge.r, 225) << "the white shine on the white cloud has no visible edge";
  EXPECT_TRUE(Near(At(14, 15), {255, 255, 255})) << "the shine's middle";
  // Where the sky's edge runs under the left drop, the drop covers it.
  EXPECT_TRUE(Near(At(11, 18 + std::sqrt(289.0f - 49)), {255, 255, 255}));
  Paint("shine", Color::White());
  Draw();
  EXPECT_TRUE(Near(At(14 + 3 * std::cos(-0.349f), 15 + 3 * std::sin(-0.349f)), {255, 255, 255}))
      << "a painted part shows no edge line";
}

// Two five-pointed stars drawn each in one stroke, whose middles are wound twice: the left one
// by SVG's default rule (nonzero) is filled there, the right one says fill-rule="evenodd" and
// has a hole. Drawing, the point query and the numbering all follow the star's own rule.
TEST(OffscreenFillRule, DrawingTapsAndNumbersFollowEachPartsRule) {
  constexpr const char* kStars = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 200 100">
  <path id="nonzero" d="M50 5 L79 90 L2 36 L98 36 L21 90 Z" fill="#ff0000"/>
  <path id="evenodd" d="M150 5 L179 90 L102 36 L198 36 L121 90 Z" fill="#0000ff"
        fill-rule="evenodd"/>
</svg>)";
  SvgLoad loaded = ParseSvgPicture(kStars, "stars.svg");
  ASSERT_TRUE(loaded.picture) << loaded.error;
  Engine engine;
  SceneObject& camera = engine.CreateObject("Camera");
  camera.Add<Placement>().SetPosition({0, 0, -10});
  camera.Add<Camera>().halfHeight = 5;
  SceneObject& picture = BuildPicture(engine, *loaded.picture, {.name = "Picture", .height = 4});
  engine.Frame();
  // 4 world units for 100 SVG units, centred on (100, 50).
  auto world = [](float x, float y) { return Vec2{(x - 100) * 0.04f, (50 - y) * 0.04f}; };
  OffscreenBackend backend({.width = 1080, .height = 1920});
  ASSERT_TRUE(backend.ready());
  backend.DrawFrame(GatherFrame(engine));
  auto pixel = [&](float x, float y) {
    Vec2 at = world(x, y);
    ScreenPoint screen = Camera::Primary(engine)->WorldToScreen({at.x, at.y, 0});
    return backend.PixelAt(int(screen.x), int(screen.y));
  };
  EXPECT_TRUE(Near(pixel(50, 52), {255, 0, 0})) << "the nonzero star's middle is filled";
  EXPECT_TRUE(Near(pixel(50, 25), {255, 0, 0})) << "and its tip";
  EXPECT_FALSE(Near(pixel(150, 52), {0, 0, 255})) << "the even-odd star's middle is a hole";
  EXPECT_TRUE(Near(pixel(150, 25), {0, 0, 255})) << "its tip is filled";

  HitPolygon* left = HitTest::Of(engine).FirstAt(world(50, 52));
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(left->object().name(), "nonzero");
  EXPECT_EQ(HitTest::Of(engine).FirstAt(world(150, 52)), nullptr);

  // The roomiest point of the nonzero star is its filled middle; the even-odd one's number
  // sits in a tip, outside the hole.
  ShapeHolder* shape = picture.Get<ShapeHolder>();
  NumberParts(engine, shape->imageParts, 60);
  for (const Handle<ImagePart>& part : shape->imageParts) {
    const SceneObject* number = part->object().Find("Number");
    ASSERT_NE(number, nullptr) << part->object().name();
    WorldMap map = WorldMapOf(*number);
    Vec2 at = map.Apply({0, 0});
    HitPolygon* hit = HitTest::Of(engine).FirstAt(at);
    ASSERT_NE(hit, nullptr) << "the number of " << part->object().name() << " is on its part";
    EXPECT_EQ(&hit->object(), &part->object());
    if (part->object().name() == "nonzero") {
      EXPECT_NEAR(at.x, world(50, 52).x, 0.4f);
      EXPECT_NEAR(at.y, world(50, 52).y, 0.4f);
    }
  }
}

TEST(OffscreenText, DrawsGlyphsInTheTextColourInsideItsRectangle) {
  Engine engine;
  SceneObject& label = engine.CreateObject("Label");
  UiRect& rect = label.Add<UiRect>();
  rect.anchor = {0, 0};
  rect.offset = {300, 100};
  rect.size = {400, 100};
  Text& text = label.Add<Text>();
  text.text = "Accuracy 75%";
  text.fontSize = 60;
  text.color = {0, 0, 0.5f, 1};
  engine.Frame();
  OffscreenBackend backend({.width = 1080, .height = 1920});
  backend.DrawFrame(GatherFrame(engine));
  int inked = 0, outside = 0;
  for (int y = 0; y < 300; y += 2)
    for (int x = 0; x < 700; x += 2) {
      Rgb p = backend.PixelAt(x, y);
      bool ink = p.r < 60 && p.g < 60 && p.b > 80;
      bool inRect = x >= 100 && x < 500 && y >= 50 && y < 150;
      (inRect ? inked : outside) += ink;
    }
  EXPECT_GT(inked, 200) << "no glyphs drawn (is fonts-roboto installed?)";
  EXPECT_EQ(outside, 0);
}

// Interface items on a plain screen: a slider's fill, an image drawn as a circle, an item cut
// off by its scroll view, the pressed look, and a label at a world point.
struct Rect {
  float x, y;  // the centre
};
Rect ItemRect(const SceneObject& content, size_t i) {
  ScreenPoint centre = content.children()[i]->Get<UiRect>()->ScreenBounds().Centre();
  return {centre.x, centre.y};
}

class OffscreenInterface : public ::testing::Test {
 protected:
  SceneObject& Box(const char* name, SceneObject* parent, Vec2 centre, Vec2 size) {
    SceneObject& object = engine.CreateObject(name, parent);
    UiRect& rect = object.Add<UiRect>();
    rect.anchor = {0, 0};
    rect.offset = centre;
    rect.size = size;
    return object;
  }
  Rgb Draw(int x, int y) {
    backend.DrawFrame(GatherFrame(engine));
    return backend.PixelAt(x, y);
  }
  Engine engine;
  OffscreenBackend backend{{.width = 1080, .height = 1920}};
};

TEST_F(OffscreenInterface, SliderFillsItsShareOfTheBar) {
  SceneObject& bar = Box("Bar", nullptr, {540, 100}, {800, 40});  // x 140 to 940
  bar.Add<Image>().color = {0.8f, 0.8f, 0.8f, 1};
  Slider& slider = bar.Add<Slider>();
  slider.fillColor = {0, 0.6f, 0, 1};
  slider.SetMaxValue(4);
  slider.SetValue(1);  // a quarter: x 140 to 340
  engine.Frame();
  EXPECT_TRUE(Near(Draw(300, 100), {0, 153, 0}));
  EXPECT_TRUE(Near(Draw(400, 100), {204, 204, 204}));
  slider.SetValue(3);
  EXPECT_TRUE(Near(Draw(700, 100), {0, 153, 0}));
}

TEST_F(OffscreenInterface, ImageShapedAsACircleLeavesItsCornersEmpty) {
  Image& dot = Box("Dot", nullptr, {540, 500}, {200, 200}).Add<Image>();
  dot.color = {0, 0, 1, 1};
  dot.shape = CircleShape();
  engine.Frame();
  EXPECT_TRUE(Near(Draw(540, 500), {0, 0, 255}));
  EXPECT_TRUE(Near(Draw(540, 405), {0, 0, 255}));
  EXPECT_FALSE(Near(Draw(450, 410), {0, 0, 255}, 60)) << "a corner of the circle's box";
}

TEST_F(OffscreenInterface, ScrollViewShowsItsItemsOnlyInsideItsRectangle) {
  SceneObject& view = Box("View", nullptr, {540, 800}, {400, 200});  // x 340 to 740
  view.Add<ScrollView>().content = Box("Content", &view, {200, 100}, {400, 200}).handle();
  SceneObject& content = *view.children()[0];
  for (float x : {100.0f, 600.0f}) {  // inside, and past the view's right edge
    Image& item = Box("Item", &content, {x, 100}, {150, 150}).Add<Image>();
    item.color = {1, 0, 0, 1};
  }
  engine.Frame();
  engine.Frame();
  Rect inside = ItemRect(content, 0), outside = ItemRect(content, 1);
  EXPECT_TRUE(Near(Draw(int(inside.x), int(inside.y)), {255, 0, 0}));
  EXPECT_GT(outside.x, 740);
  EXPECT_FALSE(Near(Draw(int(outside.x), int(outside.y)), {255, 0, 0}, 60));
}

TEST_F(OffscreenInterface, PressedButtonLooksDarkerUntilReleased) {
  SceneObject& play = Box("Play", nullptr, {540, 1200}, {400, 150});
  play.Add<Image>().color = {0.4f, 0.3f, 0.9f, 1};
  play.Add<Button>();
  engine.Frame();
  Rgb idle = Draw(540, 1200);
  engine.pointer().QueuePress({540, 1200});
  engine.Frame();
  Rgb pressed = Draw(540, 1200);
  EXPECT_LT(pressed.r + pressed.g + pressed.b, idle.r + idle.g + idle.b - 30);
  engine.pointer().QueueRelease({540, 1200});
  engine.Frame();
  EXPECT_TRUE(Near(Draw(540, 1200), idle, 2));
}

TEST_F(OffscreenInterface, LabelIsDrawnAtItsWorldPointOverSprites) {
  SceneObject& camera = engine.CreateObject("Camera");
  camera.Add<Placement>().SetPosition({0, 0, -10});
  camera.Add<Camera>().halfHeight = 5;
  SceneObject& part = engine.CreateObject("Part");
  part.Add<Placement>().SetPosition({-1, 2, 0});  // x 540 - 192 = 348, y 960 - 384 = 576
  part.Add<Sprite>().shape = CircleShape();       // one world unit: 192 pixels across
  SceneObject& number = engine.CreateObject("Number", &part);
  number.Add<Placement>();
  WorldLabel& label = number.Add<WorldLabel>();
  label.text = "8";
  label.color = {0, 0, 0, 1};
  label.fontSize = 120;
  engine.Frame();
  backend.DrawFrame(GatherFrame(engine));
  int ink = 0;
  for (int y = 516; y < 636; y += 2)
    for (int x = 318; x < 378; x += 2) ink += backend.PixelAt(x, y).r < 80;
  EXPECT_GT(ink, 100) << "no dark glyph over the white part at the label's point";
  label.SetEnabled(false);
  backend.DrawFrame(GatherFrame(engine));
  EXPECT_TRUE(Near(backend.PixelAt(348, 576), {255, 255, 255}));
}

}  // namespace
}  // namespace mt
