// SVG reading for pictures. The XML goes through pugixml; the path-data grammar, the colour
// forms and the transform list are read here: the few forms a picture uses are small, and the
// SVG parsing libraries packaged for this system sit on another XML reader.
#include "platform/render/svg_picture.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <unordered_map>

#include <fmt/format.h>
#include <pugixml.hpp>

namespace mt {
namespace {

// --- Affine maps -----------------------------------------------------------------------------

// x' = a x + c y + e, y' = b x + d y + f
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  Affine Then(const Affine& inner) const {  // this ∘ inner
    return {a * inner.a + c * inner.b,     b * inner.a + d * inner.b,
            a * inner.c + c * inner.d,     b * inner.c + d * inner.d,
            a * inner.e + c * inner.f + e, b * inner.e + d * inner.f + f};
  }
};

// --- Number scanning -------------------------------------------------------------------------

constexpr double kLargestNumber = 1e7;
// Groups inside groups beyond this are refused rather than walked on the call stack.
constexpr int kDeepestNesting = 64;
// The most <use> references one picture may draw.
constexpr int kMostUses = 10'000;
// Line art drawn as filled shapes (see Walker::LineArt): no channel above this, no wider than
// this fraction of the view's larger side.
constexpr float kLineArtDarkness = 0.3f;
constexpr double kLineArtWidth = 0.02;

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}
  void SkipSeparators() {
    while (pos_ < text_.size() && (std::isspace(uchar(text_[pos_])) || text_[pos_] == ',')) ++pos_;
  }
  bool AtEnd() {
    SkipSeparators();
    return pos_ >= text_.size();
  }
  char Peek() {
    SkipSeparators();
    return pos_ < text_.size() ? text_[pos_] : '\0';
  }
  char Take() { return text_[pos_++]; }
  bool NextIsNumber() {
    char c = Peek();
    return std::isdigit(uchar(c)) || c == '-' || c == '+' || c == '.';
  }
  // An SVG number: sign, digits, fraction, exponent. "0.5.5" is two numbers, "1-2" too.
  double Number() {
    SkipSeparators();
    size_t start = pos_;
    if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
    size_t digits = 0;
    while (pos_ < text_.size() && std::isdigit(uchar(text_[pos_]))) ++pos_, ++digits;
    if (pos_ < text_.size() && text_[pos_] == '.') {
      ++pos_;
      while (pos_ < text_.size() && std::isdigit(uchar(text_[pos_]))) ++pos_, ++digits;
    }
    if (digits == 0) throw std::invalid_argument(Where(start, "a number was expected"));
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      size_t mark = pos_++;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      size_t exponent = 0;
      while (pos_ < text_.size() && std::isdigit(uchar(text_[pos_]))) ++pos_, ++exponent;
      if (exponent == 0) pos_ = mark;
    }
    // The number as scanned (from_chars takes no '+'); strtod where it is out of a double's
    // range, for the same infinity or zero.
    double value = 0;
    size_t from = text_[start] == '+' ? start + 1 : start;
    if (std::from_chars(text_.data() + from, text_.data() + pos_, value).ec != std::errc{})
      value = std::strtod(std::string(text_.substr(start, pos_ - start)).c_str(), nullptr);
    // Beyond this a picture's coordinates are nonsense, and they could not be turned into floats.
    if (!(std::fabs(value) <= kLargestNumber))
      throw std::invalid_argument(Where(start, "the number is out of range"));
    return value;
  }
  // An arc flag: a single 0 or 1, which needs no separator after it.
  bool Flag() {
    char c = Peek();
    if (c != '0' && c != '1')
      throw std::invalid_argument(Where(pos_, "an arc flag (0 or 1) was expected"));
    ++pos_;
    return c == '1';
  }
  std::string Where(size_t at, const std::string& what) const {
    return fmt::format("{} at character {} of \"{}\"", what, at + 1, Shorten(text_));
  }

 private:
  using uchar = unsigned char;
  static std::string Shorten(std::string_view text) {
    return text.size() <= 40 ? std::string(text) : std::string(text.substr(0, 37)) + "...";
  }
  std::string_view text_;
  size_t pos_ = 0;
};

// --- Path building ---------------------------------------------------------------------------

using Kind = PathStep::Kind;

// A point in doubles, for the arithmetic of arcs and transforms.
struct Point {
  double x = 0, y = 0;
};

Vec2 ToVec(Point p) {
  return {float(p.x), float(p.y)};
}

// Writes a path from SVG's commands: every curve becomes a cubic one, and the current point and
// the start of the current subpath are kept for relative commands and closes.
class PathWriter {
 public:
  void MoveTo(Vec2 p) {
    path_.push_back({Kind::Move, p, {}, {}});
    current_ = start_ = p;
  }
  void LineTo(Vec2 p) {
    EnsureStarted();
    path_.push_back({Kind::Line, p, {}, {}});
    current_ = p;
  }
  void Cubic(Vec2 c1, Vec2 c2, Vec2 end) {
    EnsureStarted();
    path_.push_back({Kind::Cubic, c1, c2, end});
    current_ = end;
  }
  // A quadratic curve is exactly the cubic with its control point two thirds of the way along.
  void Quadratic(Vec2 c, Vec2 end) {
    Vec2 p0 = current_;
    Cubic({p0.x + 2.0f / 3 * (c.x - p0.x), p0.y + 2.0f / 3 * (c.y - p0.y)},
          {end.x + 2.0f / 3 * (c.x - end.x), end.y + 2.0f / 3 * (c.y - end.y)}, end);
  }
  // The endpoint arc of SVG: converted to its centre form, then drawn as at most four cubic
  // curves of a quarter turn or less each (off the true ellipse by under 0.03 % of its radius).
  // Radii too small to span the two points are scaled up as SVG says; an arc whose numbers do
  // not come out finite (radii far below the distance they span) is a straight line.
  void Arc(double rx, double ry, double rotationDegrees, bool large, bool sweep, Vec2 end) {
    Vec2 p0 = current_;
    if (p0 == end) return;  // SVG omits such an arc
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    if (rx == 0 || ry == 0) return LineTo(end);
    double phi = rotationDegrees * std::numbers::pi / 180, cs = std::cos(phi), sn = std::sin(phi);
    double dx = (double(p0.x) - end.x) / 2, dy = (double(p0.y) - end.y) / 2;
    double x1 = cs * dx + sn * dy, y1 = -sn * dx + cs * dy;
    // The half chord in the unit circle the ellipse maps to (worked in this frame, the radii's
    // squares neither overflow nor vanish).
    double a = x1 / rx, b = y1 / ry;
    double d = std::hypot(a, b);
    if (!std::isfinite(d) || !(d > 0)) return LineTo(end);
    double radiusX = rx, radiusY = ry;
    double k = 0;
    if (d >= 1) {  // too small: scaled up until the points are opposite ends of a diameter
      radiusX *= d;
      radiusY *= d;
      a /= d;
      b /= d;
    } else {
      k = std::sqrt((1 - d * d) / (d * d));
      if (large == sweep) k = -k;
    }
    // The centre in the unit circle's frame, then in the document's.
    double ucx = k * b, ucy = -k * a;
    Point centre{cs * ucx * radiusX - sn * ucy * radiusY + (double(p0.x) + end.x) / 2,
                 sn * ucx * radiusX + cs * ucy * radiusY + (double(p0.y) + end.y) / 2};
    double theta = std::atan2(b - ucy, a - ucx);
    double delta = std::atan2(-b - ucy, -a - ucx) - theta;
    if (!sweep && delta > 0) delta -= 2 * std::numbers::pi;
    if (sweep && delta < 0) delta += 2 * std::numbers::pi;
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(delta) ||
        !std::isfinite(radiusX) || !std::isfinite(radiusY))
      return LineTo(end);
    EllipticArc(centre, radiusX, radiusY, cs, sn, theta, delta, end);
  }
  // An arc of the ellipse around `centre` (radii turned by the angle whose cosine and sine are
  // given) from angle `theta` through `delta`, ending exactly at `end`.
  void EllipticArc(Point centre, double rx, double ry, double cs, double sn, double theta,
                   double delta, Vec2 end) {
    int pieces = std::clamp(int(std::ceil(std::fabs(delta) / (std::numbers::pi / 2) - 1e-9)), 1, 4);
    double step = delta / pieces;
    double handle = 4.0 / 3 * std::tan(step / 4);
    auto at = [&](double t) {
      double ex = rx * std::cos(t), ey = ry * std::sin(t);
      return Point{centre.x + cs * ex - sn * ey, centre.y + sn * ex + cs * ey};
    };
    auto tangent = [&](double t) {
      double ex = -rx * std::sin(t), ey = ry * std::cos(t);
      return Point{cs * ex - sn * ey, sn * ex + cs * ey};
    };
    for (int i = 0; i < pieces; ++i) {
      double t1 = theta + step * i, t2 = t1 + step;
      Point p1 = at(t1), p2 = at(t2), d1 = tangent(t1), d2 = tangent(t2);
      Vec2 last = i + 1 == pieces ? end : ToVec(p2);
      Cubic(ToVec({p1.x + handle * d1.x, p1.y + handle * d1.y}),
            ToVec({p2.x - handle * d2.x, p2.y - handle * d2.y}), last);
    }
  }
  void Close() {
    if (!path_.empty() && path_.back().kind != Kind::Close)
      path_.push_back({Kind::Close, {}, {}, {}});
    current_ = start_;
  }
  Path Take() { return std::move(path_); }
  Vec2 current() const { return current_; }

 private:
  // A drawing command straight after a close starts a new subpath at the closed one's start.
  void EnsureStarted() {
    if (path_.empty() || path_.back().kind == Kind::Close)
      path_.push_back({Kind::Move, current_, {}, {}});
  }
  Vec2 current_, start_;
  Path path_;
};

