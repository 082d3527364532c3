// Reading pictures from SVG: path data, colours, transforms, the outline layer, and errors that
// name the file and the element.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/render/svg_picture.h"

namespace mt {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;

std::string Svg(const std::string& body) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\">\n" + body + "\n</svg>";
}

void ExpectNear(Vec2 actual, Vec2 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3) << "x";
  EXPECT_NEAR(actual.y, expected.y, 1e-3) << "y";
}

struct PathCase {
  const char* name;
  const char* data;
  std::vector<Ring> expected;
};

class PathDataTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathDataTest, GivesTheRingsOfItsSubpaths) {
  std::vector<Ring> rings = FlattenPathData(GetParam().data, 0.1);
  ASSERT_EQ(rings.size(), GetParam().expected.size());
  for (size_t r = 0; r < rings.size(); ++r) {
    ASSERT_EQ(rings[r].size(), GetParam().expected[r].size()) << "ring " << r;
    for (size_t i = 0; i < rings[r].size(); ++i) ExpectNear(rings[r][i], GetParam().expected[r][i]);
  }
}

const Ring kSquare{{0, 0}, {10, 0}, {10, 10}, {0, 10}};

INSTANTIATE_TEST_SUITE_P(
    Forms, PathDataTest,
    ::testing::Values(
        PathCase{"Absolute", "M0 0 L10 0 L10 10 L0 10 Z", {kSquare}},
        PathCase{"RelativeWithHorizontalAndVertical", "m0 0 h10 v10 h-10 z", {kSquare}},
        PathCase{"ImplicitLinesAfterMove", "M0,0 10,0 10,10 0,10", {kSquare}},
        PathCase{"PackedNumbers", "M0-0L10-0l0 10-10 0z", {kSquare}},
        PathCase{"ExponentsAndFractions", "M.0 0 L1e1 0 L10 .1e2 L0 10z", {kSquare}},
        PathCase{
            "ClosingPointEqualToTheStartIsDropped", "M0 0 L10 0 L10 10 L0 10 L0 0 Z", {kSquare}},
        PathCase{"TwoSubpathsAndARelativeMoveAfterClose",
                 "M0 0 L10 0 L10 10 L0 10 Z m20 0 l10 0 l0 10 z",
                 {kSquare, {{20, 0}, {30, 0}, {30, 10}}}},
        PathCase{"ALoneMoveIsDropped", "M5 5 Z M0 0 L10 0 L10 10 L0 10 Z", {kSquare}},
        PathCase{"AStraightLineIsKeptForOutlines", "M0 0 L10 0", {{{0, 0}, {10, 0}}}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(PathData, CurvesAndArcsAreFlattenedThroughTheirPoints) {
  // A cubic from (0,0) to (100,0) bulging upwards, closed back along the axis.
  std::vector<Ring> cubic = FlattenPathData("M0 0 C0 -100 100 -100 100 0 Z", 0.1);
  ASSERT_EQ(cubic.size(), 1u);
  EXPECT_GE(cubic[0].size(), 8u);
  ExpectNear(cubic[0].back(), {100, 0});
  float top = 0;
  for (Vec2 p : cubic[0]) top = std::min(top, p.y);
  EXPECT_NEAR(top, -75, 1);  // the curve's peak at t = 0.5

  // Two half-circle arcs (flags packed without separators) make a circle of radius 30.
  std::vector<Ring> circle = FlattenPathData("M30 60a30 30 0 1 0 60 0a30 30 0 1 0-60 0z", 0.1);
  ASSERT_EQ(circle.size(), 1u);
  EXPECT_GE(circle[0].size(), 16u);
  for (Vec2 p : circle[0]) EXPECT_NEAR(std::hypot(p.x - 60, p.y - 60), 30, 0.01);

  // Smooth curves reflect the previous control point: S after C and T after Q stay symmetric.
  std::vector<Ring> smooth = FlattenPathData("M0 0 Q10 -10 20 0 T40 0 Z", 0.1);
  ASSERT_EQ(smooth.size(), 1u);
  float low = 0;
  for (Vec2 p : smooth[0]) low = std::max(low, p.y);
  EXPECT_NEAR(low, 5, 0.1);  // the reflected control point (30, 10) pulls the second half down
}

// `inner` inside `depth` groups.
std::string Nested(int depth, const std::string& inner) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<g>";
  text += inner;
  for (int i = 0; i < depth; ++i) text += "</g>";
  return text;
}

struct BadFile {
  const char* name;
  std::string text;
  std::vector<std::string> expected;  // substrings of the error
};

class BadPictureTest : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadPictureTest, FailsWithAnErrorNamingTheFileAndTheElement) {
  SvgLoad load = ParseSvgPicture(GetParam().text, "levels/bad.svg");
  EXPECT_FALSE(load.picture);
  EXPECT_THAT(load.error, HasSubstr("levels/bad.svg: "));
  for (const std::string& part : GetParam().expected) EXPECT_THAT(load.error, HasSubstr(part));
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadPictureTest,
    ::testing::Values(
        BadFile{"NotWellFormed",
                "<svg viewBox=\"0 0 1 1\">\n<path d=\"M0 0\">\n</svg>",
                {"line 3", "not well-formed XML"}},
        BadFile{"NotSvg", "<html/>", {"<html>", "not <svg>"}},
        BadFile{"NoSize", "<svg><rect width=\"1\" height=\"1\"/></svg>", {"<svg>", "no viewBox"}},
        BadFile{"UnsupportedCommand",
                Svg("<path id=\"ear\" d=\"M0 0 L1 1 B2 2 Z\"/>"),
                {"line 2, <path id=\"ear\">", "unsupported path command 'B'"}},
        BadFile{"NumberMissing",
                Svg("<path id=\"tail\" d=\"M0 0 L10\"/>"),
                {"<path id=\"tail\">", "a number was expected"}},
        BadFile{
            "NoMoveFirst", Svg("<path d=\"L0 0 10 10\"/>"), {"<path>", "must start with a move"}},
        BadFile{"GradientFill",
                Svg("<path id=\"sky\" fill=\"url(#g)\" d=\"M0 0 H9 V9 Z\"/>"),
                {"<path id=\"sky\">", "unsupported colour \"url(#g)\""}},
        BadFile{"TextElement",
                Svg("<text id=\"title\">Hi</text>"),
                {"<text id=\"title\">", "unsupported element"}},
        BadFile{"BadTransform",
                Svg("<g transform=\"spin(3)\"><path d=\"M0 0 H9 V9 Z\"/></g>"),
                {"<g>", "unsupported transform \"spin\""}},
        // Its only element is skipped, so nothing is left to colour.
        BadFile{"OnlyAPartWithoutArea",
                Svg("<path id=\"line\" d=\"M0 0 L10 10 Z\"/>"),
                {"no filled parts"}},
        // Forty nested scale(9999999): 1e280, which no float holds.
        BadFile{"TransformsThatOverflow",
                Svg([] {
                  std::string text;
                  for (int i = 0; i < 40; ++i) text += "<g transform=\"scale(9999999)\">";
                  text += "\n<rect id=\"far\" width=\"1\" height=\"1\"/>";
                  for (int i = 0; i < 40; ++i) text += "</g>";
                  return text;
                }()),
                {"line 3, <rect id=\"far\">", "out of range once transformed"}},
        BadFile{"ViewTooSmallToFit",
                "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 1e-40\">\n"
                "<rect width=\"10\" height=\"1e-40\"/>\n</svg>",
                {"line 1, <svg>", "too small to be fitted"}},
        // Two hundred thousand arcs round one circle: cairo would fill it for minutes.
        BadFile{"TwoHundredThousandArcs",
                Svg([] {
                  std::string d = "M10 50";
                  for (int i = 0; i < 100000; ++i) d += "a40 40 0 1 0 80 0a40 40 0 1 0-80 0";
                  return "<path id=\"coil\" d=\"" + d + "\"/>";
                }()),
                {"line 2, <path id=\"coil\">", "too long to draw"}},
        // A thousand relative moves of 1e7, then a curve back: a hundred million times the view's
        // size.
        BadFile{"CurveFarBeyondTheView",
                Svg([] {
                  std::string d;
                  for (int i = 0; i < 1000; ++i) d += "m1e7 0";
                  return "<rect width=\"9\" height=\"9\"/>\n<path id=\"far\" d=\"" + d +
                         "C0 1e7 0 1e7 0 0z\"/>";
                }()),
                {"line 3, <path id=\"far\">", "too long to draw"}},
        BadFile{"HugeNumber",
                Svg("<path id=\"far\" d=\"M0 0 H1e300 V9 Z\"/>"),
                {"<path id=\"far\">", "out of range"}},
        BadFile{"DeepNesting",
                Svg(Nested(100, "<rect width=\"1\" height=\"1\"/>")),
                {"<g>", "nested too deeply"}},
        BadFile{"NoParts",
                Svg("<g id=\"outline\"><path d=\"M0 0 H9 V9 Z\"/></g>"),
                {"no filled parts"}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(SvgPicture, PartsComeInDocumentOrderWithTheirFillsAndTheOutlineApart) {
  SvgLoad load = ParseSvgPicture(Svg(R"svg(
    <defs><path id="hidden" d="M0 0 H9 V9 Z" fill="red"/></defs>
    <path id="a" d="M0 0 H10 V10 H0 Z" fill="#f00"/>
    <g fill="rgb(0, 50%, 255)">
      <rect id="b" x="20" y="0" width="10" height="10"/>
      <circle id="c" cx="45" cy="5" r="5" style="stroke:black; fill: #00ff00"/>
    </g>
    <path id="d" d="M60 0 H70 V10 Z" fill="navy" fill-opacity="0.5"/>
    <path id="stroke-only" d="M0 50 H90 V60 Z" fill="none" stroke="#123456"/>
    <g id="outline"><rect x="0" y="0" width="100" height="100" fill="white"/></g>
    <line x1="0" y1="90" x2="100" y2="90" stroke="black"/>
  )svg"),
                                 "t.svg");
  ASSERT_TRUE(load.picture) << load.error;
  const SvgPicture& picture = *load.picture;
  ASSERT_EQ(picture.parts.size(), 4u);
  EXPECT_EQ(picture.parts[0].id, "a");
  EXPECT_EQ(picture.parts[0].color, (Color{1, 0, 0, 1}));
  EXPECT_EQ(picture.parts[1].id, "b");
  EXPECT_EQ(picture.parts[1].color, (Color{0, 0.5f, 1, 1}));  // inherited from the group
  EXPECT_EQ(picture.parts[2].id, "c");
  EXPECT_EQ(picture.parts[2].color, (Color{0, 1, 0, 1}));  // style wins over inheritance
  EXPECT_EQ(picture.parts[3].color, (Color{0, 0, 128.0f / 255, 0.5f}));
  EXPECT_EQ(picture.parts[3].line, 9);
  ASSERT_EQ(picture.outline.size(), 3u);
  EXPECT_EQ(picture.outline[2].rings, (std::vector<Ring>{{{0, 90}, {100, 90}}}));  // a line
  EXPECT_EQ(picture.outline[0].id, "stroke-only");
  EXPECT_EQ(picture.outline[0].color, (Color{0x12 / 255.0f, 0x34 / 255.0f, 0x56 / 255.0f, 1}));
  EXPECT_EQ(picture.viewWidth, 100);
}

TEST(SvgPicture, TransformsOfGroupsAndElementsAreApplied) {
  SvgLoad load = ParseSvgPicture(Svg(R"svg(
    <g transform="translate(10, 20) scale(2)">
      <path d="M0 0 H5 V5 H0 Z" transform="translate(1 0)"/>
    </g>
    <path d="M0 0 H1 V1 H0 Z" transform="rotate(90)"/>)svg"),
                                 "t.svg");
  ASSERT_TRUE(load.picture) << load.error;
  const Ring& moved = load.picture->parts[0].rings[0];
  ExpectNear(moved[0], {12, 20});  // (0 + 1) * 2 + 10
  ExpectNear(moved[2], {22, 30});
  const Ring& turned = load.picture->parts[1].rings[0];
  ExpectNear(turned[1], {0, 1});  // (1, 0) turned a quarter
}

// Whatever a damaged file holds, loading ends in a picture or an error.
TEST(SvgPicture, EveryTruncationOfALevelEndsInAPictureOrAnError) {
  std::ifstream in(std::filesystem::path(MIROTALE_SOURCE_DIR) / "assets/levels/house.svg");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(text.empty());
  for (size_t length = 0; length < text.size(); ++length) {
    SvgLoad load = ParseSvgPicture(std::string_view(text).substr(0, length), "cut.svg");
    EXPECT_NE(bool(load.picture), !load.error.empty()) << "at " << length;
  }
}

TEST(SvgPicture, AMissingFileIsAnErrorNamingIt) {
  SvgLoad load = LoadSvgPicture("/nonexistent/level.svg");
  EXPECT_FALSE(load.picture);
  EXPECT_EQ(load.error, "/nonexistent/level.svg: cannot be read");
}

// Every shipped level reads without error.
TEST(SvgPicture, EveryLevelPictureLoads) {
  std::filesystem::path folder = std::filesystem::path(MIROTALE_SOURCE_DIR) / "assets/levels";
  int levels = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".svg") continue;
    ++levels;
    SvgLoad load = LoadSvgPicture(entry.path());
    EXPECT_TRUE(load.picture) << load.error;
  }
  EXPECT_GT(levels, 0);
}

// --- Extreme numbers in path data -----------------------------------------------------------

struct ExtremePath {
  const char* name;
  std::string data;
  Vec2 centre;  // every point lies within `reach` of it (arcs drawn as cubic curves are off
  float reach;  // their ellipse by under 0.03 %)
};

class ExtremePathTest : public ::testing::TestWithParam<ExtremePath> {};

TEST_P(ExtremePathTest, GivesFiniteRingsOfBoundedSize) {
  std::vector<Ring> rings = FlattenPathData(GetParam().data, 0.1);
  size_t points = 0;
  for (const Ring& ring : rings)
    for (Vec2 p : ring) {
      ++points;
      ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << "point " << points;
      EXPECT_LE(std::hypot(p.x - GetParam().centre.x, p.y - GetParam().centre.y),
                GetParam().reach * 1.0005f)
          << "point " << points;
    }
  EXPECT_GT(points, 0u);
  EXPECT_LE(points, size_t(4 * kMostCurveSegments + 2));
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, ExtremePathTest,
    ::testing::Values(
        // Radii far too small to span the points are scaled up: a half circle over the chord.
        ExtremePath{"ArcOfATinyRadius", "M4 2 A1e-200 1e-200 0 0 1 36 26 Z", {20, 14}, 20},
        // So small that even their ratio to the chord overflows: a straight line.
        ExtremePath{"ArcOfASubnormalRadius", "M10 10 A1e-320 1e-320 0 0 1 30 10", {20, 10}, 10},
        ExtremePath{"ArcOfAHugeRadius", "M10 10 A1e7 1e7 0 0 1 30 10 Z", {20, 10}, 10},
        ExtremePath{"CurveAfterAThousandMovesOf1e7",
                    [] {
                      std::string d;
                      for (int i = 0; i < 1000; ++i) d += "m1e7 0";
                      return d + "C0 1e7 0 1e7 0 0";
                    }(),
                    {5e9f, 0},
                    5.001e9f}),
    [](const auto& test) { return std::string(test.param.name); });

// --- Pictures from elsewhere ----------------------------------------------------------------

std::filesystem::path Fixture(const std::string& name) {
  return std::filesystem::path(MIROTALE_SOURCE_DIR) / "tests/platform/render/pictures" / name;
}

const SvgShape* PartById(const SvgPicture& picture, const std::string& id) {
  for (const SvgShape& part : picture.parts)
    if (part.id == id) return &part;
  return nullptr;
}

Color Rgb(int r, int g, int b) {
  return {float(r) / 255, float(g) / 255, float(b) / 255, 1};
}

// A 36-unit emoji's circle: drawn from its curves, hit-tested from rings that stay within a
// thousandth of the picture's size of the true circle (steps of 4 units strayed three times as
// far, and showed as a polygon at full screen).
TEST(SvgPictureFiles, CurvesKeepTheirPathAndTheirRingsFollowThemWithinTheTolerance) {
  SvgLoad load = LoadSvgPicture(Fixture("cloud.svg"));
  ASSERT_TRUE(load.picture) << load.error;
  EXPECT_THAT(load.warnings, ::testing::IsEmpty());
  const SvgShape* sky = PartById(*load.picture, "sky");
  ASSERT_NE(sky, nullptr);
  auto cubics = [](const SvgShape& shape) {
    return std::count_if(shape.path.begin(), shape.path.end(),
                         [](const PathStep& step) { return step.kind == PathStep::Kind::Cubic; });
  };
  EXPECT_EQ(cubics(*sky), 4);  // four quarter arcs
  ASSERT_EQ(sky->rings.size(), 1u);
  const Ring& ring = sky->rings[0];
  double tolerance = 36 * kFlatness, arcError = 17 * 3e-4;
  EXPECT_LE(ring.size(), 200u);
  for (size_t i = 0; i < ring.size(); ++i) {
    Vec2 a = ring[i], b = ring[(i + 1) % ring.size()];
    EXPECT_NEAR(std::hypot(a.x - 18, a.y - 18), 17, arcError) << "point " << i;
    double middle = std::hypot((a.x + b.x) / 2 - 18, (a.y + b.y) / 2 - 18);
    EXPECT_GE(middle, 17 - tolerance - arcError) << "the edge after point " << i;
  }
  // The cloud's three arcs are curves too, and its drops' curves and arcs.
  EXPECT_GE(cubics(*PartById(*load.picture, "cloud")), 3);
  EXPECT_GE(cubics(*PartById(*load.picture, "drop-left")), 3);
  EXPECT_TRUE(load.picture->outline.empty());
}

// Every colour keyword of SVG and CSS, in any case, as a kite uses them.
TEST(SvgPictureFiles, EveryColourKeywordIsUnderstood) {
  SvgLoad load = LoadSvgPicture(Fixture("kite.svg"));
  ASSERT_TRUE(load.picture) << load.error;
  const SvgPicture& kite = *load.picture;
  ASSERT_EQ(kite.parts.size(), 6u);
  EXPECT_EQ(PartById(kite, "sky")->color, Rgb(240, 248, 255));  // AliceBlue
  EXPECT_EQ(PartById(kite, "kite-left")->color, Rgb(255, 99, 71));
  EXPECT_EQ(PartById(kite, "kite-right")->color, Rgb(250, 250, 210));
  EXPECT_EQ(PartById(kite, "bow-upper")->color, Rgb(60, 179, 113));
  EXPECT_EQ(PartById(kite, "bow-lower")->color, Rgb(102, 51, 153));
  EXPECT_EQ(PartById(kite, "sun")->color, Rgb(255, 239, 213));
  ASSERT_EQ(kite.outline.size(), 2u);
  EXPECT_EQ(kite.outline[0].color, Rgb(47, 79, 79));  // darkslategray

  const std::string names =
      "aliceblue antiquewhite aqua aquamarine azure beige bisque black blanchedalmond blue "
      "blueviolet brown burlywood cadetblue chartreuse chocolate coral cornflowerblue cornsilk "
      "crimson cyan darkblue darkcyan darkgoldenrod darkgray darkgreen darkgrey darkkhaki "
      "darkmagenta darkolivegreen darkorange darkorchid darkred darksalmon darkseagreen "
      "darkslateblue darkslategray darkslategrey darkturquoise darkviolet deeppink deepskyblue "
      "dimgray dimgrey dodgerblue firebrick floralwhite forestgreen fuchsia gainsboro ghostwhite "
      "gold goldenrod gray grey green greenyellow honeydew hotpink indianred indigo ivory khaki "
      "lavender lavenderblush lawngreen lemonchiffon lightblue lightcoral lightcyan "
      "lightgoldenrodyellow lightgray lightgreen lightgrey lightpink lightsalmon lightseagreen "
      "lightskyblue lightslategray lightslategrey lightsteelblue lightyellow lime limegreen linen "
      "magenta maroon mediumaquamarine mediumblue mediumorchid mediumpurple mediumseagreen "
      "mediumslateblue mediumspringgreen mediumturquoise mediumvioletred midnightblue mintcream "
      "mistyrose moccasin navajowhite navy oldlace olive olivedrab orange orangered orchid "
      "palegoldenrod palegreen paleturquoise palevioletred papayawhip peachpuff peru pink plum "
      "powderblue purple red rosybrown royalblue saddlebrown salmon sandybrown seagreen seashell "
      "sienna silver skyblue slateblue slategray slategrey snow springgreen steelblue tan teal "
      "thistle tomato turquoise violet wheat white whitesmoke yellow yellowgreen";
  std::istringstream words(names);
  std::string body, name;
  int count = 0;
  while (words >> name) {
    body += "<rect width=\"1\" height=\"1\" fill=\"" + name + "\"/>\n";
    ++count;
  }
  ASSERT_EQ(count, 147);
  SvgLoad all = ParseSvgPicture(Svg(body), "keywords.svg");
  ASSERT_TRUE(all.picture) << all.error;
  EXPECT_EQ(all.picture->parts.size(), 147u);
}

// currentColor is the element's `color`, inherited from the root and groups and set anew on an
// element; the keyword itself is what a group passes on.
TEST(SvgPictureFiles, CurrentColorIsTheColorPropertyWhereItIsUsed) {
  SvgLoad load = LoadSvgPicture(Fixture("badge.svg"));
  ASSERT_TRUE(load.picture) << load.error;
  const SvgPicture& badge = *load.picture;
  ASSERT_EQ(badge.parts.size(), 4u);
  EXPECT_EQ(PartById(badge, "rim")->color, Rgb(70, 130, 180));  // steelblue, from the root
  EXPECT_EQ(PartById(badge, "face")->color, Rgb(220, 20, 60));  // crimson, from its group
  EXPECT_EQ(PartById(badge, "star")->color, Rgb(255, 215, 0));  // gold, in its own style
  EXPECT_EQ(PartById(badge, "ribbon")->color,
            Rgb(46, 139, 87));  // its own, under fill="currentColor"
}

// Filled marks without area (a line drawn as a path, collinear points, a rectangle of no width)
// are skipped, each with a warning naming the file, its line and the element; the rest loads.
TEST(SvgPictureFiles, AFilledElementWithoutAreaIsSkippedWithAWarning) {
  SvgLoad load = LoadSvgPicture(Fixture("stray-marks.svg"));
  ASSERT_TRUE(load.picture) << load.error;
  ASSERT_EQ(load.picture->parts.size(), 2u);
  EXPECT_EQ(load.picture->parts[0].id, "card");
  EXPECT_EQ(load.picture->parts[1].id, "heart");
  EXPECT_EQ(load.picture->parts[1].line, 8);
  std::string file = Fixture("stray-marks.svg").string();
  EXPECT_THAT(load.warnings,
              ::testing::ElementsAre(
                  file + ": line 5, <path id=\"crease\">: the shape has no area; skipped",
                  file + ": line 6, <polygon id=\"fold\">: the shape has no area; skipped",
                  file + ": line 7, <rect id=\"gap\">: the shape has no area; skipped"));
}

}  // namespace
}  // namespace mt
