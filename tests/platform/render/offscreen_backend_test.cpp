// Drawing a known picture offscreen and reading its pixels: painted parts show their colour,
// unpainted ones are white, the outline stays on top, scale and text are drawn where the
// model says, and the device screen is fitted into outputs of other sizes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "game/picture_loader.h"
#include "platform/render/offscreen/offscreen_backend.h"
#include "platform/render/render.h"
#include "platform/render/svg_picture.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_rect.h"

namespace mt {
namespace {

using Rgb = OffscreenBackend::Rgb;

// Three 80-unit squares stacked in a 100x300 view (red, green, blue as authored), an outline
// of their edges, and an outline line across the top square.
constexpr const char* kPicture = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 300">
  <rect id="top" x="10" y="10" width="80" height="80" fill="#ff0000"/>
  <rect id="middle" x="10" y="110" width="80" height="80" fill="#00ff00"/>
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
};

class OffscreenPicture : public ::testing::TestWithParam<OutputCase> {
 protected:
  void SetUp() override {
    SvgLoad loaded = ParseSvgPicture(kPicture, "stack.svg");
    ASSERT_TRUE(loaded.picture) << loaded.error;
    SceneObject& camera = engine.CreateObject("Camera");
    camera.Add<Placement>().SetPosition({0, 0, -10});
    camera.Add<Camera>().halfHeight = 5;
    picture = &BuildPicture(engine, *loaded.picture, {.name = "Picture", .height = 6});
    // The middle part is not painted yet: the game shows it white.
    PartSprite("middle")->color = Color::White();
    engine.Frame();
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
  EXPECT_TRUE(Near(At(backend, 50, 30), {0, 0, 0}, 40)) << "the outline across the top part";
  EXPECT_TRUE(Near(At(backend, 10, 150), {0, 0, 0}, 40)) << "the outline on the middle's edge";
  // Beside the picture the backdrop shows, which is not the unpainted white.
  Rgb beside = At(backend, -100, 150);
  EXPECT_FALSE(Near(beside, {255, 255, 255}, 2)) << "the backdrop looks like an unpainted part";
}

INSTANTIATE_TEST_SUITE_P(Outputs, OffscreenPicture,
                         ::testing::Values(OutputCase{"DeviceSize", 1080, 1920},
                                           OutputCase{"HalfSize", 540, 960},
                                           OutputCase{"WiderThanThePhone", 1600, 1920}),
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

}  // namespace
}  // namespace mt