// --- Path flattening -------------------------------------------------------------------------

// Turns paths into rings, counting their points and their length against budgets.
class Flattener {
 public:
  Flattener(double tolerance, size_t points, double length)
      : tolerance_(tolerance), points_(points), length_(length) {}

  std::vector<Ring> Flatten(const Path& path) {
    std::vector<Ring> rings;
    Ring ring;
    auto finish = [&] {
      if (ring.size() > 1 && ring.front() == ring.back()) ring.pop_back();
      if (ring.size() >= 2) rings.push_back(std::move(ring));  // a line still outlines
      ring.clear();
    };
    Vec2 current;
    for (const PathStep& step : path) {
      switch (step.kind) {
        case Kind::Move:
          finish();
          Add(ring, step.a);
          current = step.a;
          break;
        case Kind::Line:
          Add(ring, step.a);
          current = step.a;
          break;
        case Kind::Cubic:
          CubicPoints(ring, current, step);
          current = step.c;
          break;
        case Kind::Close:
          finish();
          break;
      }
    }
    finish();
    return rings;
  }

 private:
  void Add(Ring& ring, Vec2 p) {
    if (++points_used_ > points_)
      throw std::invalid_argument(
          fmt::format("the picture is too detailed: more than {} points when flattened", points_));
    if (!ring.empty()) {
      // The plain root: the squares of float coordinates' differences cannot overflow a
      // double, and a budget needs none of hypot's care over the last bit (which costs a tenth
      // of reading a picture).
      double dx = double(p.x) - ring.back().x, dy = double(p.y) - ring.back().y;
      length_used_ += std::sqrt(dx * dx + dy * dy);
      if (!(length_used_ <= length_))
        throw std::invalid_argument(fmt::format(
            "the picture's lines are too long to draw: more than {} times the view's size in all",
            kLongestPicture));
    }
    if (ring.empty() || !(ring.back() == p)) ring.push_back(p);
  }
  // A cubic flattened into n equal steps of its parameter strays from the curve by at most
  // max|B''| / (8 n^2), and |B''| is at most 6 times the larger second difference of its points.
  void CubicPoints(Ring& ring, Vec2 p0, const PathStep& step) {
    Vec2 c1 = step.a, c2 = step.b, p3 = step.c;
    double d1 = std::hypot(double(p0.x) - 2.0 * c1.x + c2.x, double(p0.y) - 2.0 * c1.y + c2.y);
    double d2 = std::hypot(double(c1.x) - 2.0 * c2.x + p3.x, double(c1.y) - 2.0 * c2.y + p3.y);
    double wanted = std::ceil(std::sqrt(0.75 * std::max(d1, d2) / tolerance_));
    // Compared before converting: NaN and huge counts never reach the integer.
    int n = wanted >= 1 ? int(std::min(wanted, double(kMostCurveSegments))) : 1;
    for (int i = 1; i < n; ++i) {
      double t = double(i) / n, u = 1 - t;
      double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
      Add(ring, {float(w0 * p0.x + w1 * c1.x + w2 * c2.x + w3 * p3.x),
                 float(w0 * p0.y + w1 * c1.y + w2 * c2.y + w3 * p3.y)});
    }
    Add(ring, p3);
  }

  double tolerance_;
  size_t points_;
  double length_;
  size_t points_used_ = 0;
  double length_used_ = 0;
};

}  // namespace

Path ParsePathData(std::string_view data) {
  Scanner in(data);
  PathWriter path;
  char command = 0;
  Vec2 lastControl;    // the previous curve's second control point, for S and T
  char lastCurve = 0;  // 'C' or 'Q' when the previous segment was that kind of curve
  bool started = false;
  while (!in.AtEnd()) {
    if (std::isalpha(static_cast<unsigned char>(in.Peek()))) {
      command = in.Take();
      if (!std::strchr("MmLlHhVvCcSsQqTtAaZz", command))
        throw std::invalid_argument(fmt::format("unsupported path command '{}'", command));
    } else if (command == 0) {
      throw std::invalid_argument("path data must start with a move (M or m)");
    }
    if (!started && command != 'M' && command != 'm')
      throw std::invalid_argument("path data must start with a move (M or m)");
    started = true;
    bool relative = std::islower(static_cast<unsigned char>(command));
    Vec2 at = path.current();
    auto point = [&](double x, double y) {
      return relative ? Vec2{float(at.x + x), float(at.y + y)} : Vec2{float(x), float(y)};
    };
    char kind = char(std::toupper(static_cast<unsigned char>(command)));
    char curve = 0;
    switch (kind) {
      case 'M': {
        double x = in.Number(), y = in.Number();
        path.MoveTo(point(x, y));
        command = relative ? 'l' : 'L';  // further pairs are lines
        break;
      }
      case 'L': {
        double x = in.Number(), y = in.Number();
        path.LineTo(point(x, y));
        break;
      }
      case 'H': {
        double x = in.Number();
        path.LineTo({relative ? float(at.x + x) : float(x), at.y});
        break;
      }
      case 'V': {
        double y = in.Number();
        path.LineTo({at.x, relative ? float(at.y + y) : float(y)});
        break;
      }
      case 'C': {
        double x1 = in.Number(), y1 = in.Number(), x2 = in.Number(), y2 = in.Number();
        double x = in.Number(), y = in.Number();
        lastControl = point(x2, y2);
        path.Cubic(point(x1, y1), lastControl, point(x, y));
        curve = 'C';
        break;
      }
      case 'S': {
        Vec2 c1 = lastCurve == 'C' ? Vec2{2 * at.x - lastControl.x, 2 * at.y - lastControl.y} : at;
        double x2 = in.Number(), y2 = in.Number(), x = in.Number(), y = in.Number();
        lastControl = point(x2, y2);
        path.Cubic(c1, lastControl, point(x, y));
        curve = 'C';
        break;
      }
      case 'Q': {
        double x1 = in.Number(), y1 = in.Number(), x = in.Number(), y = in.Number();
        lastControl = point(x1, y1);
        path.Quadratic(lastControl, point(x, y));
        curve = 'Q';
        break;
      }
      case 'T': {
        lastControl =
            lastCurve == 'Q' ? Vec2{2 * at.x - lastControl.x, 2 * at.y - lastControl.y} : at;
        double x = in.Number(), y = in.Number();
        path.Quadratic(lastControl, point(x, y));
        curve = 'Q';
        break;
      }
      case 'A': {
        double rx = in.Number(), ry = in.Number(), rotation = in.Number();
        bool large = in.Flag(), sweep = in.Flag();
        double x = in.Number(), y = in.Number();
        path.Arc(rx, ry, rotation, large, sweep, point(x, y));
        break;
      }
      case 'Z':
        path.Close();
        command = 0;  // a number after Z is an error; a command letter must follow
        break;
    }
    lastCurve = curve;
    if (command == 0 && in.NextIsNumber())
      throw std::invalid_argument("a command letter was expected after Z");
  }
  return path.Take();
}

