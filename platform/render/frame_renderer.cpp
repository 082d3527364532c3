/*
 * Builds one FrameModel from the engine's state in each draw phase and passes it to the attached
 * backend. Attach registers a hook that runs GatherFrame and then DrawFrame, and Detach takes it
 * off. GatherFrame reads sprites and labels from their components, then lets registered sources
 * and overlays add theirs.
 */
#include "platform/render/frame_renderer.h"

#include <algorithm>
#include <functional>

#include "platform/render/camera.h"
#include "platform/render/world_label.h"

namespace mt {

FrameModel GatherFrame(Engine& engine) {
  FrameModel frame;
  frame.screenWidth = engine.device().screenWidth;
  frame.screenHeight = engine.device().screenHeight;
  const Camera* camera = Camera::Primary(engine);
  if (camera)
    frame.view =
        FrameModel::View{WorldMapOf(camera->object()).offset, camera->halfHeight, camera->aspect()};

  std::vector<Sprite*> sprites = engine.FindAll<Sprite>();
  std::erase_if(sprites, [](const Sprite* sprite) {
    return !sprite->IsActiveAndEnabled() || !sprite->shape;
  });
  // Stable, so equal orders keep FindAll's sequence: orders 1, 0, 1 become 0, 1, 1 with the first
  // 1 still ahead of the last.
  std::stable_sort(sprites.begin(), sprites.end(),
                   [](const Sprite* a, const Sprite* b) { return a->order < b->order; });
  frame.sprites.reserve(sprites.size());
  // The items hold bare shape pointers, so the model must not outlive the sprites' shapes.
  for (const Sprite* sprite : sprites)
    frame.sprites.push_back({sprite->shape.get(), WorldMapOf(sprite->object()), sprite->color});

  // Label positions need a camera to become pixels; without one, labels are left out but sprites
  // are still gathered.
  if (camera)
    for (const WorldLabel* label : engine.FindAll<WorldLabel>())
      if (label->IsActiveAndEnabled() && !label->text.empty()) {
        ScreenPoint at = camera->WorldToScreen(WorldMapOf(label->object()).offset);
        frame.labels.push_back({at.x, at.y, label->text, label->color, label->fontSize});
      }

  if (const FrameSources* sources = FrameSources::Find(engine)) sources->Gather(engine, frame);
  if (const FrameOverlays* overlays = FrameOverlays::Find(engine)) overlays->Gather(frame.overlay);
  return frame;
}

// Ids only count up, so a second Remove with an old id erases nothing.
int FrameOverlays::Add(Source source) {
  sources_.emplace_back(nextId_, std::move(source));
  return nextId_++;
}

void FrameOverlays::Remove(int id) {
  std::erase_if(sources_, [id](const auto& entry) { return entry.first == id; });
}

// Calling an empty std::function would throw, so it is skipped. A source must not call Add or
// Remove from here, as that changes the vector being looped over.
void FrameOverlays::Gather(std::vector<FrameModel::UiItem>& items) const {
  for (const auto& [id, source] : sources_)
    if (source) source(items);
}

// The hook captures this backend and the engine by reference, so both must stay alive until
// Detach.
void RenderBackend::Attach(Engine& engine) {
  hook_ =
      engine.AddPhaseHook(FramePhase::Draw, [this, &engine] { DrawFrame(GatherFrame(engine)); });
}

void RenderBackend::Detach(Engine& engine) {
  engine.RemovePhaseHook(hook_);
  hook_ = 0;
}

}  // namespace mt
