// Building a picture's objects from an SVG file: parts in document order with their tag,
// colour, collider and place; the outline on top; and a bad file logged, not built.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "game/picture_loader.h"
#include "game/shape_holder.h"
#include "platform/log/log.h"
#include "platform/physics2d/physics2d.h"
#include "platform/render/render.h"
#include "platform/trace/trace.h"
#include "tests/support/capture.h"

namespace mt {
namespace {

std::filesystem::path WriteFile(const std::string& name, const std::string& text) {
  std::filesystem::path path = std::filesystem::temp_directory_path() / name;
  std::ofstream(path) << text;
  return path;
}

TEST(PictureLoader, BuildsOnePartPerFilledShapeInDocumentOrder) {
  // A 200x100 view: a red square on the left, a blue one overlapping it from the right.
  std::filesystem::path file = WriteFile("mirotale-two-squares.svg", R"svg(
    <svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 200 100">
      <rect id="left" x="0" y="0" width="100" height="100" fill="#ff0000"/>
      <rect x="50" y="25" width="100" height="50" fill="#0000ff"/>
      <rect id="corner" x="190" y="0" width="10" height="10" fill="#00ff00"/>
      <g id="outline"><rect x="0" y="0" width="200" height="100" stroke="#000"/></g>
    </svg>)svg");
  Engine engine;
  SceneObject* root =
      LoadPicture(engine, file, {.name = "Picture", .position = {0, 1, 0}, .height = 2});
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->Get<Placement>()->scale(), (Vec3{1, 1, 1}));
  ShapeHolder& shape = *root->Get<ShapeHolder>();
  ASSERT_EQ(shape.imageParts.size(), 3u);
  SceneObject& left = shape.imageParts[0]->object();
  SceneObject& right = shape.imageParts[1]->object();
  EXPECT_EQ(left.name(), "left");
  EXPECT_EQ(right.name(), "Part 1");
  EXPECT_EQ(left.tag(), "ImagePart");
  EXPECT_EQ(left.Get<Sprite>()->color, (Color{1, 0, 0, 1}));
  // The view's centre (100, 50) sits on the root; one SVG unit is 2/100 world units, y up.
  Vec3 leftCentre = left.Get<Placement>()->WorldPosition();
  EXPECT_FLOAT_EQ(leftCentre.x, -1);
  EXPECT_FLOAT_EQ(leftCentre.y, 1);
  Vec3 corner = shape.imageParts[2]->object().Get<Placement>()->WorldPosition();
  EXPECT_FLOAT_EQ(corner.x, 1.9f);  // the file's top right is the picture's top right
  EXPECT_FLOAT_EQ(corner.y, 1.9f);
  // Where they overlap, the later part is hit; elsewhere each its own.
  HitTest& hits = HitTest::Of(engine);
  EXPECT_EQ(hits.FirstAt({-0.2f, 1}), right.Get<HitPolygon>());
  EXPECT_EQ(hits.FirstAt({-1.5f, 1}), left.Get<HitPolygon>());
  EXPECT_EQ(hits.FirstAt({-0.2f, 1.8f}), left.Get<HitPolygon>());
  EXPECT_EQ(hits.FirstAt({1.9f, 1}), nullptr);  // only the outline is there
  SceneObject* outline = root->Find("Outline");
  ASSERT_NE(outline, nullptr);
  EXPECT_EQ(outline->Get<HitPolygon>(), nullptr);
  EXPECT_GT(outline->Get<Sprite>()->order, shape.imageParts[2]->object().Get<Sprite>()->order);
  EXPECT_GT(outline->Get<Sprite>()->shape->lineWidth, 0);
}

TEST(PictureLoader, ABadFileIsLoggedNamingFileAndElementAndBuildsNothing) {
  std::filesystem::path file = WriteFile("mirotale-bad.svg",
                                         "<svg viewBox=\"0 0 10 10\">\n"
                                         "<path id=\"ear\" d=\"M0 0 L5 5 X\"/>\n</svg>");
  TraceMemory trace;
  Trace::AddSink(&trace);
  Engine engine;
  size_t before = engine.objectCount();
  EXPECT_EQ(LoadPicture(engine, file, {}), nullptr);
  Trace::RemoveSink(&trace);
  EXPECT_EQ(engine.objectCount(), before);
  ASSERT_FALSE(trace.events.empty());
  const auto& logged = trace.events.back();
  EXPECT_EQ(logged["level"], "error");
  EXPECT_THAT(logged["text"].get<std::string>(),
              ::testing::AllOf(::testing::HasSubstr(file.string()),
                               ::testing::HasSubstr("line 2, <path id=\"ear\">"),
                               ::testing::HasSubstr("unsupported path command 'X'")));
}

std::filesystem::path Fixture(const std::string& name) {
  return std::filesystem::path(MIROTALE_SOURCE_DIR) / "tests/platform/render/pictures" / name;
}

// A picture without an outline layer: each part gets its edge as a thin line, drawn right after
// the part and before every later part, shown while the part is not painted. A picture with an
// outline layer of its own keeps only that.
TEST(PictureLoader, EveryUnpaintedPartShowsItsEdge) {
  Engine engine;
  SceneObject* cloud = LoadPicture(engine, Fixture("cloud.svg"), {.name = "Cloud", .height = 5});
  ASSERT_NE(cloud, nullptr);
  engine.Frame();
  ShapeHolder& shape = *cloud->Get<ShapeHolder>();
  ASSERT_EQ(shape.imageParts.size(), 5u);
  FrameModel frame = GatherFrame(engine);
  std::vector<const SpriteShape*> drawn;
  for (const FrameModel::SpriteItem& item : frame.sprites) drawn.push_back(item.shape);
  std::vector<const SpriteShape*> expected;
  for (const Handle<ImagePart>& part : shape.imageParts) {
    SceneObject* boundary = part->object().Find("Boundary");
    ASSERT_NE(boundary, nullptr) << part->object().name();
    const Sprite& line = *boundary->Get<Sprite>();
    EXPECT_GT(line.shape->lineWidth, 0);
    EXPECT_LT(line.shape->lineWidth, 0.05f) << "a thin line, for a picture 5 units high";
    EXPECT_EQ(line.shape->path, part->object().Get<Sprite>()->shape->path) << "the part's edge";
    EXPECT_EQ(boundary->Get<HitPolygon>(), nullptr);
    expected.push_back(part->object().Get<Sprite>()->shape.get());
    expected.push_back(line.shape.get());
  }
  expected.push_back(cloud->Find("Outline")->Get<Sprite>()->shape.get());  // empty: not drawn
  EXPECT_EQ(drawn, expected);

  ImagePart& shine = *shape.imageParts[4];
  shine.isFilled = true;
  engine.Frame();
  EXPECT_FALSE(shine.object().Find("Boundary")->Get<Sprite>()->IsActiveAndEnabled());
  EXPECT_TRUE(shape.imageParts[3]->object().Find("Boundary")->Get<Sprite>()->IsActiveAndEnabled());

  // With an outline layer too: white features on white show before they are painted.
  SceneObject* kite = LoadPicture(engine, Fixture("kite.svg"), {.name = "Kite"});
  ASSERT_NE(kite, nullptr);
  for (const Handle<ImagePart>& part : kite->Get<ShapeHolder>()->imageParts)
    EXPECT_NE(part->object().Find("Boundary"), nullptr) << part->object().name();
  // Its outline is drawn at the file's own stroke-width (1.5 of 72 units), scaled with the
  // picture (5 units high), and keeps that width on the screen whatever the zoom.
  SceneObject& outline = *kite->Find("Outline");
  EXPECT_FLOAT_EQ(outline.Get<Sprite>()->shape->lineWidth, 1.5f * 5 / 72);
  ZoomLines(*kite, 2);
  EXPECT_FLOAT_EQ(outline.Get<Sprite>()->shape->lineWidth, 1.5f * 5 / 72 / 2);
}

// Reading a picture logs each skipped element as a warning, and builds the rest.
TEST(PictureLoader, SkippedElementsAreLoggedAsWarnings) {
  testing::LogCapture log;
  Engine engine;
  SceneObject* card = LoadPicture(engine, Fixture("stray-marks.svg"), {});
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->Get<ShapeHolder>()->imageParts.size(), 2u);
  EXPECT_TRUE(log.Has("warning: Picture: " + Fixture("stray-marks.svg").string() +
                      ": line 6, <polygon id=\"fold\">: the shape has no area; skipped"));
}