std::vector<Ring> FlattenPath(const Path& path, double tolerance) {
  return Flattener(tolerance, std::numeric_limits<size_t>::max(), INFINITY).Flatten(path);
}

std::vector<Ring> FlattenPathData(std::string_view data, double tolerance) {
  return FlattenPath(ParsePathData(data), tolerance);
}

namespace {

// --- Colours ---------------------------------------------------------------------------------

// The colour keywords of SVG 1.1 and CSS (with CSS's later rebeccapurple), as 0xRRGGBB.
const std::unordered_map<std::string_view, uint32_t>& NamedColors() {
  static const std::unordered_map<std::string_view, uint32_t> names = {
      {"aliceblue", 0xf0f8ff},
      {"antiquewhite", 0xfaebd7},
      {"aqua", 0x00ffff},
      {"aquamarine", 0x7fffd4},
      {"azure", 0xf0ffff},
      {"beige", 0xf5f5dc},
      {"bisque", 0xffe4c4},
      {"black", 0x000000},
      {"blanchedalmond", 0xffebcd},
      {"blue", 0x0000ff},
      {"blueviolet", 0x8a2be2},
      {"brown", 0xa52a2a},
      {"burlywood", 0xdeb887},
      {"cadetblue", 0x5f9ea0},
      {"chartreuse", 0x7fff00},
      {"chocolate", 0xd2691e},
      {"coral", 0xff7f50},
      {"cornflowerblue", 0x6495ed},
      {"cornsilk", 0xfff8dc},
      {"crimson", 0xdc143c},
      {"cyan", 0x00ffff},
      {"darkblue", 0x00008b},
      {"darkcyan", 0x008b8b},
      {"darkgoldenrod", 0xb8860b},
      {"darkgray", 0xa9a9a9},
      {"darkgreen", 0x006400},
      {"darkgrey", 0xa9a9a9},
      {"darkkhaki", 0xbdb76b},
      {"darkmagenta", 0x8b008b},
      {"darkolivegreen", 0x556b2f},
      {"darkorange", 0xff8c00},
      {"darkorchid", 0x9932cc},
      {"darkred", 0x8b0000},
      {"darksalmon", 0xe9967a},
      {"darkseagreen", 0x8fbc8f},
      {"darkslateblue", 0x483d8b},
      {"darkslategray", 0x2f4f4f},
      {"darkslategrey", 0x2f4f4f},
      {"darkturquoise", 0x00ced1},
      {"darkviolet", 0x9400d3},
      {"deeppink", 0xff1493},
      {"deepskyblue", 0x00bfff},
      {"dimgray", 0x696969},
      {"dimgrey", 0x696969},
      {"dodgerblue", 0x1e90ff},
      {"firebrick", 0xb22222},
      {"floralwhite", 0xfffaf0},
      {"forestgreen", 0x228b22},
      {"fuchsia", 0xff00ff},
      {"gainsboro", 0xdcdcdc},
      {"ghostwhite", 0xf8f8ff},
      {"gold", 0xffd700},
      {"goldenrod", 0xdaa520},
      {"gray", 0x808080},
      {"grey", 0x808080},
      {"green", 0x008000},
      {"greenyellow", 0xadff2f},
      {"honeydew", 0xf0fff0},
      {"hotpink", 0xff69b4},
      {"indianred", 0xcd5c5c},
      {"indigo", 0x4b0082},
      {"ivory", 0xfffff0},
      {"khaki", 0xf0e68c},
      {"lavender", 0xe6e6fa},
      {"lavenderblush", 0xfff0f5},
      {"lawngreen", 0x7cfc00},
      {"lemonchiffon", 0xfffacd},
      {"lightblue", 0xadd8e6},
      {"lightcoral", 0xf08080},
      {"lightcyan", 0xe0ffff},
      {"lightgoldenrodyellow", 0xfafad2},
      {"lightgray", 0xd3d3d3},
      {"lightgreen", 0x90ee90},
      {"lightgrey", 0xd3d3d3},
      {"lightpink", 0xffb6c1},
      {"lightsalmon", 0xffa07a},
      {"lightseagreen", 0x20b2aa},
      {"lightskyblue", 0x87cefa},
      {"lightslategray", 0x778899},
      {"lightslategrey", 0x778899},
      {"lightsteelblue", 0xb0c4de},
      {"lightyellow", 0xffffe0},
      {"lime", 0x00ff00},
      {"limegreen", 0x32cd32},
      {"linen", 0xfaf0e6},
      {"magenta", 0xff00ff},
      {"maroon", 0x800000},
      {"mediumaquamarine", 0x66cdaa},
      {"mediumblue", 0x0000cd},
      {"mediumorchid", 0xba55d3},
      {"mediumpurple", 0x9370db},
      {"mediumseagreen", 0x3cb371},
      {"mediumslateblue", 0x7b68ee},
      {"mediumspringgreen", 0x00fa9a},
      {"mediumturquoise", 0x48d1cc},
      {"mediumvioletred", 0xc71585},
      {"midnightblue", 0x191970},
      {"mintcream", 0xf5fffa},
      {"mistyrose", 0xffe4e1},
      {"moccasin", 0xffe4b5},
      {"navajowhite", 0xffdead},
      {"navy", 0x000080},
      {"oldlace", 0xfdf5e6},
      {"olive", 0x808000},
      {"olivedrab", 0x6b8e23},
      {"orange", 0xffa500},
      {"orangered", 0xff4500},
      {"orchid", 0xda70d6},
      {"palegoldenrod", 0xeee8aa},
      {"palegreen", 0x98fb98},
      {"paleturquoise", 0xafeeee},
      {"palevioletred", 0xdb7093},
      {"papayawhip", 0xffefd5},
      {"peachpuff", 0xffdab9},
      {"peru", 0xcd853f},
      {"pink", 0xffc0cb},
      {"plum", 0xdda0dd},
      {"powderblue", 0xb0e0e6},
      {"purple", 0x800080},
      {"rebeccapurple", 0x663399},
      {"red", 0xff0000},
      {"rosybrown", 0xbc8f8f},
      {"royalblue", 0x4169e1},
      {"saddlebrown", 0x8b4513},
      {"salmon", 0xfa8072},
      {"sandybrown", 0xf4a460},
      {"seagreen", 0x2e8b57},
      {"seashell", 0xfff5ee},
      {"sienna", 0xa0522d},
      {"silver", 0xc0c0c0},
      {"skyblue", 0x87ceeb},
      {"slateblue", 0x6a5acd},
      {"slategray", 0x708090},
      {"slategrey", 0x708090},
      {"snow", 0xfffafa},
      {"springgreen", 0x00ff7f},
      {"steelblue", 0x4682b4},
      {"tan", 0xd2b48c},
      {"teal", 0x008080},
      {"thistle", 0xd8bfd8},
      {"tomato", 0xff6347},
      {"turquoise", 0x40e0d0},
      {"violet", 0xee82ee},
      {"wheat", 0xf5deb3},
      {"white", 0xffffff},
      {"whitesmoke", 0xf5f5f5},
      {"yellow", 0xffff00},
      {"yellowgreen", 0x9acd32},
  };
  return names;
}

std::string Trimmed(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return std::string(text.substr(begin, end - begin));
}

std::string Lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

// nullopt for "none"; throws on anything that is not a plain colour.
std::optional<Color> ParseColor(std::string_view raw) {
  using uchar = unsigned char;
  std::string text = Trimmed(raw);
  std::string lower = Lowered(text);
  if (lower == "none" || lower == "transparent") return std::nullopt;
  auto hex = [&](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    throw std::invalid_argument("unsupported colour \"" + text + "\"");
  };
  if (lower.size() == 4 && lower[0] == '#')
    return Color{float(hex(lower[1]) * 17) / 255, float(hex(lower[2]) * 17) / 255,
                 float(hex(lower[3]) * 17) / 255, 1};
  if (lower.size() == 7 && lower[0] == '#')
    return Color{float(hex(lower[1]) * 16 + hex(lower[2])) / 255,
                 float(hex(lower[3]) * 16 + hex(lower[4])) / 255,
                 float(hex(lower[5]) * 16 + hex(lower[6])) / 255, 1};
  if (lower.size() == 5 && lower[0] == '#')  // #rgba
    return Color{float(hex(lower[1]) * 17) / 255, float(hex(lower[2]) * 17) / 255,
                 float(hex(lower[3]) * 17) / 255, float(hex(lower[4]) * 17) / 255};
  if (lower.size() == 9 && lower[0] == '#')  // #rrggbbaa
    return Color{float(hex(lower[1]) * 16 + hex(lower[2])) / 255,
                 float(hex(lower[3]) * 16 + hex(lower[4])) / 255,
                 float(hex(lower[5]) * 16 + hex(lower[6])) / 255,
                 float(hex(lower[7]) * 16 + hex(lower[8])) / 255};
  // rgb(), rgba(), hsl() and hsla(): three numbers and an optional alpha, separated by commas
  // or spaces (the alpha then after a slash), in either function whether or not it ends in a.
  size_t open = lower.find('(');
  std::string function = open == std::string::npos ? "" : lower.substr(0, open);
  if ((function == "rgb" || function == "rgba" || function == "hsl" || function == "hsla") &&
      lower.ends_with(")")) {
    std::string inner = lower.substr(open + 1, lower.size() - open - 2);
    std::replace(inner.begin(), inner.end(), '/', ',');
    Scanner in(inner);
    std::array<double, 4> value{0, 0, 0, 1};
    std::array<bool, 4> percent{};
    int count = 0;
    while (!in.AtEnd() && count < 4) {
      value[size_t(count)] = in.Number();
      if (in.Peek() == '%') {
        in.Take();
        percent[size_t(count)] = true;
      } else if (function.starts_with("hsl") && count == 0 && std::isalpha(uchar(in.Peek()))) {
        // a hue's unit: deg, or turn, rad and grad
        std::string unit;
        while (std::isalpha(uchar(in.Peek()))) unit += in.Take();
        if (unit == "turn")
          value[0] *= 360;
        else if (unit == "rad")
          value[0] *= 180 / std::numbers::pi;
        else if (unit == "grad")
          value[0] *= 0.9;
        else if (unit != "deg")
          throw std::invalid_argument("unsupported colour \"" + text + "\"");
      }
      ++count;
    }
    if (count < 3 || !in.AtEnd())
      throw std::invalid_argument("unsupported colour \"" + text + "\"");
    auto unit = [](double v) { return float(std::clamp(v, 0.0, 1.0)); };
    float alpha = count == 4 ? unit(percent[3] ? value[3] / 100 : value[3]) : 1;
    if (function.starts_with("rgb")) {
      auto channel = [&](size_t i) { return unit(percent[i] ? value[i] / 100 : value[i] / 255); };
      return Color{channel(0), channel(1), channel(2), alpha};
    }
    // hsl: the hue in degrees, saturation and lightness in percent (CSS's conversion).
    double hue = std::fmod(std::fmod(value[0], 360) + 360, 360) / 360;
    double saturation = std::clamp(value[1] / 100, 0.0, 1.0);
    double lightness = std::clamp(value[2] / 100, 0.0, 1.0);
    double q = lightness < 0.5 ? lightness * (1 + saturation)
                               : lightness + saturation - lightness * saturation;
    double p = 2 * lightness - q;
    auto toRgb = [&](double t) {
      t = t < 0 ? t + 1 : (t > 1 ? t - 1 : t);
      if (t < 1.0 / 6) return p + (q - p) * 6 * t;
      if (t < 0.5) return q;
      if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
      return p;
    };
    return Color{unit(toRgb(hue + 1.0 / 3)), unit(toRgb(hue)), unit(toRgb(hue - 1.0 / 3)), alpha};
  }
  if (auto named = NamedColors().find(lower); named != NamedColors().end())
    return Color{float(named->second >> 16) / 255, float((named->second >> 8) & 0xff) / 255,
                 float(named->second & 0xff) / 255, 1};
  throw std::invalid_argument("unsupported colour \"" + text + "\"");
}

// A fill or stroke as written: none, a colour, or currentColor (the element's `color`, which a
// child may set anew, so the keyword itself is what is inherited).
struct Paint {
  enum class Kind { None, Plain, Current };
  Kind kind = Kind::Plain;
  Color color{0, 0, 0, 1};
};

// nullopt for "inherit" (the inherited paint stays); throws as ParseColor does.
std::optional<Paint> ParsePaint(std::string_view raw) {
  std::string lower = Lowered(Trimmed(raw));
  if (lower == "inherit") return std::nullopt;
  if (lower == "currentcolor") return Paint{Paint::Kind::Current, {}};
  std::optional<Color> color = ParseColor(raw);
  if (!color) return Paint{Paint::Kind::None, {}};
  return Paint{Paint::Kind::Plain, *color};
}

// --- Transforms ------------------------------------------------------------------------------

Affine ParseTransform(std::string_view text) {
  Affine result;
  size_t pos = 0;
  while (true) {
    while (pos < text.size() &&
           (std::isspace(static_cast<unsigned char>(text[pos])) || text[pos] == ','))
      ++pos;
    if (pos >= text.size()) break;
    size_t open = text.find('(', pos), close = text.find(')', pos);
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
      throw std::invalid_argument("malformed transform \"" + std::string(text) + "\"");
    std::string name = Trimmed(text.substr(pos, open - pos));
    Scanner in(text.substr(open + 1, close - open - 1));
    std::vector<double> args;
    while (!in.AtEnd()) args.push_back(in.Number());
    auto want = [&](size_t low, size_t high) {
      if (args.size() < low || args.size() > high)
        throw std::invalid_argument("transform " + name + " has a wrong number of values");
    };
    Affine step;
    if (name == "matrix") {
      want(6, 6);
      step = {args[0], args[1], args[2], args[3], args[4], args[5]};
    } else if (name == "translate") {
      want(1, 2);
      step.e = args[0];
      step.f = args.size() > 1 ? args[1] : 0;
    } else if (name == "scale") {
      want(1, 2);
      step.a = args[0];
      step.d = args.size() > 1 ? args[1] : args[0];
    } else if (name == "rotate") {
      want(1, 3);
      if (args.size() == 2) want(1, 1);
      double r = args[0] * std::numbers::pi / 180;
      Affine rotate{std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0};
      if (args.size() == 3) {
        Affine to{1, 0, 0, 1, args[1], args[2]}, back{1, 0, 0, 1, -args[1], -args[2]};
        step = to.Then(rotate).Then(back);
      } else {
        step = rotate;
      }
    } else if (name == "skewX") {
      want(1, 1);
      step.c = std::tan(args[0] * std::numbers::pi / 180);
    } else if (name == "skewY") {
      want(1, 1);
      step.b = std::tan(args[0] * std::numbers::pi / 180);
    } else {
      throw std::invalid_argument("unsupported transform \"" + name + "\"");
    }
    result = result.Then(step);
    pos = close + 1;
  }
  return result;
}

// The path with the map applied to every point. Coordinates that overflow (transforms nested
// until they are infinite or not numbers) are refused here, before anything measures them.
Path Transformed(Path path, const Affine& map) {
  auto apply = [&map](Vec2& p) {
    double x = map.a * p.x + map.c * p.y + map.e, y = map.b * p.x + map.d * p.y + map.f;
    // Also false for NaN; checked in doubles, before a float could be asked to hold them.
    if (!(std::fabs(x) <= std::numeric_limits<float>::max()) ||
        !(std::fabs(y) <= std::numeric_limits<float>::max()))
      throw std::invalid_argument("its coordinates are out of range once transformed");
    p = {float(x), float(y)};
  };
  for (PathStep& step : path) {
    apply(step.a);
    apply(step.b);
    apply(step.c);
  }
  return path;
}

// --- Shapes of the basic elements ------------------------------------------------------------

// The whole ellipse as four quarter arcs, starting at its rightmost point.
Path EllipsePath(double cx, double cy, double rx, double ry) {
  PathWriter path;
  Vec2 start{float(cx + rx), float(cy)};
  path.MoveTo(start);
  path.EllipticArc({cx, cy}, rx, ry, 1, 0, 0, 2 * std::numbers::pi, start);
  path.Close();
  return path.Take();
}

// A rectangle, its corners rounded by quarter ellipses of radii rx and ry (each at most half
// its side, one standing for the other when only one is given).
Path RectPath(double x, double y, double w, double h, std::optional<double> rx,
              std::optional<double> ry) {
  double radiusX = std::clamp(rx.value_or(ry.value_or(0)), 0.0, w / 2);
  double radiusY = std::clamp(ry.value_or(rx.value_or(0)), 0.0, h / 2);
  PathWriter path;
  if (radiusX <= 0 || radiusY <= 0) {
    path.MoveTo({float(x), float(y)});
    path.LineTo({float(x + w), float(y)});
    path.LineTo({float(x + w), float(y + h)});
    path.LineTo({float(x), float(y + h)});
    path.Close();
    return path.Take();
  }
  constexpr double kQuarter = std::numbers::pi / 2;
  auto corner = [&](double cx, double cy, double from, float endX, float endY) {
    path.EllipticArc({cx, cy}, radiusX, radiusY, 1, 0, from, kQuarter, {endX, endY});
  };
  double left = x + radiusX, right = x + w - radiusX, top = y + radiusY, bottom = y + h - radiusY;
  path.MoveTo({float(left), float(y)});
  path.LineTo({float(right), float(y)});
  corner(right, top, -kQuarter, float(x + w), float(top));
  path.LineTo({float(x + w), float(bottom)});
  corner(right, bottom, 0, float(right), float(y + h));
  path.LineTo({float(left), float(y + h)});
  corner(left, bottom, kQuarter, float(x), float(bottom));
  path.LineTo({float(x), float(top)});
  corner(left, top, 2 * kQuarter, float(left), float(y));
  path.Close();
  return path.Take();
}

// Twice the signed area of a ring (shoelace), in doubles.
double TwiceArea(const Ring& ring) {
  double sum = 0;
  for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
    sum += double(ring[j].x) * ring[i].y - double(ring[i].x) * ring[j].y;
  return sum;
}

// --- Document walk ---------------------------------------------------------------------------

struct Style {
  Paint fill;  // black when nothing says otherwise
  std::optional<Paint> stroke;
  Color color{0, 0, 0, 1};  // the `color` property, which currentColor stands for
  float fillOpacity = 1;
  float strokeOpacity = 1;
  float opacity = 1;       // the element's and its groups', multiplied
  double strokeWidth = 1;  // user units, before the transform
  FillRule fillRule = FillRule::NonZero;
  bool outline = false;
  Affine map;

