// An SVG picture from any bytes: parsed, built into scene objects on a headless engine, drawn
// into the frame model, and hit-tested at a few points, as a level's picture is.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/picture_loader.h"
#include "platform/engine/engine.h"
#include "platform/log/log.h"
#include "platform/physics2d/hit_test.h"
#include "platform/render/svg_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mt::Log::SetEnabled(false);
  std::string_view text(reinterpret_cast<const char*>(data), size);
  mt::SvgLoad loaded = mt::ParseSvgPicture(text, "fuzz.svg");
  if (!loaded.picture) return 0;
  mt::Engine engine;
  mt::BuildPicture(engine, *loaded.picture, {});
  engine.Frame();
  mt::HitTest& hits = mt::HitTest::Of(engine);
  for (float x : {-2.5f, -1.0f, 0.0f, 0.7f, 2.5f})
    for (float y : {-2.5f, 0.0f, 1.3f}) hits.FirstAt({x, y});
  return 0;
}
