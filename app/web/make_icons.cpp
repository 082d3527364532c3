// Draws the page's icons (the web app manifest's): a palette of the game's swatch colours on a
// warm background, at 192 and 512 pixels, and a maskable 512 whose drawing keeps inside the
// centre 80% that every mask shape leaves visible. `make_icons FOLDER`.
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

struct Colour {
  double r, g, b;
};

constexpr Colour kSwatches[] = {{0.93, 0.33, 0.31}, {0.99, 0.73, 0.22}, {0.40, 0.76, 0.40},
                                {0.26, 0.60, 0.90}, {0.62, 0.42, 0.85}, {0.98, 0.55, 0.70}};

void RoundedSquare(cairo_t* cr, double x, double y, double size, double radius) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + size - radius, y + radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, x + size - radius, y + size - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, x + radius, y + size - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// The palette: a cream disc with a thumb hole and six swatches round it, in a box of `size`.
void Palette(cairo_t* cr, double cx, double cy, double size) {
  double r = size / 2;
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  cairo_set_source_rgb(cr, 1.0, 0.97, 0.90);
  cairo_fill(cr);
  for (int i = 0; i < 6; ++i) {
    double angle = -M_PI / 2 + i * M_PI / 3.6;
    cairo_arc(cr, cx + std::cos(angle) * r * 0.62, cy + std::sin(angle) * r * 0.62, r * 0.17, 0,
              2 * M_PI);
    cairo_set_source_rgb(cr, kSwatches[i].r, kSwatches[i].g, kSwatches[i].b);
    cairo_fill(cr);
  }
  double angle = -M_PI / 2 + 6 * M_PI / 3.6 + 0.35;
  cairo_arc(cr, cx + std::cos(angle) * r * 0.55, cy + std::sin(angle) * r * 0.55, r * 0.13, 0,
            2 * M_PI);
  cairo_set_source_rgb(cr, 0.98, 0.62, 0.33);
  cairo_fill(cr);
}

bool Draw(const std::string& file, int size, bool maskable) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, size);
  cairo_pattern_add_color_stop_rgb(sky, 0, 0.99, 0.80, 0.45);
  cairo_pattern_add_color_stop_rgb(sky, 1, 0.96, 0.50, 0.36);
  if (maskable)
    cairo_rectangle(cr, 0, 0, size, size);  // the mask cuts the shape; the background is full
  else
    RoundedSquare(cr, 0, 0, size, size * 0.22);
  cairo_set_source(cr, sky);
  cairo_fill(cr);
  cairo_pattern_destroy(sky);
  Palette(cr, size / 2.0, size / 2.0, size * (maskable ? 0.62 : 0.78));
  cairo_destroy(cr);
  bool ok = cairo_surface_write_to_png(surface, file.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  if (!ok) std::fprintf(stderr, "make_icons: cannot write %s\n", file.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icons FOLDER\n");
    return 2;
  }
  std::string folder = argv[1];
  bool ok = Draw(folder + "/icon-192.png", 192, false) &&
            Draw(folder + "/icon-512.png", 512, false) &&
            Draw(folder + "/icon-maskable-512.png", 512, true);
  return ok ? 0 : 1;
}