  // The colour a paint comes to here; nullopt for none.
  std::optional<Color> Resolve(const Paint& paint) const {
    switch (paint.kind) {
      case Paint::Kind::None:
        return std::nullopt;
      case Paint::Kind::Plain:
        return paint.color;
      case Paint::Kind::Current:
        if (color.a <= 0) return std::nullopt;  // color: transparent
        return color;
    }
    return std::nullopt;
  }
};

// The value of a presentation property: from the style attribute, else the attribute.
std::optional<std::string> Property(const pugi::xml_node& node, std::string_view name) {
  std::string_view style = node.attribute("style").value();
  std::optional<std::string> found;
  size_t pos = 0;
  while (pos < style.size()) {
    size_t end = style.find(';', pos);
    if (end == std::string_view::npos) end = style.size();
    std::string_view item = style.substr(pos, end - pos);
    size_t colon = item.find(':');
    if (colon != std::string_view::npos && Trimmed(item.substr(0, colon)) == name)
      found = Trimmed(item.substr(colon + 1));
    pos = end + 1;
  }
  if (found) return found;
  if (pugi::xml_attribute attribute = node.attribute(std::string(name).c_str()))
    return std::string(attribute.value());
  return std::nullopt;
}

// The presentation properties an element's style is read from, gathered in one pass over its
// attributes and its style attribute: for each, what Property gives, without looking every
// name up among the attributes again (a picture's thousands of elements each ask for eight).
class Presentation {
 public:
  enum Name {
    kColor,
    kFill,
    kStroke,
    kFillOpacity,
    kStrokeOpacity,
    kOpacity,
    kStrokeWidth,
    kFillRule,
    kNames
  };

