// SVG reading for pictures. The XML goes through pugixml; the path-data grammar, the colour
// forms and the transform list are read here: the few forms a picture uses are small, and the
// SVG parsing libraries packaged for this system sit on another XML reader.
#include "platform/render/svg_picture.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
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
  Vec2 Apply(double x, double y) const {
    return {float(a * x + c * y + e), float(b * x + d * y + f)};
  }
};

// --- Number scanning -------------------------------------------------------------------------

constexpr double kLargestNumber = 1e7;
// Groups inside groups beyond this are refused rather than walked on the call stack.
constexpr int kDeepestNesting = 64;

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
    std::string token(text_.substr(start, pos_ - start));
    double value = std::strtod(token.c_str(), nullptr);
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

// --- Path flattening -------------------------------------------------------------------------

int SegmentsFor(double length) {
  return std::clamp(int(std::ceil(length / 4.0)), 4, 48);
}

double Distance(Vec2 a, Vec2 b) {
  return std::hypot(double(b.x - a.x), double(b.y - a.y));
}

class PathBuilder {
 public:
  void MoveTo(Vec2 p) {
    Finish();
    current_ = start_ = p;
    ring_.push_back(p);
  }
  void LineTo(Vec2 p) {
    if (ring_.empty()) ring_.push_back(current_);
    ring_.push_back(p);
    current_ = p;
  }
  void Cubic(Vec2 c1, Vec2 c2, Vec2 end) {
    Vec2 p0 = current_;
    int n = SegmentsFor(Distance(p0, c1) + Distance(c1, c2) + Distance(c2, end));
    for (int i = 1; i <= n; ++i) {
      double t = double(i) / n, u = 1 - t;
      double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
      LineTo({float(w0 * p0.x + w1 * c1.x + w2 * c2.x + w3 * end.x),
              float(w0 * p0.y + w1 * c1.y + w2 * c2.y + w3 * end.y)});
    }
    current_ = end;
  }
  void Quadratic(Vec2 c, Vec2 end) {
    Vec2 p0 = current_;
    int n = SegmentsFor(Distance(p0, c) + Distance(c, end));
    for (int i = 1; i <= n; ++i) {
      double t = double(i) / n, u = 1 - t;
      LineTo({float(u * u * p0.x + 2 * u * t * c.x + t * t * end.x),
              float(u * u * p0.y + 2 * u * t * c.y + t * t * end.y)});
    }
    current_ = end;
  }
  // The endpoint arc of SVG, converted to its centre form and flattened.
  void Arc(double rx, double ry, double rotationDegrees, bool large, bool sweep, Vec2 end) {
    Vec2 p0 = current_;
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    if (rx == 0 || ry == 0 || (p0.x == end.x && p0.y == end.y)) {
      LineTo(end);
      return;
    }
    double phi = rotationDegrees * std::numbers::pi / 180, cs = std::cos(phi), sn = std::sin(phi);
    double dx = (p0.x - end.x) / 2.0, dy = (p0.y - end.y) / 2.0;
    double x1 = cs * dx + sn * dy, y1 = -sn * dx + cs * dy;
    double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    if (lambda > 1) {
      rx *= std::sqrt(lambda);
      ry *= std::sqrt(lambda);
    }
    double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    double k = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0;
    if (large == sweep) k = -k;
    double cx1 = k * rx * y1 / ry, cy1 = -k * ry * x1 / rx;
    double cx = cs * cx1 - sn * cy1 + (p0.x + end.x) / 2.0;
    double cy = sn * cx1 + cs * cy1 + (p0.y + end.y) / 2.0;
    auto angle = [](double ux, double uy, double vx, double vy) {
      return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    double theta = angle(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
    double delta = angle((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
    if (!sweep && delta > 0) delta -= 2 * std::numbers::pi;
    if (sweep && delta < 0) delta += 2 * std::numbers::pi;
    int n = SegmentsFor(std::fabs(delta) * std::max(rx, ry));
    for (int i = 1; i < n; ++i) {
      double t = theta + delta * i / n;
      double ex = rx * std::cos(t), ey = ry * std::sin(t);
      LineTo({float(cs * ex - sn * ey + cx), float(sn * ex + cs * ey + cy)});
    }
    LineTo(end);
  }
  void Close() {
    Finish();
    current_ = start_;
  }
  std::vector<Ring> Take() {
    Finish();
    return std::move(rings_);
  }
  Vec2 current() const { return current_; }

 private:
  void Finish() {
    if (ring_.size() > 1 && ring_.front() == ring_.back()) ring_.pop_back();
    if (ring_.size() >= 2) rings_.push_back(std::move(ring_));  // a line still outlines
    ring_.clear();
  }
  Vec2 current_, start_;
  Ring ring_;
  std::vector<Ring> rings_;
};

}  // namespace

std::vector<Ring> FlattenPathData(std::string_view data) {
  Scanner in(data);
  PathBuilder path;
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
  if (lower.starts_with("rgb(") && lower.ends_with(")")) {
    Scanner in(std::string_view(lower).substr(4, lower.size() - 5));
    std::array<float, 3> channel{};
    for (float& value : channel) {
      double number = in.Number();
      bool percent = in.Peek() == '%';
      if (percent) in.Take();
      value = float(std::clamp(percent ? number / 100 : number / 255, 0.0, 1.0));
    }
    if (!in.AtEnd()) throw std::invalid_argument("unsupported colour \"" + text + "\"");
    return Color{channel[0], channel[1], channel[2], 1};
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

// --- Document walk ---------------------------------------------------------------------------

struct Style {
  Paint fill;  // black when nothing says otherwise
  std::optional<Paint> stroke;
  Color color{0, 0, 0, 1};  // the `color` property, which currentColor stands for
  float fillOpacity = 1;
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

std::vector<Ring> Ellipse(double cx, double cy, double rx, double ry) {
  int n = SegmentsFor(2 * std::numbers::pi * std::max(rx, ry));
  n = std::max(n, 16);
  Ring ring;
  for (int i = 0; i < n; ++i) {
    double t = 2 * std::numbers::pi * i / n;
    ring.push_back({float(cx + rx * std::cos(t)), float(cy + ry * std::sin(t))});
  }
  return {ring};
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
  Walker(std::string_view text, SvgPicture& picture) : picture_(picture), lines_(text) {}

  void Element(const pugi::xml_node& node, Style style, int depth = 0) {
    std::string_view tag = node.name();
    if (depth > kDeepestNesting) {
      current_ = node;
      throw std::invalid_argument("groups are nested too deeply");
    }
    if (tag.find(':') != std::string_view::npos) return;  // editor data of another namespace
    if (tag == "defs" || tag == "title" || tag == "desc" || tag == "metadata" || tag == "style")
      return;
    current_ = node;
    if (auto transform = node.attribute("transform"))
      style.map = style.map.Then(ParseTransform(transform.value()));
    // The element's own colour first: its currentColor means that one.
    if (auto color = Property(node, "color")) {
      std::string lower = Lowered(Trimmed(*color));
      if (lower != "inherit" && lower != "currentcolor")
        style.color = ParseColor(*color).value_or(Color{0, 0, 0, 0});
    }
    if (auto fill = Property(node, "fill"))
      if (auto paint = ParsePaint(*fill)) style.fill = *paint;
    if (auto stroke = Property(node, "stroke"))
      if (auto paint = ParsePaint(*stroke)) style.stroke = *paint;
    if (auto opacity = Property(node, "fill-opacity"))
      style.fillOpacity = float(std::clamp(Scanner(*opacity).Number(), 0.0, 1.0));
    if (std::string_view(node.attribute("id").value()) == "outline") style.outline = true;

    if (tag == "svg" || tag == "g") {
      for (const pugi::xml_node& child : node.children())
        if (child.type() == pugi::node_element) Element(child, style, depth + 1);
      return;
    }
    std::vector<Ring> rings;
    bool onlyLines = false;  // an element without area: it can only outline
    if (tag == "path") {
      rings = FlattenPathData(node.attribute("d").value());
    } else if (tag == "polygon" || tag == "polyline") {
      Scanner in(node.attribute("points").value());
      Ring ring;
      while (!in.AtEnd()) {
        double x = in.Number(), y = in.Number();
        ring.push_back({float(x), float(y)});
      }
      if (ring.size() >= 2) rings.push_back(std::move(ring));
    } else if (tag == "line") {
      rings.push_back({{float(Attribute(node, "x1", 0)), float(Attribute(node, "y1", 0))},
                       {float(Attribute(node, "x2", 0)), float(Attribute(node, "y2", 0))}});
      onlyLines = true;
    } else if (tag == "rect") {
      double x = Attribute(node, "x", 0), y = Attribute(node, "y", 0);
      double w = Attribute(node, "width", 0), h = Attribute(node, "height", 0);
      if (w > 0 && h > 0)
        rings.push_back({{float(x), float(y)},
                         {float(x + w), float(y)},
                         {float(x + w), float(y + h)},
                         {float(x), float(y + h)}});
    } else if (tag == "circle") {
      double r = Attribute(node, "r", 0);
      if (r > 0) rings = Ellipse(Attribute(node, "cx", 0), Attribute(node, "cy", 0), r, r);
    } else if (tag == "ellipse") {
      double rx = Attribute(node, "rx", 0), ry = Attribute(node, "ry", 0);
      if (rx > 0 && ry > 0)
        rings = Ellipse(Attribute(node, "cx", 0), Attribute(node, "cy", 0), rx, ry);
    } else if (tag == "text" || tag == "image" || tag == "use" || tag == "switch" ||
               tag == "foreignObject" || tag == "a" || tag == "symbol") {
      throw std::invalid_argument("unsupported element");
    } else {
      return;  // gradients, filters and the like outside defs draw nothing themselves
    }
    for (Ring& ring : rings)
      for (Vec2& point : ring) point = style.map.Apply(point.x, point.y);

    SvgShape shape{node.attribute("id").value(), {}, std::move(rings), LineOf(node)};
    std::optional<Color> fill = style.Resolve(style.fill);
    if (style.outline || !fill || onlyLines) {
      std::optional<Color> stroke = style.stroke ? style.Resolve(*style.stroke) : std::nullopt;
      shape.color = stroke.value_or(fill.value_or(Color{0, 0, 0, 1}));
      picture_.outline.push_back(std::move(shape));
      return;
    }
    std::erase_if(shape.rings, [](const Ring& ring) { return ring.size() < 3; });
    if (shape.rings.empty()) throw std::invalid_argument("the shape has no area");
    shape.color = *fill;
    shape.color.a *= style.fillOpacity;
    picture_.parts.push_back(std::move(shape));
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
  SvgPicture& picture_;
  LineCounter lines_;
  pugi::xml_node current_;
};

}  // namespace

SvgLoad ParseSvgPicture(std::string_view text, const std::string& name) {
  pugi::xml_document document;
  pugi::xml_parse_result parsed = document.load_buffer(text.data(), text.size());
  SvgPicture picture;
  Walker walker(text, picture);
  if (!parsed)
    return {std::nullopt, fmt::format("{}: line {}: not well-formed XML: {}", name,
                                      walker.LineAt(size_t(parsed.offset)), parsed.description())};
  pugi::xml_node root = document.document_element();
  if (std::string_view(root.name()) != "svg")
    return {std::nullopt, fmt::format("{}: line {}, <{}>: the root element is not <svg>", name,
                                      walker.LineOf(root), root.name())};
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
    walker.Element(root, Style{});
  } catch (const std::invalid_argument& error) {
    return {std::nullopt,
            fmt::format("{}: {}: {}", name, walker.Describe(walker.current()), error.what())};
  }
  if (picture.parts.empty())
    return {std::nullopt, fmt::format("{}: the picture has no filled parts", name)};
  return {std::move(picture), {}};
}

SvgLoad LoadSvgPicture(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {std::nullopt, file.string() + ": cannot be read"};
  std::stringstream text;
  text << in.rdbuf();
  return ParseSvgPicture(text.str(), file.string());
}

}  // namespace mt
