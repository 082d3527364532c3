#include "game/level_thumbnails.h"

#include <algorithm>
#include <cmath>

#include "frame/pref_keys.h"
#include "game/kept_files.h"
#include "platform/log/log.h"
#include "platform/ui/ui_rect.h"

namespace mt {
namespace {

// Lines as fractions of the thumbnail's height: the outline layer's stroke follows the
// picture's own (4 of its units, as in play) within what stays visible and light when small.
constexpr float kLeastOutline = 0.006f, kMostOutline = 0.02f;
constexpr float kOutlineUnits = 4;
constexpr float kBoundary = 0.008f;
constexpr Color kBoundaryColor{0.45f, 0.46f, 0.5f, 1};

// SVG user units (y down) to the unit box (y up), the view's longer side filling it.
struct BoxMap {
  double scale, centreX, centreY;
  Vec2 operator()(Vec2 p) const {
    return {float((double(p.x) - centreX) * scale), float((centreY - double(p.y)) * scale)};
  }
};

// A shape's lines and curves in the box (its rings only where it has no path).
std::shared_ptr<SpriteShape> InBox(const SvgShape& shape, const BoxMap& map, float lineWidth) {
  auto out = std::make_shared<SpriteShape>();
  out->lineWidth = lineWidth;
  out->fillRule = shape.fillRule;
  if (!shape.path.empty()) {
    out->path = shape.path;
    for (PathStep& step : out->path) {
      step.a = map(step.a);
      step.b = map(step.b);
      step.c = map(step.c);
    }
  } else {
    for (const Ring& ring : shape.rings) {
      Ring& mapped = out->rings.emplace_back();
      mapped.reserve(ring.size());
      for (Vec2 p : ring) mapped.push_back(map(p));
    }
  }
  return out;
}

bool Finite(const SpriteShape& shape) {
  auto finite = [](Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); };
  for (const PathStep& step : shape.path)
    if (!finite(step.a) || !finite(step.b) || !finite(step.c)) return false;
  for (const Ring& ring : shape.rings)
    for (Vec2 p : ring)
      if (!finite(p)) return false;
  return true;
}

}  // namespace

ThumbnailLooks MakeThumbnailLooks(const SvgPicture& picture) {
  double side = std::max(picture.viewWidth, picture.viewHeight);
  BoxMap map{side > 0 ? 1 / side : 0, double(picture.viewLeft) + double(picture.viewWidth) / 2,
             double(picture.viewTop) + double(picture.viewHeight) / 2};
  auto outline = std::make_shared<Drawing>();
  auto coloured = std::make_shared<Drawing>();
  bool boundaries = picture.outline.empty();
  for (const SvgShape& part : picture.parts) {
    std::shared_ptr<SpriteShape> fill = InBox(part, map, 0);
    if (!Finite(*fill)) continue;  // as in play, a part that does not fit is left out
    coloured->layers.push_back({fill, part.color});
    if (boundaries) {
      outline->layers.push_back({fill, Color::White()});
      outline->layers.push_back({InBox(part, map, kBoundary), kBoundaryColor});
    }
  }
  float width = std::clamp(float(kOutlineUnits * map.scale), kLeastOutline, kMostOutline);
  for (const SvgShape& line : picture.outline) {
    std::shared_ptr<SpriteShape> stroke = InBox(line, map, width);
    if (!Finite(*stroke)) continue;
    outline->layers.push_back({stroke, line.color});
    coloured->layers.push_back({stroke, line.color});
  }
  return {std::move(outline), std::move(coloured)};
}

std::shared_ptr<const Drawing> LevelThumbnails::Get(const std::filesystem::path& file, bool done) {
  std::string key = file.string();
  auto found = entries_.find(key);
  if (found == entries_.end()) {
    int64_t frame = engine_.time().frame;
    if (frame != budgetFrame_) {
      budgetFrame_ = frame;
      readsLeft_ = kReadsPerFrame;
    }
    if (readsLeft_ <= 0) return nullptr;
    --readsLeft_;
    ++read_;
    // Skipped elements are not logged here: the level's start logs them when it is played.
    SvgLoad loaded = LoadKeptSvgPicture(file);
    Entry entry;
    if (loaded.picture)
      entry.looks = MakeThumbnailLooks(*loaded.picture);
    else
      Log::Warning("No thumbnail for level picture '" + file.filename().string() +
                   "': " + loaded.error);
    if (entries_.size() >= kKept) {
      auto oldest = std::min_element(entries_.begin(), entries_.end(), [](auto& a, auto& b) {
        return a.second.lastUsed < b.second.lastUsed;
      });
      entries_.erase(oldest);
    }
    found = entries_.emplace(std::move(key), std::move(entry)).first;
  }
  found->second.lastUsed = ++uses_;
  return done ? found->second.looks.coloured : found->second.looks.outline;
}

void LevelThumbnailPager::OnFrame() {
  const UiRect* view = object().Get<UiRect>();
  if (!view) return;
  // The grid and the scroll view place the cards during the scene's first frame: the page is
  // known from the next one.
  if (!placed_) {
    placed_ = true;
    return;
  }
  shown_.resize(levels.size(), Look::None);
  ScreenRect bounds = view->ScreenBounds();
  float top = bounds.top - ahead * bounds.height;
  float bottom = bounds.top + (1 + ahead) * bounds.height;
  auto rectOf = [this](size_t i) -> const UiRect* {
    const Image* image = levels[i].image.get();
    return image ? image->object().Get<UiRect>() : nullptr;
  };
  // The first level whose thumbnail reaches down into the range; rows run top to bottom.
  size_t low = 0, high = levels.size();
  while (low < high) {
    size_t middle = (low + high) / 2;
    const UiRect* rect = rectOf(middle);
    ScreenRect at = rect ? rect->ScreenBounds() : ScreenRect{};
    if (!rect || at.top + at.height < top)
      low = middle + 1;
    else
      high = middle;
  }
  size_t from = low, to = low;
  while (to < levels.size()) {
    const UiRect* rect = rectOf(to);
    if (rect && rect->ScreenBounds().top > bottom) break;
    ++to;
  }

  // Those that left the range let their looks go.
  for (size_t i = from_; i < to_ && i < levels.size(); ++i) {
    if (i >= from && i < to) continue;
    if (Image* image = levels[i].image.get()) image->drawing = nullptr;
    shown_[i] = Look::None;
  }
  from_ = from;
  to_ = to;

  int32_t unlocked = engine().prefs().GetInt(pref::kUnlockLevel);
  LevelThumbnails& thumbnails = LevelThumbnails::Of(engine());
  for (size_t i = from; i < to; ++i) {
    Image* image = levels[i].image.get();
    if (!image) continue;
    bool done = int64_t(i) < int64_t(unlocked);
    Look wanted = done ? Look::Coloured : Look::Outline;
    if (shown_[i] == wanted) continue;
    std::shared_ptr<const Drawing> look = thumbnails.Get(levels[i].file, done);
    if (!look) continue;  // not read yet, or not usable
    image->drawing = std::move(look);
    shown_[i] = wanted;
  }
}

void PictureThumbnail::OnFrame() {
  if (shown_) return;
  Image* image = object().Get<Image>();
  if (!image) return;
  if (std::shared_ptr<const Drawing> look = LevelThumbnails::Of(engine()).Get(file, done)) {
    image->drawing = std::move(look);
    shown_ = true;
  }
}

}  // namespace mt