  explicit Presentation(const pugi::xml_node& node) {
    std::string_view style;
    bool styled = false;
    // The first attribute of a name, as node.attribute() finds it.
    for (pugi::xml_attribute attribute : node.attributes()) {
      std::string_view name = attribute.name();
      if (name == "style") {
        if (!styled) style = attribute.value();
        styled = true;
      } else if (int index = Index(name); index >= 0 && !attributes_[size_t(index)]) {
        attributes_[size_t(index)] = attribute.value();
      }
    }
    // The last declaration of a name in the style attribute.
    size_t pos = 0;
    while (pos < style.size()) {
      size_t end = style.find(';', pos);
      if (end == std::string_view::npos) end = style.size();
      std::string_view item = style.substr(pos, end - pos);
      size_t colon = item.find(':');
      if (colon != std::string_view::npos)
        if (int index = Index(Trimmed(item.substr(0, colon))); index >= 0)
          declared_[size_t(index)] = Trimmed(item.substr(colon + 1));
      pos = end + 1;
    }
  }

  std::optional<std::string> operator[](Name name) const {
    if (declared_[name]) return declared_[name];
    if (attributes_[name]) return std::string(*attributes_[name]);
    return std::nullopt;
  }

 private:
  static int Index(std::string_view name) {
    static constexpr std::array<std::string_view, kNames> kSpelled{
        "color",          "fill",    "stroke",       "fill-opacity",
        "stroke-opacity", "opacity", "stroke-width", "fill-rule"};
    for (size_t i = 0; i < kSpelled.size(); ++i)
      if (kSpelled[i] == name) return int(i);
    return -1;
  }

