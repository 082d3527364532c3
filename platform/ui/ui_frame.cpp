#include "platform/ui/ui_frame.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "platform/ui/click_events.h"
#include "platform/ui/image.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_layer.h"
#include "platform/ui/ui_rect.h"

namespace mt {
namespace {

bool OutsideOf(const ScreenRect& item, const ScreenRect& view) {
  return item.left > view.left + view.width || item.top > view.top + view.height ||
         item.left + item.width < view.left || item.top + item.height < view.top;
}

// One of the items of a scroll view's content.
bool IsScrolledItem(const SceneObject& object) {
  const SceneObject* content = object.parent();
  const SceneObject* view = content ? content->parent() : nullptr;
  const ScrollView* scroll = view ? view->Get<ScrollView>() : nullptr;
  return scroll && scroll->content.get() == content;
}

}  // namespace

void GatherUi(Engine& engine, FrameModel& frame) {
  // The object the pointer is pressing (a button or a swatch) is drawn a little darker.
  const ClickRouter* router = ClickRouter::Find(engine);
  const SceneObject* pressed =
      router && engine.pointer().held() ? router->pressedObject() : nullptr;
  auto darker = [](Color c) { return Color{c.r * 0.82f, c.g * 0.82f, c.b * 0.82f, c.a}; };

  // The nearest ancestor rectangle's screen bounds and scale, handed down the walk so that each
  // rectangle's bounds come from its parent's rather than from a walk up to the root.
  struct RectAbove {
    ScreenRect bounds;
    Vec2 scale{1, 1};
  };
  const RectAbove screen{
      {0, 0, float(engine.device().screenWidth), float(engine.device().screenHeight)}, {1, 1}};
  std::function<void(const SceneObject&, const std::optional<ScreenRect>&, const RectAbove&)>
      visit = [&](const SceneObject& object, const std::optional<ScreenRect>& clip,
                  const RectAbove& above) {
        if (!object.activeSelf()) return;
        std::optional<ScreenRect> inner = clip;
        RectAbove here = above;
        const UiRect* rect = object.Get<UiRect>();
        if (rect) {
          here.bounds = rect->BoundsIn(above.bounds, above.scale);
          here.scale = {above.scale.x * rect->scale.x, above.scale.y * rect->scale.y};
          // A scroll view's item outside its view is left out with everything under it.
          if (rect->IsActiveAndEnabled() && clip && OutsideOf(here.bounds, *clip) &&
              IsScrolledItem(object))
            return;
        }
        if (rect && rect->IsActiveAndEnabled()) {
          const ScreenRect& bounds = here.bounds;
          auto item = [&](Color color) {
            FrameModel::UiItem ui = FrameModel::UiItem::Box(bounds.left, bounds.top, bounds.width,
                                                            bounds.height, color);
            if (clip) {
              ui.clipped = true;
              ui.clipLeft = clip->left;
              ui.clipTop = clip->top;
              ui.clipWidth = clip->width;
              ui.clipHeight = clip->height;
            }
            return ui;
          };
          if (const Image* image = object.Get<Image>(); image && image->IsActiveAndEnabled()) {
            FrameModel::UiItem ui = item(&object == pressed ? darker(image->color) : image->color);
            ui.shape = image->shape.get();
            ui.drawing = image->drawing.get();
            ui.cornerRadius = image->cornerRadius;
            ui.bitmap = image->bitmap.get();
            frame.ui.push_back(ui);
            if (const Slider* slider = object.Get<Slider>();
                slider && slider->IsActiveAndEnabled()) {
              // The filled share of the bar, from its left end; never narrower than its height,
              // so that a rounded bar's fill keeps its round end.
              float share = slider->normalizedValue();
              if (share > 0) {
                FrameModel::UiItem fill = item(slider->fillColor);
                fill.width = std::max(bounds.width * share, std::min(bounds.height, bounds.width));
                fill.cornerRadius = image->cornerRadius;
                frame.ui.push_back(fill);
              }
            }
          }
          if (const Text* text = object.Get<Text>(); text && text->IsActiveAndEnabled()) {
            FrameModel::UiItem ui = item(text->color);
            ui.text = text->text;
            ui.fontSize = text->fontSize;
            ui.minFontSize = text->minFontSize;
            ui.bold = text->bold;
            frame.ui.push_back(ui);
          }
          if (const ScrollView* scroll = object.Get<ScrollView>();
              scroll && scroll->IsActiveAndEnabled()) {
            ScreenRect view = bounds;
            if (clip) {
              float right = std::min(view.left + view.width, clip->left + clip->width);
              float bottom = std::min(view.top + view.height, clip->top + clip->height);
              view.left = std::max(view.left, clip->left);
              view.top = std::max(view.top, clip->top);
              view.width = std::max(0.0f, right - view.left);
              view.height = std::max(0.0f, bottom - view.top);
            }
            inner = view;
          }
        }
        for (const SceneObject* child : object.children()) visit(*child, inner, here);
      };
  for (const SceneObject* root : RootsInLayerOrder(engine)) visit(*root, std::nullopt, screen);
}

}  // namespace mt
