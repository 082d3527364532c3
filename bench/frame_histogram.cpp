// Draws the histogram of a window run's frame intervals (the file `mirotale --frame-times`
// writes) as a PNG with cairo: one bar per half millisecond from 0 to 40 ms, on a logarithmic
// count scale so that a single long frame shows beside thousands of even ones, with the
// display's period and the 33 ms limit marked, and the run's figures written above.
//
//   frame_histogram OUT.png TITLE RUN.txt [TITLE2 RUN2.txt ...]   (one panel per run)
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One recorded run, filled by Read and drawn by Panel. The processor and wall times stay zero when
// the file has no cpu_s line.
struct Run {
  std::string title;
  std::vector<double> intervals;  // ms
  double cpu = 0, wall = 0;
  long presented = 0;
  double skipped = 0;  // ms of the run read so far
};

// The window's opening and the splash's first frames are left out.
constexpr double kSkipMs = 1000;

// Returns false only when the file cannot be opened; an empty file gives a run with no intervals,
// which Panel can still draw.
bool Read(const std::string& path, Run& run) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("# cpu_s")) {
      std::istringstream words(line);
      std::string hash, key;
      // Values are taken by position, and the labels between them land in key and are dropped, so
      // this line depends on the order of the words in the file.
      words >> hash >> key >> run.cpu >> key >> run.wall >> key >> key >> key >> run.presented;
      continue;
    }
    double ms = 0;
    // Blank lines and other comment lines do not start with a number and are passed over.
    if (std::sscanf(line.c_str(), "%lf", &ms) != 1) continue;
    run.skipped += ms;
    // The interval is added before the test, so the one that crosses the threshold is kept: with
    // even 16 ms frames, 62 are dropped (992 ms) and the 63rd (1008 ms) is the first kept.
    if (run.skipped > kSkipMs) run.intervals.push_back(ms);
  }
  return true;
}

constexpr int kWidth = 900, kPanel = 300;
constexpr double kMostMs = 40, kBin = 0.5;

// Draws in the source colour set last, with y as the baseline.
void Text(cairo_t* cr, double x, double y, const std::string& text, double size = 13) {
  cairo_set_font_size(cr, size);
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, text.c_str());
}

void Panel(cairo_t* cr, const Run& run, double top) {
  const double left = 60, right = kWidth - 20, bottom = top + kPanel - 40,
               height = bottom - top - 64;
  // 80 bins cover 0 to 40 ms and one more collects everything longer: 16.7 ms falls in bin 33,
  // while 55 ms would be bin 110 and is clamped to bin 80.
  std::vector<long> bins(size_t(kMostMs / kBin) + 1, 0);
  double sum = 0, most = 0;
  for (double ms : run.intervals) {
    bins[std::min(bins.size() - 1, size_t(ms / kBin))]++;
    sum += ms;
    most = std::max(most, ms);
  }
  // Counting at least one keeps the mean and deviation of an empty run at zero instead of dividing
  // by zero.
  double n = double(std::max<size_t>(run.intervals.size(), 1)), mean = sum / n, square = 0;
  for (double ms : run.intervals) square += (ms - mean) * (ms - mean);
  double spread = std::sqrt(square / n);
  long peak = *std::max_element(bins.begin(), bins.end());
  // The floor of 10 avoids the logarithm of zero and a zero scale.
  double logPeak = std::log10(double(std::max(peak, 10L)));
  auto x = [&](double ms) { return left + (right - left) * ms / kMostMs; };
  // The added 0.3 gives a count of one, whose logarithm is zero, a visible bar: with a peak of
  // 1000 it is 0.3 / 3.3 of the height, about 18 of 196 pixels.
  auto y = [&](long count) {
    return count <= 0 ? bottom
                      : bottom - height * (std::log10(double(count)) + 0.3) / (logPeak + 0.3);
  };
  cairo_set_source_rgb(cr, 0.13, 0.14, 0.18);
  char figures[256];
  // The tiny lower bounds keep the divisions defined when no time was recorded.
  std::snprintf(figures, sizeof figures,
                "%zu frames after the first second, %.1f a second; interval %.2f ms, standard "
                "deviation %.2f ms, longest %.1f ms; CPU %.0f %% of one core",
                run.intervals.size(), n / std::max(sum / 1000, 1e-9), mean, spread, most,
                100 * run.cpu / std::max(run.wall, 1e-9));
  Text(cr, left, top + 18, run.title, 14);
  Text(cr, left, top + 36, figures, 12);
  // The period and the limit.
  for (auto [ms, label] : {std::pair{1000.0 / 60, "16.7 ms"}, std::pair{33.0, "33 ms"}}) {
    cairo_set_source_rgb(cr, ms > 30 ? 0.85 : 0.55, 0.3, 0.3);
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, x(ms), top + 44);
    cairo_line_to(cr, x(ms), bottom);
    cairo_stroke(cr);
    Text(cr, x(ms) + 3, top + 56, label, 11);
  }
  cairo_set_source_rgb(cr, 0.38, 0.31, 0.85);
  for (size_t i = 0; i < bins.size(); ++i) {
    if (!bins[i]) continue;
    // A bin is 10.25 pixels wide, less one for the gap. The last bin starts at the axis's right
    // end and is drawn in the margin.
    double x0 = x(double(i) * kBin), x1 = x(double(i + 1) * kBin) - 1;
    cairo_rectangle(cr, x0, y(bins[i]), std::max(1.0, x1 - x0), bottom - y(bins[i]));
  }
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.13, 0.14, 0.18);
  cairo_set_line_width(cr, 1);
  // The half pixel centres the line on one pixel row, so it stays sharp.
  cairo_move_to(cr, left, bottom + 0.5);
  cairo_line_to(cr, right, bottom + 0.5);
  cairo_stroke(cr);
  for (int ms = 0; ms < int(kMostMs); ms += 5)
    Text(cr, x(ms) - 6, bottom + 16, std::to_string(ms), 11);
  Text(cr, x(kMostMs) - 56, bottom + 16, "40 or more", 11);
  Text(cr, right - 150, bottom + 32, "frame interval, ms", 11);
  for (long count = 1; count <= peak; count *= 10) {
    Text(cr, 10, y(count) + 4, std::to_string(count), 11);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The program name, the output and whole title and file pairs make an even count.
  if (argc < 4 || argc % 2 != 0) {
    std::fprintf(stderr, "usage: %s OUT.png TITLE RUN.txt [TITLE RUN.txt ...]\n", argv[0]);
    return 2;
  }
  std::vector<Run> runs;
  for (int i = 2; i + 1 < argc; i += 2) {
    Run run;
    run.title = argv[i];
    if (!Read(argv[i + 1], run)) {
      std::fprintf(stderr, "%s cannot be read\n", argv[i + 1]);
      return 1;
    }
    runs.push_back(std::move(run));
  }
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kPanel * int(runs.size()));
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  // Set once for all panels, since Text changes only the size.
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  for (size_t i = 0; i < runs.size(); ++i) Panel(cr, runs[i], double(i) * kPanel);
  cairo_destroy(cr);
  // A surface that could not be created also reports its error here, so creation needs no check of
  // its own.
  cairo_status_t written = cairo_surface_write_to_png(surface, argv[1]);
  cairo_surface_destroy(surface);
  if (written != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "%s: %s\n", argv[1], cairo_status_to_string(written));
    return 1;
  }
  return 0;
}