  std::array<std::optional<std::string_view>, kNames> attributes_;
  std::array<std::optional<std::string>, kNames> declared_;
};

double Attribute(const pugi::xml_node& node, const char* name, double fallback) {
  pugi::xml_attribute attribute = node.attribute(name);
  if (!attribute) return fallback;
  Scanner in(attribute.value());
  double value = in.Number();
  if (!in.AtEnd()) {
    std::string rest = Trimmed(std::string_view(attribute.value()));
    if (!rest.ends_with("px"))
      throw std::invalid_argument(std::string("unsupported ") + name + " \"" + attribute.value() +
                                  "\"");
  }
  return value;
}

std::optional<double> OptionalAttribute(const pugi::xml_node& node, const char* name) {
  if (!node.attribute(name)) return std::nullopt;
  return Attribute(node, name, 0);
}

// Line numbers of places in the text, counted on demand. Places asked for in increasing order
// (the elements of a walk) cost one pass over the text in all; an earlier place counts afresh.
class LineCounter {
 public:
  explicit LineCounter(std::string_view text) : text_(text) {}
  int LineAt(size_t offset) {
    offset = std::min(offset, text_.size());
    if (offset < at_) at_ = 0, line_ = 1;
    for (const char* p = text_.data() + at_;
         (p = static_cast<const char*>(std::memchr(p, '\n', offset - size_t(p - text_.data()))));
         ++p)
      ++line_;
    at_ = offset;
    return line_;
  }

 private:
  std::string_view text_;
  size_t at_ = 0;
  int line_ = 1;
};

class Walker {
 public:
  Walker(std::string_view text, const std::string& name, SvgLoad& load)
      : name_(name), load_(load), lines_(text) {}

  void Start(SvgPicture& picture) {
    picture_ = &picture;
    double side = std::max(picture.viewWidth, picture.viewHeight);
    tolerance_ = kFlatness * side;
    flattener_ = Flattener(tolerance_, kMostPicturePoints, kLongestPicture * side);
  }

  void Element(const pugi::xml_node& node, Style style, int depth = 0) {
    std::string_view tag = node.name();
    if (depth > kDeepestNesting) {
      current_ = node;
      throw std::invalid_argument("groups are nested too deeply");
    }
    if (tag.find(':') != std::string_view::npos) return;  // editor data of another namespace
    if (tag == "defs" || tag == "title" || tag == "desc" || tag == "metadata" || tag == "style" ||
        tag == "symbol")  // a symbol draws only through a <use>
      return;
    Inherit(node, style);
    if (tag == "svg" || tag == "g") {
      Children(node, style, depth);
      return;
    }
    if (tag == "use") return Use(node, style, depth);
    Path path;
    bool onlyLines = false;  // an element without area: it can only outline
    if (tag == "path") {
      path = ParsePathData(node.attribute("d").value());
    } else if (tag == "polygon" || tag == "polyline") {
      Scanner in(node.attribute("points").value());
      PathWriter writer;
      bool first = true;
      while (!in.AtEnd()) {
        double x = in.Number(), y = in.Number();
        if (first)
          writer.MoveTo({float(x), float(y)});
        else
          writer.LineTo({float(x), float(y)});
        first = false;
      }
      if (tag == "polygon" && !first) writer.Close();
      path = writer.Take();
    } else if (tag == "line") {
      PathWriter writer;
      writer.MoveTo({float(Attribute(node, "x1", 0)), float(Attribute(node, "y1", 0))});
      writer.LineTo({float(Attribute(node, "x2", 0)), float(Attribute(node, "y2", 0))});
      path = writer.Take();
      onlyLines = true;
    } else if (tag == "rect") {
      double x = Attribute(node, "x", 0), y = Attribute(node, "y", 0);
      double w = Attribute(node, "width", 0), h = Attribute(node, "height", 0);
      if (w > 0 && h > 0)
        path = RectPath(x, y, w, h, OptionalAttribute(node, "rx"), OptionalAttribute(node, "ry"));
    } else if (tag == "circle") {
      double r = Attribute(node, "r", 0);
      if (r > 0) path = EllipsePath(Attribute(node, "cx", 0), Attribute(node, "cy", 0), r, r);
    } else if (tag == "ellipse") {
      double rx = Attribute(node, "rx", 0), ry = Attribute(node, "ry", 0);
      if (rx > 0 && ry > 0)
        path = EllipsePath(Attribute(node, "cx", 0), Attribute(node, "cy", 0), rx, ry);
    } else if (tag == "text" || tag == "image" || tag == "switch" || tag == "foreignObject" ||
               tag == "a") {
      throw std::invalid_argument("unsupported element");
    } else {
      return;  // gradients, filters and the like outside defs draw nothing themselves
    }
    path = Transformed(std::move(path), style.map);
    std::vector<Ring> rings = flattener_.Flatten(path);

    std::optional<Color> fill = style.Resolve(style.fill);
    if (fill) fill->a *= style.fillOpacity * style.opacity;
    std::optional<Color> stroke = style.stroke ? style.Resolve(*style.stroke) : std::nullopt;
    if (stroke) stroke->a *= style.strokeOpacity * style.opacity;
    // The stroke's width scales with the transform (by the square root of its area's scale).
    const Affine& m = style.map;
    double width = style.strokeWidth * std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
    bool stroked = stroke && stroke->a > 0 && width > 0 && std::isfinite(width);
    auto outline = [&](Color color, float lineWidth) {
      SvgShape shape{
          node.attribute("id").value(), color, rings, LineOf(node), path, style.fillRule};
      shape.lineWidth = lineWidth;
      picture_->outline.push_back(std::move(shape));
    };
    if (style.outline || !fill || onlyLines) {
      // In the outline group a stroked element is its lines only (the group's convention: its
      // shapes outline the parts, whatever fill they inherit); one without a stroke is line
      // art drawn as a fill.
      if (fill && !onlyLines && fill->a > 0 && !(style.outline && stroked)) outline(*fill, 0);
      if (stroked) outline(*stroke, float(width));
      return;
    }
    // A part must have room for a tap: a ring of three points or more with an area above that
    // of a square one flattening tolerance wide. Anything thinner is left out, with a warning.
    std::vector<Ring> filled = rings;
    std::erase_if(filled, [](const Ring& ring) { return ring.size() < 3; });
    double least = 2 * tolerance_ * tolerance_;
    bool hasArea = std::any_of(filled.begin(), filled.end(), [&](const Ring& ring) {
      return std::fabs(TwiceArea(ring)) > least;
    });
    if (!hasArea) {
      load_.warnings.push_back(
          fmt::format("{}: {}: the shape has no area; skipped", name_, Describe(node)));
      if (stroked) outline(*stroke, float(width));
      return;
    }
    if (LineArt(filled, *fill)) {
      outline(*fill, 0);
    } else {
      SvgShape shape{node.attribute("id").value(),
                     *fill,
                     std::move(filled),
                     LineOf(node),
                     path,
                     style.fillRule};
      picture_->parts.push_back(std::move(shape));
    }
    if (stroked) outline(*stroke, float(width));
  }

  // A dark filled shape that is only a line: thin against its length (its mean width, twice
  // its area over its perimeter, under kLineArtWidth of the view's larger side, and its
  // perimeter's square over 30 times its area, as for a strip six times longer than wide).
  // Line art drawn as filled shapes belongs with the outline, not among the parts to colour.
  bool LineArt(const std::vector<Ring>& rings, Color fill) const {
    // Dark in every channel: near black, dark grey or brown; a deep blue stripe is a part.
    if (std::max({fill.r, fill.g, fill.b}) > kLineArtDarkness || fill.a < 0.5f) return false;
    double area = 0, perimeter = 0;
    for (const Ring& ring : rings) {
      area += std::fabs(TwiceArea(ring)) / 2;
      for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
        perimeter += std::hypot(double(ring[i].x) - ring[j].x, double(ring[i].y) - ring[j].y);
    }
    if (!(area > 0)) return false;
    double side = tolerance_ / kFlatness;
    return 2 * area / perimeter < kLineArtWidth * side && perimeter * perimeter > 30 * area;
  }

