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
        BadFile{"PatternFill",
                Svg("<defs><pattern id=\"g\"/></defs>"
                    "<path id=\"sky\" fill=\"url(#g)\" d=\"M0 0 H9 V9 Z\"/>"),
                {"<path id=\"sky\">", "unsupported paint \"url(#g)\": a <pattern>"}},
        BadFile{"UseCycle",
                Svg("<g id=\"loop\"><use id=\"back\" href=\"#loop\"/></g>"),
                {"<use id=\"back\">", "refers back to itself"}},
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
  // The outline, in document order: the stroke of part c (drawn with SVG's default width of
  // 1), a stroke without a fill, a filled shape of the outline group, and a line.
  ASSERT_EQ(picture.outline.size(), 4u);
  EXPECT_EQ(picture.outline[0].id, "c");
  EXPECT_EQ(picture.outline[0].lineWidth, 1);
  EXPECT_EQ(picture.outline[1].id, "stroke-only");
  EXPECT_EQ(picture.outline[1].color, (Color{0x12 / 255.0f, 0x34 / 255.0f, 0x56 / 255.0f, 1}));
  EXPECT_EQ(picture.outline[2].color, Color::White());
  EXPECT_EQ(picture.outline[2].lineWidth, 0) << "a filled shape of the outline layer is filled";
  EXPECT_EQ(picture.outline[3].rings, (std::vector<Ring>{{{0, 90}, {100, 90}}}));  // a line
  EXPECT_EQ(picture.viewWidth, 100);
}

// Where an element's presentation properties come from: a declaration of its style attribute
// over the attribute of that name, the last declaration of a name over earlier ones.
TEST(SvgPicture, StyleDeclarationsWinOverAttributesAndTheLastDeclarationWins) {
  struct Case {
    const char* element;
    Color fill;
    float lineWidth;  // 0: no stroke
  };
  const Case cases[] = {
      {R"(<rect width="9" height="9" fill="red" style="fill:blue"/>)", {0, 0, 1, 1}, 0},
      {R"(<rect width="9" height="9" style="fill:red;fill : lime ;"/>)", {0, 1, 0, 1}, 0},
      {R"(<rect width="9" height="9" style="stroke-width:3" fill="red" stroke="blue"/>)",
       {1, 0, 0, 1},
       3},
      {R"(<rect width="9" height="9" stroke-width="2" style="stroke:blue;fill-opacity:0.5"/>)",
       {0, 0, 0, 0.5f},
       2},
      {R"(<rect width="9" height="9" style="opacity:1; stroke: none" stroke="red"/>)",
       {0, 0, 0, 1},
       0},
  };
  for (const Case& test : cases) {
    SvgLoad load = ParseSvgPicture(Svg(test.element), "t.svg");
    ASSERT_TRUE(load.picture) << test.element << ": " << load.error;
    ASSERT_EQ(load.picture->parts.size(), 1u) << test.element;
    EXPECT_EQ(load.picture->parts[0].color, test.fill) << test.element;
    if (test.lineWidth > 0) {
      ASSERT_EQ(load.picture->outline.size(), 1u) << test.element;
      EXPECT_EQ(load.picture->outline[0].lineWidth, test.lineWidth) << test.element;
    } else {
      EXPECT_TRUE(load.picture->outline.empty()) << test.element;
    }
  }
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
    // Side by side: rectangles stacked on one spot would cover each other and be dropped.
    body += "<rect x=\"" + std::to_string(count) + "\" width=\"1\" height=\"1\" fill=\"" + name +
            "\"/>\n";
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

// Colour forms beyond #rgb, #rrggbb and rgb(): an alpha in hex, rgba(), hsl() and hsla()
// (commas or spaces, the alpha after a slash), each alpha multiplied by fill-opacity and by
// the opacity of the element and its groups.
struct ColourCase {
  const char* fill;
  Color expected;
};

class ColourFormTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ColourFormTest, GivesItsColour) {
  SvgLoad load = ParseSvgPicture(
      Svg(std::string("<rect width=\"9\" height=\"9\" fill=\"") + GetParam().fill + "\"/>"),
      "c.svg");
  ASSERT_TRUE(load.picture) << load.error;
  Color c = load.picture->parts[0].color, e = GetParam().expected;
  EXPECT_NEAR(c.r, e.r, 0.003f);
  EXPECT_NEAR(c.g, e.g, 0.003f);
  EXPECT_NEAR(c.b, e.b, 0.003f);
  EXPECT_NEAR(c.a, e.a, 0.003f);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ColourFormTest,
    ::testing::Values(ColourCase{"rgba(255, 0, 0, 0.5)", {1, 0, 0, 0.5f}},
                      ColourCase{"rgba(0 128 255 / 25%)", {0, 128 / 255.0f, 1, 0.25f}},
                      ColourCase{"rgb(10%, 20%, 30%)", {0.1f, 0.2f, 0.3f, 1}},
                      ColourCase{"hsl(120, 100%, 25%)", {0, 0.5f, 0, 1}},
                      ColourCase{"hsl(0.5turn 50% 50%)", {0.25f, 0.75f, 0.75f, 1}},
                      ColourCase{"hsla(240, 100%, 50%, 0.2)", {0, 0, 1, 0.2f}},
                      ColourCase{"HSL(-120deg, 100%, 50%)", {0, 0, 1, 1}},
                      ColourCase{"#f008", {1, 0, 0, 0x88 / 255.0f}},
                      ColourCase{"#00ff0040", {0, 1, 0, 0x40 / 255.0f}}));

