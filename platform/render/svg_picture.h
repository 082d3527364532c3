// Reads a picture to colour from an SVG file.
//
// What is read: the root's viewBox (or its width and height), and the drawing elements path,
// polygon, polyline, rect (with rounded corners), circle, ellipse and line (outline only), in
// document order, with the transforms of their groups and their own, and their fill (the fill
// attribute or a style's fill, inherited from groups; black when nothing says otherwise; any
// SVG colour form of #rgb, #rrggbb, rgb() or a colour keyword, or currentColor, the inherited
// `color` property) and fill-opacity. Each element keeps its lines and curves as a path for
// drawing (arcs and quadratic curves as cubic ones) and its rings, the path flattened into
// straight segments no farther than kFlatness of the view's larger side from the curve, for hit
// tests. Each element with a fill becomes a part; elements inside a group whose id is "outline",
// elements with fill "none", and lines form the outline layer instead.
// Skipped: defs, title, desc, metadata, style, and elements of other XML namespaces (editor
// data); a filled element without area is skipped with a warning. Anything else that draws
// (text, images, references) or a fill that is not a plain colour is unsupported and makes the
// file fail to load, as do geometry that is not finite once transformed, a view too small to be
// fitted, and a picture whose flattened rings would hold more than kMostPicturePoints points
// or be longer than kLongestPicture.
//
// Failure is a value: the error text names the file, the element (its line, tag and id) and
// what was wrong, and no picture is returned.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/geometry.h"
#include "platform/render/sprite.h"

namespace mt {

// How far a flattened ring may stray from its curve, as a fraction of the view's larger side.
inline constexpr double kFlatness = 1.0 / 1000;
// The most points a picture's rings may hold when flattened, parts and outline together: a
// bound on the memory a picture takes.
inline constexpr size_t kMostPicturePoints = 1'000'000;
// The longest a picture's rings may be in all, in lengths of the view's larger side: a bound on
// the time cairo takes to fill and stroke them, which grows with the rows every edge crosses.
// The shipped pictures (a dozen parts and their outline) are 10 to 30 long; a thousand
// overlapping circles almost the picture's size are 2,500 long and take cairo half a second to
// fill at a phone's resolution.
inline constexpr double kLongestPicture = 4000;
// The most straight segments one curve is flattened into.
inline constexpr int kMostCurveSegments = 256;

// One filled or outlined shape, in the document's user units (y down), transforms applied.
struct SvgShape {
  std::string id;  // the element's id, or empty
  Color color;     // fill (parts) or stroke, else fill (outline)
  std::vector<Ring> rings;
  int line = 0;                           // where the element starts in the file
  Path path = {};                         // the lines and curves of `rings`, as drawn
  FillRule fillRule = FillRule::NonZero;  // the `fill-rule` property, inherited
  float lineWidth = 0;  // outline: the stroke's width in user units, transformed; 0 fills it
};

struct SvgPicture {
  float viewLeft = 0, viewTop = 0, viewWidth = 0, viewHeight = 0;
  std::vector<SvgShape> parts;    // document order
  std::vector<SvgShape> outline;  // document order; empty: the picture has no outline layer
};

struct SvgLoad {
  std::optional<SvgPicture> picture;
  std::string error;                  // set when picture is empty
  std::vector<std::string> warnings;  // elements skipped, each naming the file and the element
};

SvgLoad LoadSvgPicture(const std::filesystem::path& file);
// `name` is what error texts call the document (usually its file name).
SvgLoad ParseSvgPicture(std::string_view text, const std::string& name);

// Parses SVG path data into a path: arcs and quadratic curves become cubic curves. Throws
// std::invalid_argument with a description on malformed or unsupported data.
Path ParsePathData(std::string_view data);
// The rings of a path, one per subpath of at least two points (a filled shape uses those of
// three or more, closed implicitly; an outline draws every one): curves are flattened into
// straight segments no farther than `tolerance` from them, at most kMostCurveSegments each.
std::vector<Ring> FlattenPath(const Path& path, double tolerance);
// ParsePathData, then FlattenPath.
std::vector<Ring> FlattenPathData(std::string_view data, double tolerance);

}  // namespace mt