  // Reads the element's own presentation properties over what its groups gave it.
  void Inherit(const pugi::xml_node& node, Style& style) {
    current_ = node;
    if (auto transform = node.attribute("transform"))
      style.map = style.map.Then(ParseTransform(transform.value()));
    Presentation properties(node);
    // The element's own colour first: its currentColor means that one.
    if (auto color = properties[Presentation::kColor]) {
      std::string lower = Lowered(Trimmed(*color));
      if (lower != "inherit" && lower != "currentcolor")
        style.color = ParseColor(*color).value_or(Color{0, 0, 0, 0});
    }
    if (auto fill = properties[Presentation::kFill])
      if (auto paint = PaintOf(*fill, node)) style.fill = *paint;
    if (auto stroke = properties[Presentation::kStroke])
      if (auto paint = PaintOf(*stroke, node)) style.stroke = *paint;
    auto fraction = [](const std::string& text) {
      Scanner in(text);
      double value = in.Number();
      if (in.Peek() == '%') value /= 100;
      return float(std::clamp(value, 0.0, 1.0));
    };
    if (auto opacity = properties[Presentation::kFillOpacity];
        opacity && Trimmed(*opacity) != "inherit")
      style.fillOpacity = fraction(*opacity);
    if (auto opacity = properties[Presentation::kStrokeOpacity];
        opacity && Trimmed(*opacity) != "inherit")
      style.strokeOpacity = fraction(*opacity);
    if (auto opacity = properties[Presentation::kOpacity];
        opacity && Trimmed(*opacity) != "inherit")
      style.opacity *= fraction(*opacity);
    if (auto width = properties[Presentation::kStrokeWidth];
        width && Trimmed(*width) != "inherit") {
      Scanner in(*width);
      double value = in.Number();
      std::string rest = Trimmed(std::string_view(*width));
      if (!in.AtEnd() && !rest.ends_with("px"))
        throw std::invalid_argument("unsupported stroke-width \"" + *width + "\"");
      style.strokeWidth = std::max(0.0, value);
    }
    if (auto rule = properties[Presentation::kFillRule]) {
      std::string lower = Lowered(Trimmed(*rule));
      if (lower == "evenodd")
        style.fillRule = FillRule::EvenOdd;
      else if (lower == "nonzero")
        style.fillRule = FillRule::NonZero;
      else if (lower != "inherit")
        throw std::invalid_argument("unsupported fill-rule \"" + *rule + "\"");
    }
    if (std::string_view(node.attribute("id").value()) == "outline") style.outline = true;
  }

  void Children(const pugi::xml_node& node, const Style& style, int depth) {
    for (const pugi::xml_node& child : node.children())
      if (child.type() == pugi::node_element) Element(child, style, depth + 1);
  }

  // A <use>: the element it names drawn here, moved by x and y, with this element's style
  // under its own. A symbol draws as a group. References that come back to an element being
  // drawn are refused, and so are more than kMostUses in one picture (a few references to
  // references can otherwise multiply a file's size many times over).
  void Use(const pugi::xml_node& node, Style style, int depth) {
    pugi::xml_node target = Referenced(node);
    if (!target) {
      load_.warnings.push_back(
          fmt::format("{}: {}: refers to no element; skipped", name_, Describe(node)));
      return;
    }
    if (++uses_ > kMostUses)
      throw std::invalid_argument(fmt::format("more than {} references in all", kMostUses));
    if (std::find(using_.begin(), using_.end(), target) != using_.end())
      throw std::invalid_argument("the reference refers back to itself");
    Affine move;
    move.e = Attribute(node, "x", 0);
    move.f = Attribute(node, "y", 0);
    style.map = style.map.Then(move);
    using_.push_back(target);
    std::string_view tag = target.name();
    if (tag == "symbol") {
      Inherit(target, style);
      Children(target, style, depth + 1);
    } else {
      Element(target, style, depth + 1);
    }
    using_.pop_back();
    current_ = node;
  }

  pugi::xml_node Referenced(const pugi::xml_node& node) {
    std::string_view href = node.attribute("href").value();
    if (href.empty()) href = node.attribute("xlink:href").value();
    if (!href.starts_with("#")) return {};
    auto found = ids_.find(std::string(href.substr(1)));
    return found == ids_.end() ? pugi::xml_node() : found->second;
  }

  // A paint value; a reference to a gradient paints as the mean of its stops' colours (with a
  // warning: a flat picture shows one colour per part), a missing reference as its fallback
  // colour or nothing. Patterns and other references are not supported.
  std::optional<Paint> PaintOf(const std::string& value, const pugi::xml_node& node) {
    std::string text = Trimmed(value);
    if (!Lowered(text).starts_with("url(")) return ParsePaint(text);
    size_t close = text.find(')');
    if (close == std::string::npos)
      throw std::invalid_argument("unsupported paint \"" + text + "\"");
    std::string ref = Trimmed(std::string_view(text).substr(4, close - 4));
    if (ref.size() >= 2 && (ref.front() == '"' || ref.front() == '\'') && ref.back() == ref.front())
      ref = ref.substr(1, ref.size() - 2);
    std::string fallback = Trimmed(std::string_view(text).substr(close + 1));
    auto found = ref.starts_with("#") ? ids_.find(ref.substr(1)) : ids_.end();
    if (found == ids_.end()) {
      if (!fallback.empty()) return ParsePaint(fallback);
      load_.warnings.push_back(fmt::format(
          "{}: {}: the paint \"{}\" refers to nothing; not painted", name_, Describe(node), text));
      return Paint{Paint::Kind::None, {}};
    }
    std::string_view kind = found->second.name();
    if (kind != "linearGradient" && kind != "radialGradient")
      throw std::invalid_argument("unsupported paint \"" + text + "\": a <" + std::string(kind) +
                                  ">");
    // The stops, from this gradient or the ones it takes them from (href), a few links deep.
    pugi::xml_node gradient = found->second;
    for (int link = 0; link < 8 && gradient && !gradient.child("stop"); ++link)
      gradient = Referenced(gradient);
    double r = 0, g = 0, b = 0, a = 0;
    int stops = 0;
    for (pugi::xml_node stop = gradient ? gradient.child("stop") : pugi::xml_node(); stop;
         stop = stop.next_sibling("stop")) {
      Color color = Color{0, 0, 0, 1};
      if (auto stopColor = Property(stop, "stop-color"))
        color = ParseColor(*stopColor).value_or(Color{0, 0, 0, 0});
      if (auto opacity = Property(stop, "stop-opacity"))
        color.a *= float(std::clamp(Scanner(*opacity).Number(), 0.0, 1.0));
      r += color.r;
      g += color.g;
      b += color.b;
      a += color.a;
      ++stops;
    }
    if (stops == 0) return Paint{Paint::Kind::None, {}};
    Color mean{float(r / stops), float(g / stops), float(b / stops), float(a / stops)};
    load_.warnings.push_back(
        fmt::format("{}: {}: the gradient \"{}\" paints as its mean colour #{:02x}{:02x}{:02x}",
                    name_, Describe(node), ref, int(std::lround(mean.r * 255)),
                    int(std::lround(mean.g * 255)), int(std::lround(mean.b * 255))));
    return Paint{Paint::Kind::Plain, mean};
  }

  // Every element with an id, for references; the first of a repeated id wins.
  void IndexIds(const pugi::xml_node& root) {
    struct Collect : pugi::xml_tree_walker {
      std::unordered_map<std::string, pugi::xml_node>* ids;
      bool for_each(pugi::xml_node& node) override {
        if (node.type() == pugi::node_element)
          if (const char* id = node.attribute("id").value(); *id) ids->emplace(id, node);
        return true;
      }
    } collect;
    collect.ids = &ids_;
    pugi::xml_node start = root;
    start.traverse(collect);
    ids_.emplace(root.attribute("id").value(), root);
    ids_.erase("");
  }

  int LineOf(const pugi::xml_node& node) { return lines_.LineAt(size_t(node.offset_debug())); }
  int LineAt(size_t offset) { return lines_.LineAt(offset); }
  std::string Describe(const pugi::xml_node& node) {
    std::string id = node.attribute("id").value();
    return fmt::format("line {}, <{}{}>", LineOf(node), node.name(),
                       id.empty() ? "" : " id=\"" + id + "\"");
  }
  const pugi::xml_node& current() const { return current_; }
  void SetCurrent(const pugi::xml_node& node) { current_ = node; }

