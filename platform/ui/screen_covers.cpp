/*
 * Collects the rectangles that lie over the interface and works out what is left of an area around
 * them. Sources are asked again at each Covered() call and nothing is cached, so a cover that
 * moves or hides needs no notice. A CoversScreen adds its source when created and removes it by
 * the stored id when destroyed.
 */
#include "platform/ui/screen_covers.h"

#include <algorithm>

namespace mt {

int ScreenCovers::Add(Source source) {
  sources_[next_] = std::move(source);
  return next_++;
}

void ScreenCovers::Remove(int id) {
  sources_.erase(id);
}

std::vector<ScreenRect> ScreenCovers::Covered() const {
  std::vector<ScreenRect> all;
  // The map is being iterated here, so a source must not remove itself from inside its call.
  for (const auto& [id, source] : sources_) source(all);
  std::erase_if(all, [](const ScreenRect& rect) { return rect.width <= 0 || rect.height <= 0; });
  return all;
}

void CoversScreen::OnCreated() {
  Handle<CoversScreen> self = handle<CoversScreen>();
  source_ = ScreenCovers::Of(engine()).Add([self](std::vector<ScreenRect>& out) {
    CoversScreen* live = self.get();
    if (!live || !live->object().ActiveInHierarchy()) return;
    if (const UiRect* rect = live->object().Get<UiRect>()) out.push_back(rect->ScreenBounds());
  });
}

void CoversScreen::OnDestroying() {
  if (ScreenCovers* covers = ScreenCovers::Find(engine())) covers->Remove(source_);
}

bool Overlap(const ScreenRect& a, const ScreenRect& b) {
  return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
         b.top < a.top + a.height;
}

ScreenRect FreeArea(ScreenRect area, const std::vector<ScreenRect>& covers) {
  for (const ScreenRect& cover : covers) {
    if (!Overlap(area, cover)) continue;
    float right = area.left + area.width, bottom = area.top + area.height;
    float coverRight = cover.left + cover.width, coverBottom = cover.top + cover.height;
    ScreenRect cuts[] = {
        {area.left, coverBottom, area.width, bottom - coverBottom},  // keep what is below
        {area.left, area.top, area.width, cover.top - area.top},     // keep what is above
        {coverRight, area.top, right - coverRight, area.height},     // keep the right
        {area.left, area.top, cover.left - area.left, area.height},  // keep the left
    };
    // A cut with a negative side counts as 0, and on a tie the earlier cut wins. For a 100 by 200
    // area with a 100 by 50 cover along its top, keeping what is below scores 15000 and the other
    // three 0.
    area = *std::max_element(std::begin(cuts), std::end(cuts),
                             [](const ScreenRect& a, const ScreenRect& b) {
                               return std::max(0.0f, a.width) * std::max(0.0f, a.height) <
                                      std::max(0.0f, b.width) * std::max(0.0f, b.height);
                             });
    // A cover over the whole area leaves an empty rectangle, not one with a negative side.
    area.width = std::max(0.0f, area.width);
    area.height = std::max(0.0f, area.height);
  }
  return area;
}

}  // namespace mt
