// Promotion pictures arriving: a descriptor of 32 entries that all name one 2048x2048 picture
// of 16-bit samples (about 37 KB of PNG), fetched by six in-house units: 192 pictures handed to
// the shared decoder while frames run. Reported: the longest frame while they decode (the
// frame must stay under 16.7 ms; also as the thread's processor time, which a busy machine does
// not inflate), the frames the decoding took, and the decodes made (one per distinct picture). A
// second case hands six distinct pictures, one per unit.
#include <benchmark/benchmark.h>

#include <png.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <span>
#include <string>
#include <vector>

#include "ads/inhouse/promo_pictures.h"
#include "platform/engine/engine.h"

namespace {

// The calling thread's processor time, which a busy machine does not inflate.
double ThreadCpuMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// A picture of 16-bit RGBA samples, a smooth gradient (so that it compresses as a drawn
// picture does), written by libpng.
std::string SixteenBitPng(int size, int shade) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::string out;
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, size_t length) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<char*>(data), length);
      },
      nullptr);
  png_set_IHDR(png, info, png_uint_32(size), png_uint_32(size), 16, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 9);
  png_write_info(png, info);
  std::vector<png_byte> row(size_t(size) * 8);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      png_byte* pixel = row.data() + size_t(x) * 8;
      int value = (y / 64 * 2048 + shade * 4096) & 0xffff;
      for (int c = 0; c < 3; ++c) {
        pixel[c * 2] = png_byte(value >> 8);
        pixel[c * 2 + 1] = png_byte(value);
      }
      pixel[6] = pixel[7] = 0xff;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

void PicturesArriving(benchmark::State& state) {
  const bool distinct = state.range(0) != 0;
  std::vector<std::string> pictures;
  for (int unit = 0; unit < (distinct ? 6 : 1); ++unit)
    pictures.push_back(SixteenBitPng(2048, unit));
  double longest = 0, longestCpu = 0, frames = 0, decodes = 0;
  for (auto _ : state) {
    mt::Engine engine;
    mt::PromoPictures& decoder = mt::PromoPictures::Of(engine);
    std::vector<std::string> keys;
    for (int unit = 0; unit < 6; ++unit)
      for (int entry = 0; entry < 32; ++entry)
        keys.push_back(decoder.Add(std::as_bytes(std::span(pictures[distinct ? unit : 0]))));
    int count = 0;
    while (
        std::any_of(keys.begin(), keys.end(), [&](const auto& k) { return decoder.Pending(k); })) {
      auto start = std::chrono::steady_clock::now();
      double startCpu = ThreadCpuMilliseconds();
      engine.Frame();
      longestCpu = std::max(longestCpu, ThreadCpuMilliseconds() - startCpu);
      longest = std::max(longest, std::chrono::duration<double, std::milli>(
                                      std::chrono::steady_clock::now() - start)
                                      .count());
      ++count;
    }
    frames = count;
    decodes = double(decoder.decodesStarted());
  }
  state.counters["longest_frame_ms"] = longest;
  state.counters["longest_frame_cpu_ms"] = longestCpu;
  state.counters["frames"] = frames;
  state.counters["decodes"] = decodes;
  state.counters["png_bytes"] = double(pictures[0].size());
}
BENCHMARK(PicturesArriving)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