 private:
  const std::string& name_;
  SvgLoad& load_;
  SvgPicture* picture_ = nullptr;
  LineCounter lines_;
  double tolerance_ = 1;
  Flattener flattener_{1, 0, 0};
  pugi::xml_node current_;
  std::unordered_map<std::string, pugi::xml_node> ids_;
  std::vector<pugi::xml_node> using_;  // the references being drawn, outermost first
  int uses_ = 0;
};

}  // namespace

namespace {

struct Box {
  float minX = std::numeric_limits<float>::max(), minY = minX;
  float maxX = std::numeric_limits<float>::lowest(), maxY = maxX;
  bool Holds(Vec2 p) const { return p.x >= minX && p.x <= maxX && p.y >= minY && p.y <= maxY; }
  bool Overlaps(const Box& other) const {
    return minX <= other.maxX && other.minX <= maxX && minY <= other.maxY && other.minY <= maxY;
  }
};

Box BoxOf(const std::vector<Ring>& rings) {
  Box box;
  for (const Ring& ring : rings)
    for (Vec2 p : ring) {
      box.minX = std::min(box.minX, p.x);
      box.maxX = std::max(box.maxX, p.x);
      box.minY = std::min(box.minY, p.y);
      box.maxY = std::max(box.maxY, p.y);
    }
  return box;
}

// For each box, the later boxes (by index) that overlap it, in increasing order. The boxes are
// swept in order of their left edges, each met against the boxes still open across it, so that
// a picture of many small parts costs about its overlaps rather than every pair. A box that is
// empty or not a number (which overlaps nothing) is left out of the sweep.
std::vector<std::vector<size_t>> LaterOverlaps(const std::vector<Box>& boxes) {
  std::vector<std::vector<size_t>> later(boxes.size());
  std::vector<size_t> byLeft;
  for (size_t i = 0; i < boxes.size(); ++i)
    if (boxes[i].minX <= boxes[i].maxX && boxes[i].minY <= boxes[i].maxY) byLeft.push_back(i);
  std::sort(byLeft.begin(), byLeft.end(), [&](size_t a, size_t b) {
    return boxes[a].minX < boxes[b].minX || (boxes[a].minX == boxes[b].minX && a < b);
  });
  std::vector<size_t> open;  // boxes whose right edge the sweep has not passed
  for (size_t i : byLeft) {
    const Box& box = boxes[i];
    std::erase_if(open, [&](size_t j) { return boxes[j].maxX < box.minX; });
    for (size_t j : open)
      if (box.Overlaps(boxes[j])) later[std::min(i, j)].push_back(std::max(i, j));
    open.push_back(i);
  }
  for (std::vector<size_t>& found : later) std::sort(found.begin(), found.end());
  return later;
}

// Leaves out the parts that no tap can reach: those of which every point of a sampling grid
// (cells of a thousandth of the view's larger side, at most 64 by 64 over the part's bounds)
// that lies inside the part lies inside some part drawn after it, by the same winding test the
// point query makes. Such a part cannot be seen either, so it gets no swatch and no number,
// and the level can still be finished. A part too thin for any grid point to fall inside it is
// kept.
void DropCoveredParts(SvgPicture& picture, const std::string& name,
                      std::vector<std::string>* warnings) {
  std::vector<Box> boxes;
  for (const SvgShape& part : picture.parts) boxes.push_back(BoxOf(part.rings));
  std::vector<std::vector<size_t>> later = LaterOverlaps(boxes);
  double spacing = std::max(picture.viewWidth, picture.viewHeight) * kFlatness;
  std::vector<bool> dropped(picture.parts.size(), false);
  for (size_t i = 0; i < picture.parts.size(); ++i) {
    const Box& box = boxes[i];
    const std::vector<size_t>& covers = later[i];
    if (covers.empty()) continue;
    const SvgShape& part = picture.parts[i];
    int columns = std::clamp(int(std::ceil((box.maxX - box.minX) / spacing)), 2, 64);
    int rows = std::clamp(int(std::ceil((box.maxY - box.minY) / spacing)), 2, 64);
    bool sampled = false, seen = false;
    for (int row = 0; row < rows && !seen; ++row)
      for (int column = 0; column < columns && !seen; ++column) {
        Vec2 p{box.minX + (box.maxX - box.minX) * (float(column) + 0.5f) / float(columns),
               box.minY + (box.maxY - box.minY) * (float(row) + 0.5f) / float(rows)};
        if (!InsideRings(part.rings, p, part.fillRule)) continue;
        sampled = true;
        seen = std::none_of(covers.begin(), covers.end(), [&](size_t j) {
          const SvgShape& cover = picture.parts[j];
          return boxes[j].Holds(p) && InsideRings(cover.rings, p, cover.fillRule);
        });
      }
    if (!sampled || seen) continue;
    dropped[i] = true;
    warnings->push_back(fmt::format(
        "{}: line {}{}: covered by the parts drawn after it, so no tap can reach it; dropped", name,
        part.line, part.id.empty() ? "" : ", id \"" + part.id + "\""));
  }
  size_t kept = 0;
  for (size_t i = 0; i < picture.parts.size(); ++i)
    if (!dropped[i]) {
      if (kept != i) picture.parts[kept] = std::move(picture.parts[i]);
      ++kept;
    }
  picture.parts.resize(kept);
}

}  // namespace

SvgLoad ParseSvgPicture(std::string_view text, const std::string& name) {
  pugi::xml_document document;
  pugi::xml_parse_result parsed = document.load_buffer(text.data(), text.size());
  SvgLoad load;
  SvgPicture picture;
  Walker walker(text, name, load);
  if (!parsed) {
    load.error = fmt::format("{}: line {}: not well-formed XML: {}", name,
                             walker.LineAt(size_t(parsed.offset)), parsed.description());
    return load;
  }
  pugi::xml_node root = document.document_element();
  if (std::string_view(root.name()) != "svg") {
    load.error = fmt::format("{}: line {}, <{}>: the root element is not <svg>", name,
                             walker.LineOf(root), root.name());
    return load;
  }
  try {
    walker.SetCurrent(root);
    if (pugi::xml_attribute box = root.attribute("viewBox")) {
      Scanner in(box.value());
      picture.viewLeft = float(in.Number());
      picture.viewTop = float(in.Number());
      picture.viewWidth = float(in.Number());
      picture.viewHeight = float(in.Number());
    } else {
      picture.viewWidth = float(Attribute(root, "width", 0));
      picture.viewHeight = float(Attribute(root, "height", 0));
    }
    if (!(picture.viewWidth > 0 && picture.viewHeight > 0))
      throw std::invalid_argument("no viewBox or size with a positive width and height");
    // Fitting the view to a unit divides by its sides: a side so small that this overflows
    // would make every coordinate infinite.
    if (!std::isfinite(1 / picture.viewWidth) || !std::isfinite(1 / picture.viewHeight))
      throw std::invalid_argument("the view is too small to be fitted");
    walker.Start(picture);
    walker.IndexIds(root);
    walker.Element(root, Style{});
  } catch (const std::invalid_argument& error) {
    load.error = fmt::format("{}: {}: {}", name, walker.Describe(walker.current()), error.what());
    return load;
  }
  if (picture.parts.empty()) {
    load.error = fmt::format("{}: the picture has no filled parts", name);
    return load;
  }
  DropCoveredParts(picture, name, &load.warnings);
  load.picture = std::move(picture);
  return load;
}

SvgLoad LoadSvgPicture(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    SvgLoad load;
    load.error = file.string() + ": cannot be read";
    return load;
  }
  std::stringstream text;
  text << in.rdbuf();
  return ParseSvgPicture(text.str(), file.string());
}

}  // namespace mt
