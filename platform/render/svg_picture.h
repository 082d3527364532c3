// Reads a picture to colour from an SVG file.
//
// What is read: the root's viewBox (or its width and height), and the drawing elements path,
// polygon, polyline, rect, circle, ellipse and line (outline only), in document order, with the
// transforms of their groups and their own, and their fill (the fill attribute or a style's fill,
// inherited from groups; black when nothing says otherwise; any SVG colour form of #rgb, #rrggbb,
// rgb() or a colour keyword, or currentColor, the inherited `color` property) and fill-opacity.
// Curves and arcs are flattened into straight segments. Each element with a fill becomes a part;
// elements inside a group whose id is "outline", and elements with fill "none", form the outline
// layer instead. Skipped: defs, title, desc, metadata, style, and elements of other XML namespaces
// (editor data). Anything else that draws (text, images, references) or a fill that is not a plain
// colour is unsupported and makes the file fail to load.
//
// Failure is a value: the error text names the file, the element (its line, tag and id) and
// what was wrong, and no picture is returned.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/geometry.h"
#include "platform/render/sprite.h"

namespace mt {

// One filled or outlined shape, in the document's user units (y down), transforms applied.
struct SvgShape {
  std::string id;  // the element's id, or empty
  Color color;     // fill (parts) or stroke, else fill (outline)
  std::vector<Ring> rings;
  int line = 0;  // where the element starts in the file
};

struct SvgPicture {
  float viewLeft = 0, viewTop = 0, viewWidth = 0, viewHeight = 0;
  std::vector<SvgShape> parts;    // document order
  std::vector<SvgShape> outline;  // document order
};

struct SvgLoad {
  std::optional<SvgPicture> picture;
  std::string error;  // set when picture is empty
};

SvgLoad LoadSvgPicture(const std::filesystem::path& file);
// `name` is what error texts call the document (usually its file name).
SvgLoad ParseSvgPicture(std::string_view text, const std::string& name);

// Parses SVG path data into rings, one per subpath of at least two points (a filled shape uses
// those of three or more, closed implicitly; an outline draws every one). Throws
// std::invalid_argument with a description on malformed or unsupported data.
std::vector<Ring> FlattenPathData(std::string_view data);

}  // namespace mt