TEST(SvgPicture, OpacityMultipliesThroughGroups) {
  SvgLoad load = ParseSvgPicture(Svg(R"svg(
    <g opacity="0.5"><g opacity="50%">
      <rect width="9" height="9" fill="rgba(0, 0, 0, 0.8)" fill-opacity="0.5"/>
    </g></g>)svg"),
                                 "o.svg");
  ASSERT_TRUE(load.picture) << load.error;
  EXPECT_NEAR(load.picture->parts[0].color.a, 0.8f * 0.5f * 0.5f * 0.5f, 1e-5f);
}

// A <use> draws what it names where it says, with its own style under the element's; a symbol
// draws only through one; references are bounded in number and may not loop.
TEST(SvgPicture, UseDrawsTheElementItNamesMoved) {
  SvgLoad load = ParseSvgPicture(Svg(R"svg(
    <defs>
      <rect id="tile" width="10" height="10"/>
      <symbol id="pair"><use href="#tile"/><use href="#tile" x="20"/></symbol>
    </defs>
    <use id="red" href="#tile" x="5" y="5" fill="red"/>
    <g transform="translate(0 50)"><use xlink:href="#pair" fill="blue"/></g>
    <use href="#nowhere"/>)svg"),
                                 "u.svg");
  ASSERT_TRUE(load.picture) << load.error;
  const SvgPicture& picture = *load.picture;
  ASSERT_EQ(picture.parts.size(), 3u);
  EXPECT_EQ(picture.parts[0].color, (Color{1, 0, 0, 1}));
  ExpectNear(picture.parts[0].rings[0][0], {5, 5});
  EXPECT_EQ(picture.parts[1].color, (Color{0, 0, 1, 1}));
  ExpectNear(picture.parts[1].rings[0][0], {0, 50});
  ExpectNear(picture.parts[2].rings[0][0], {20, 50});
  ASSERT_EQ(load.warnings.size(), 1u);
  EXPECT_NE(load.warnings[0].find("refers to no element"), std::string::npos) << load.warnings[0];

  // Ten levels of ten references each would draw ten billion rectangles.
  std::string body = "<defs><rect id=\"l0\" width=\"1\" height=\"1\"/>";
  for (int level = 1; level <= 10; ++level) {
    body += "<g id=\"l" + std::to_string(level) + "\">";
    for (int k = 0; k < 10; ++k) body += "<use href=\"#l" + std::to_string(level - 1) + "\"/>";
    body += "</g>";
  }
  body += "</defs><use href=\"#l10\"/>";
  SvgLoad bomb = ParseSvgPicture(Svg(body), "bomb.svg");
  EXPECT_FALSE(bomb.picture);
  EXPECT_NE(bomb.error.find("more than 10000 references"), std::string::npos) << bomb.error;
}

TEST(SvgPicture, AGradientPaintsAsItsMeanColourWithAWarning) {
  SvgLoad load = ParseSvgPicture(Svg(R"svg(
    <defs>
      <linearGradient id="base"><stop offset="0" stop-color="#ff0000"/>
        <stop offset="1" stop-color="#0000ff"/></linearGradient>
      <radialGradient id="linked" href="#base"/>
    </defs>
    <rect id="sky" width="9" height="9" fill="url(#linked)"/>
    <rect id="sea" x="10" width="9" height="9" fill="url(#missing) green"/>)svg"),
                                 "g.svg");
  ASSERT_TRUE(load.picture) << load.error;
  EXPECT_EQ(load.picture->parts[0].color, (Color{0.5f, 0, 0.5f, 1}));
  EXPECT_EQ(load.picture->parts[1].color, (Color{0, 128 / 255.0f, 0, 1})) << "the fallback";
  ASSERT_EQ(load.warnings.size(), 1u);
  EXPECT_NE(load.warnings[0].find("<rect id=\"sky\">: the gradient \"#linked\" paints as its mean "
                                  "colour #800080"),
            std::string::npos)
      << load.warnings[0];
}

