// Draws the sample promotion pictures of assets/promo (one square picture per promoted app)
// with cairo. The PNG files are kept in the repository; run this again after changing a
// picture:
//   c++ -std=c++20 assets/promo/make_pictures.cpp $(pkg-config --cflags --libs cairo) -o /tmp/pics
//   /tmp/pics assets/promo
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string>

namespace {

// Turns a colour, a title and a small drawing function into a finished square PNG. Write paints a
// rounded gradient tile, runs the drawing clipped to that tile, then puts the title on top and
// saves the result. main supplies one lambda per picture, with coordinates in the 480-unit square
// and y growing downwards. Each Write call makes its own surface and context, so no drawing state
// passes between pictures.
constexpr int kSize = 480;
constexpr double kPi = std::numbers::pi;

// Only builds the path; the caller fills it or clips to it. The arcs run clockwise from the top
// right corner, and cairo joins each to the previous one with a straight line, which gives the
// sides.
void RoundedSquare(cairo_t* cr, double inset, double radius) {
  double a = inset, b = kSize - inset;
  // Drops any current point, which the first arc would otherwise be joined to by a stray line.
  cairo_new_sub_path(cr);
  cairo_arc(cr, b - radius, a + radius, radius, -kPi / 2, 0);
  cairo_arc(cr, b - radius, b - radius, radius, 0, kPi / 2);
  cairo_arc(cr, a + radius, b - radius, radius, kPi / 2, kPi);
  cairo_arc(cr, a + radius, a + radius, radius, kPi, 3 * kPi / 2);
  cairo_close_path(cr);
}

void Title(cairo_t* cr, const char* text) {
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 52);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text, &extents);
  cairo_set_source_rgb(cr, 1, 1, 1);
  // Centres the inked width, not the text origin: with width 200 and bearing 4, x is 136 and the
  // ink spans 140 to 340.
  cairo_move_to(cr, (kSize - extents.width) / 2 - extents.x_bearing, kSize - 56);
  cairo_show_text(cr, text);
}

void Write(const std::string& folder, const char* name, double r, double g, double b,
           const char* title, const std::function<void(cairo_t*)>& draw) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
  cairo_t* cr = cairo_create(surface);
  RoundedSquare(cr, 8, 72);
  cairo_pattern_t* fill = cairo_pattern_create_linear(0, 0, 0, kSize);
  cairo_pattern_add_color_stop_rgb(fill, 0, r, g, b);
  // The bottom is 70% of the top colour, so a green of 0.70 ends at 0.49.
  cairo_pattern_add_color_stop_rgb(fill, 1, r * 0.7, g * 0.7, b * 0.7);
  cairo_set_source(cr, fill);
  cairo_fill(cr);
  cairo_pattern_destroy(fill);
  // Bounds the clip and whatever colour, line width or cap the drawing sets, so none of it reaches
  // the title.
  cairo_save(cr);
  // cairo_fill consumed the first path, so it is built again for the clip.
  RoundedSquare(cr, 8, 72);
  cairo_clip(cr);  // drawings end at the rounded corners
  draw(cr);
  cairo_restore(cr);
  Title(cr, title);
  cairo_destroy(cr);
  std::string path = folder + "/" + name;
  if (cairo_surface_write_to_png(surface, path.c_str()) != CAIRO_STATUS_SUCCESS)
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
  cairo_surface_destroy(surface);
}

}  // namespace

int main(int argc, char** argv) {
  // The folder must already exist, as nothing here creates it.
  std::string folder = argc > 1 ? argv[1] : ".";

  Write(folder, "tiny_farm.png", 0.36, 0.70, 0.33, "Tiny Farm", [](cairo_t* cr) {
    // A red barn with a white cross on its door, under a yellow sun.
    cairo_set_source_rgb(cr, 1.0, 0.85, 0.25);
    cairo_arc(cr, 360, 110, 48, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.80, 0.18, 0.16);
    cairo_move_to(cr, 120, 340);
    cairo_line_to(cr, 120, 210);
    cairo_line_to(cr, 240, 120);
    cairo_line_to(cr, 360, 210);
    cairo_line_to(cr, 360, 340);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 10);
    cairo_rectangle(cr, 195, 240, 90, 100);
    cairo_move_to(cr, 195, 240);
    cairo_line_to(cr, 285, 340);
    cairo_move_to(cr, 285, 240);
    cairo_line_to(cr, 195, 340);
    cairo_stroke(cr);
  });

  Write(folder, "star_painter.png", 0.38, 0.31, 0.85, "Star Painter", [](cairo_t* cr) {
    // A golden star and a brush stroke under it.
    cairo_set_source_rgb(cr, 1.0, 0.76, 0.11);
    // Ten points 36 degrees apart, alternating outer and inner radius. Point 0 is the top tip at
    // (240, 70), point 5 the notch at (240, 255).
    for (int i = 0; i < 10; ++i) {
      double angle = -kPi / 2 + i * kPi / 5;
      double radius = i % 2 == 0 ? 130 : 55;
      double x = 240 + radius * std::cos(angle), y = 200 + radius * std::sin(angle);
      if (i == 0)
        cairo_move_to(cr, x, y);
      else
        cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.95, 0.40, 0.55);
    cairo_set_line_width(cr, 26);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, 110, 360);
    cairo_curve_to(cr, 190, 320, 290, 400, 370, 350);
    cairo_stroke(cr);
  });

  Write(folder, "ocean_dots.png", 0.16, 0.55, 0.85, "Ocean Dots", [](cairo_t* cr) {
    // Bubbles rising from a wave.
    cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
    // Centre x, centre y and radius.
    const double bubbles[][3] = {{150, 140, 40}, {260, 100, 28}, {330, 190, 52}, {200, 240, 22}};
    for (const auto& b : bubbles) {
      cairo_arc(cr, b[0], b[1], b[2], 0, 2 * kPi);
      // Filling inside the loop also clears the path, so no line links one bubble to the next.
      cairo_fill(cr);
    }
    cairo_set_source_rgb(cr, 0.05, 0.30, 0.60);
    // Four humps of 116 span the tile exactly: 8 + 4 * 116 = 472.
    cairo_move_to(cr, 8, 330);
    for (int i = 0; i < 4; ++i)
      cairo_rel_curve_to(cr, 29, -40, 87, -40, 116, 0);
    cairo_line_to(cr, 472, 472);
    cairo_line_to(cr, 8, 472);
    cairo_close_path(cr);
    cairo_fill(cr);
  });

  Write(folder, "bloom_puzzle.png", 0.96, 0.55, 0.20, "Bloom Puzzle", [](cairo_t* cr) {
    // A flower of six petals on a puzzle piece's square.
    cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
    cairo_rectangle(cr, 130, 90, 220, 220);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.93, 0.33, 0.45);
    // Neighbouring petal centres are 55 apart, less than two radii (76), so the petals overlap.
    for (int i = 0; i < 6; ++i) {
      double angle = i * kPi / 3;
      cairo_arc(cr, 240 + 55 * std::cos(angle), 200 + 55 * std::sin(angle), 38, 0, 2 * kPi);
      cairo_fill(cr);
    }
    cairo_set_source_rgb(cr, 1.0, 0.80, 0.20);
    cairo_arc(cr, 240, 200, 34, 0, 2 * kPi);
    cairo_fill(cr);
  });
  return 0;
}
