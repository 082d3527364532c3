#include "platform/render/frame_renderer.h"

#include <algorithm>
#include <functional>

#include "platform/render/camera.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_rect.h"

namespace mt {

FrameModel GatherFrame(Engine& engine) {
  FrameModel frame;
  frame.screenWidth = engine.device().screenWidth;
  frame.screenHeight = engine.device().screenHeight;
  if (const Camera* camera = Camera::Primary(engine))
    frame.view =
        FrameModel::View{WorldMapOf(camera->object()).offset, camera->halfHeight, camera->aspect()};

  std::vector<const Sprite*> sprites;
  for (const Sprite* sprite : engine.FindAll<Sprite>())
    if (sprite->IsActiveAndEnabled() && sprite->shape) sprites.push_back(sprite);
  std::stable_sort(sprites.begin(), sprites.end(),
                   [](const Sprite* a, const Sprite* b) { return a->order < b->order; });
  for (const Sprite* sprite : sprites)
    frame.sprites.push_back({sprite->shape.get(), WorldMapOf(sprite->object()), sprite->color});

  std::function<void(const SceneObject&)> visit = [&](const SceneObject& object) {
    if (!object.activeSelf()) return;
    if (const UiRect* rect = object.Get<UiRect>(); rect && rect->IsActiveAndEnabled()) {
      ScreenRect bounds = rect->ScreenBounds();
      if (const Image* image = object.Get<Image>(); image && image->IsActiveAndEnabled())
        frame.ui.push_back(
            {bounds.left, bounds.top, bounds.width, bounds.height, image->color, {}, 0});
      if (const Text* text = object.Get<Text>(); text && text->IsActiveAndEnabled())
        frame.ui.push_back({bounds.left, bounds.top, bounds.width, bounds.height, text->color,
                            text->text, text->fontSize});
    }
    for (const SceneObject* child : object.children()) visit(*child);
  };
  for (const SceneObject* root : engine.Roots()) visit(*root);
  return frame;
}

int AttachRenderBackend(Engine& engine, RenderBackend& backend) {
  return engine.AddPhaseHook(FramePhase::Draw,
                             [&engine, &backend] { backend.DrawFrame(GatherFrame(engine)); });
}

}  // namespace mt