// The file's own geometry: stroke widths (inherited, scaled with the transform), the fill rule
// (inherited, nonzero by default), and line art drawn as thin dark fills goes to the outline.
TEST(SvgPicture, KeepsStrokeWidthsFillRulesAndLineArt) {
  SvgLoad load = ParseSvgPicture(Svg(R"svg(
    <g stroke="black" stroke-width="3" fill-rule="evenodd">
      <path id="ring" d="M10 10 H40 V40 H10 Z M20 20 H30 V30 H20 Z" fill="gold"/>
      <g transform="scale(2)"><path id="wire" d="M0 45 H40" fill="none"/></g>
    </g>
    <path id="star" d="M50 5 L79 90 L2 36 L98 36 L21 90 Z" fill="red"/>
    <path id="mouth" d="M30 70 H70 V71.5 H30 Z" fill="#222"/>
    <circle id="pupil" cx="80" cy="80" r="3" fill="#222"/>)svg"),
                                 "s.svg");
  ASSERT_TRUE(load.picture) << load.error;
  const SvgPicture& picture = *load.picture;
  ASSERT_EQ(picture.parts.size(), 3u);
  EXPECT_EQ(picture.parts[0].id, "ring");
  EXPECT_EQ(picture.parts[0].fillRule, FillRule::EvenOdd);
  EXPECT_EQ(picture.parts[1].id, "star");
  EXPECT_EQ(picture.parts[1].fillRule, FillRule::NonZero);
  EXPECT_EQ(picture.parts[2].id, "pupil") << "a dark dot is a part, not a line";
  ASSERT_EQ(picture.outline.size(), 3u);
  EXPECT_EQ(picture.outline[0].id, "ring");
  EXPECT_EQ(picture.outline[0].lineWidth, 3);
  EXPECT_EQ(picture.outline[1].id, "wire");
  EXPECT_EQ(picture.outline[1].lineWidth, 6) << "scaled with its transform";
  EXPECT_EQ(picture.outline[2].id, "mouth");
  EXPECT_EQ(picture.outline[2].lineWidth, 0) << "a filled line stays filled";
}

// Parts stacked on the same spot, and a part wholly under a larger later one, can never be
// tapped: they are dropped with a warning naming them, and every part left can be reached.
TEST(SvgPicture, PartsWhollyCoveredByLaterPartsAreDroppedWithAWarning) {
  SvgLoad load = ParseSvgPicture(Svg(R"svg(
    <rect id="first" x="10" y="10" width="30" height="30" fill="#000"/>
    <rect id="second" x="10" y="10" width="30" height="30" fill="#000"/>
    <rect id="third" x="10" y="10" width="30" height="30" fill="red"/>
    <circle id="under" cx="70" cy="70" r="10" fill="blue"/>
    <circle id="peeking" cx="70" cy="50" r="10" fill="green"/>
    <rect id="over" x="55" y="55" width="30" height="30" fill="yellow"/>
    <path id="star-middle" d="M45 45 H55 V55 H45 Z" fill="pink"/>
    <path id="star" d="M50 5 L79 90 L2 36 L98 36 L21 90 Z" fill="none" stroke="black"/>)svg"),
                                 "stack.svg");
  ASSERT_TRUE(load.picture) << load.error;
  std::vector<std::string> ids;
  for (const SvgShape& part : load.picture->parts) ids.push_back(part.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"third", "peeking", "over", "star-middle"}));
  ASSERT_EQ(load.warnings.size(), 3u);
  EXPECT_EQ(load.warnings[0],
            "stack.svg: line 3, id \"first\": covered by the parts drawn after it, so no tap can "
            "reach it; dropped");
  EXPECT_NE(load.warnings[2].find("\"under\""), std::string::npos);
}

// A part is matched with every later part whose bounds overlap its own, wherever those lie: one
// that starts left of it, one that starts inside it, edge to edge with each other, together
// covering it, while a background under all of them stays.
TEST(SvgPicture, APartCoveredByLaterPartsOnEitherSideIsDropped) {
  SvgLoad load = ParseSvgPicture(Svg(R"svg(
    <rect id="background" x="0" y="0" width="100" height="100" fill="#fff"/>
    <rect id="hidden" x="20" y="10" width="20" height="20" fill="#000"/>
    <rect id="left" x="10" y="5" width="20" height="30" fill="red"/>
    <rect id="right" x="30" y="5" width="20" height="30" fill="blue"/>
    <rect id="corner" x="50" y="35" width="10" height="10" fill="green"/>)svg"),
                                 "sides.svg");
  ASSERT_TRUE(load.picture) << load.error;
  std::vector<std::string> ids;
  for (const SvgShape& part : load.picture->parts) ids.push_back(part.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"background", "left", "right", "corner"}));
  ASSERT_EQ(load.warnings.size(), 1u);
  EXPECT_NE(load.warnings[0].find("\"hidden\""), std::string::npos);
}

}  // namespace
}  // namespace mt