// A part so far outside its view that fitting the view to the layout overflows a float (only a
// picture made in code gets there: the reader refuses geometry that long) is left out, with a
// warning, and no infinite bounds reach the point query.
TEST(PictureLoader, APartThatCannotBeFittedIsLeftOut) {
  SvgPicture picture;
  picture.viewWidth = picture.viewHeight = 1;
  picture.parts.push_back({"near", {1, 0, 0, 1}, {{{0, 0}, {1, 0}, {1, 1}}}, 2});
  picture.parts.push_back({"far", {0, 0, 1, 1}, {{{1e36f, 0}, {2e36f, 0}, {2e36f, 1e36f}}}, 3});
  testing::LogCapture log;
  Engine engine;
  SceneObject& root = BuildPicture(engine, picture, {.height = 1000});
  ASSERT_EQ(root.Get<ShapeHolder>()->imageParts.size(), 1u);
  EXPECT_EQ(root.Get<ShapeHolder>()->imageParts[0]->object().name(), "near");
  EXPECT_TRUE(log.Has(
      "warning: Picture part 'far' (line 3) left out: its coordinates do not fit the picture's "
      "size"));
  EXPECT_EQ(HitTest::Of(engine).FirstAt({300, 100}), root.Find("near")->Get<HitPolygon>());
  EXPECT_EQ(HitTest::Of(engine).colliderCount(), 1u);
}

}  // namespace
}  // namespace mt
