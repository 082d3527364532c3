// The user interface's part of the frame model: the widgets under each root, in layer order,
// as the frame's UI items (rectangles, images, sliders' fills, texts), clipped by the scroll
// views they are in. The first rectangle of an engine adds it to the engine's frame sources
// (platform/render/frame_renderer.h), so that drawing needs no widget's header.
#pragma once

#include "platform/engine/services.h"
#include "platform/render/frame_renderer.h"

namespace mt {

// Adds the widgets' items to the frame.
void GatherUi(Engine& engine, FrameModel& frame);

// The engine's UI frame source: made once, by the first rectangle enabled.
class UiFrameSource : public EngineService<UiFrameSource> {
 public:
  // The source is a plain function: it may outlive this service until the sources go too.
  explicit UiFrameSource(Engine& engine) { FrameSources::Of(engine).Add(&GatherUi); }
};

}  // namespace mt
