/*
 * Turns pointer input into paints, and paints into a completed picture. In a frame, OnFrame lets
 * the view move the camera, settles whether there is a tap, casts it into the world and then moves
 * the brush. RayCast2D picks the target and zooms, loads the brush or starts a pop whose end runs
 * PaintCompleted; that marks the part and, once the picture is full, starts the pulse leading to
 * PictureCompleted. Steps run from tween callbacks hold handles, not pointers, since their objects
 * may be gone by then. isShapeFilled, finishedShown_ and brushLoads_ carry state between frames
 * and callbacks.
 */
#include "game/game_manager.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "ads/facade/ads_manager.h"
#include "frame/ui/style.h"
#include "game/activity_manager.h"
#include "game/part_numbers.h"
#include "platform/engine/engine.h"
#include "platform/physics2d/physics2d.h"
#include "platform/render/render.h"
#include "platform/trace/trace.h"
#include "platform/tween/tween.h"

namespace mt {

void GameManager::OnSceneStart() {
  AdsManager::Analytics("Game_Play");
  // A missing sound source or UI manager leaves an empty handle; later uses test get() first, so
  // painting goes on without the sound or the panel.
  SoundSource* source = object().Get<SoundSource>();
  audioSource = source ? source->handle<SoundSource>() : Handle<SoundSource>();
  UIManager* ui = UIManager::Instance();
  uimanager = ui ? ui->handle<UIManager>() : Handle<UIManager>();
}

void GameManager::OnFrame() {
  const Pointer& pointer = engine().pointer();
  const Device& device = engine().device();
  // The completion panel is modal: the picture under it takes no paint (after a Skip the
  // picture is not full, and painting it to the end would complete the level again).
  const UIManager* ui = uimanager.get();
  bool panelOpen = ui && ui->PanelOpen();
  // The view moves the camera first, so that this frame's world points are the ones drawn.
  PictureView* view = pictureView.get();
  std::optional<ScreenPoint> tap;
  if (view) tap = view->Follow(pointer, !isShapeFilled && !panelOpen);
  if (panelOpen && !finishedShown_) ShowFinishedPicture();  // completed by Skip
  // Off the screen Postion keeps its last value, so the brush rests where it was. Both borders
  // count as inside: x equal to the screen width still moves it.
  ScreenPoint at = pointer.position();
  if (at.x >= 0 && at.x <= float(device.screenWidth) && at.y >= 0 &&
      at.y <= float(device.screenHeight)) {
    // The handle is tested before it is followed; a camera that was destroyed, switched off or is
    // no longer primary is replaced here, before the conversions below use it.
    if (!camera_ || !camera_->IsActiveAndEnabled() || !camera_->primary) {
      Camera* primary = Camera::Primary(engine());
      camera_ = primary ? primary->handle<Camera>() : Handle<Camera>();
    }
    if (const Camera* camera = camera_.get()) {
      Vec3 world = camera->ScreenToWorld(at, 10);
      Postion = {world.x, world.y, -5};
    }
    if (pointer.pressedThisFrame()) {
      if (isShapeFilled || panelOpen) return;  // the brush is not moved on this frame either
      if (!view) tap = at;
    }
  }
  // A view can report a tap on a frame without a press, such as on release, so the press check
  // above does not cover it and both conditions are tested again.
  if (tap && !isShapeFilled && !panelOpen) {
    if (const Camera* camera = camera_.get()) {
      Vec3 world = camera->ScreenToWorld(*tap, 10);
      RayCast2D({world.x, world.y});
    }
  }
  if (Brush* carried = brush.get())
    if (Placement* placement = carried->object().Get<Placement>()) placement->SetPosition(Postion);
}

namespace {

// The distance from p to a part's area in world units: 0 inside it, else to its nearest edge.
float DistanceToPart(const HitPolygon& collider, const Sprite& sprite, Vec2 p) {
  // Undoes the map to test the point in local space: with offset 2 and scale 0.5, world x 3 is
  // local 2. A zero scale cannot be undone, so such a part counts as infinitely far.
  WorldMap map = WorldMapOf(collider.object());
  if (map.scale.x == 0 || map.scale.y == 0) return INFINITY;
  Vec2 local{(p.x - map.offset.x) / map.scale.x, (p.y - map.offset.y) / map.scale.y};
  if (collider.ContainsLocal(local)) return 0;
  float best = INFINITY;
  // Walks the closed ring with j one point behind i: for four points the edges are 3-0, 0-1, 1-2,
  // 2-3. For an empty ring size() - 1 wraps, but the loop body does not run. Distances are taken
  // in world space because the two axes may be scaled differently.
  for (const Ring& ring : sprite.shape->rings)
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
      Vec2 a = map.Apply(ring[j]), b = map.Apply(ring[i]);
      float dx = b.x - a.x, dy = b.y - a.y, length = dx * dx + dy * dy;
      // t is the foot of the perpendicular along the edge, clamped to its ends: for a (0,0), b
      // (4,0), p (5,3), 20/16 becomes 1 and the distance is hypot(-1, -3), about 3.16. A
      // zero-length edge is treated as the point a.
      float t = length > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length, 0.0f, 1.0f)
                           : 0.0f;
      best = std::min(best, std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y));
    }
  return best;
}

// The smaller side of a part's world bounds.
float Thickness(const HitPolygon& collider, const Sprite& sprite) {
  // The bounds are axis-aligned, so a narrow diagonal strip measures as wide as its box. The
  // corners start inverted so that the first point sets all four.
  WorldMap map = WorldMapOf(collider.object());
  float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  for (const Ring& ring : sprite.shape->rings)
    for (Vec2 local : ring) {
      Vec2 p = map.Apply(local);
      minX = std::min(minX, p.x);
      maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y);
      maxY = std::max(maxY, p.y);
    }
  return std::min(maxX - minX, maxY - minY);
}

}  // namespace

HitPolygon* GameManager::TouchedPart(Vec2 at, HitPolygon* hit) {
  const Camera* camera = camera_.get();
  const Device& device = engine().device();
  // Without a usable camera or screen height pixels cannot be turned into world units, so the
  // exact hit stands.
  if (!camera || camera->halfHeight <= 0 || device.screenHeight <= 0) return hit;
  // With halfHeight 5 and a screen 1000 pixels high, a pixel is 0.01 units; if 12 dp come to 24
  // pixels, the reach is 0.24 and parts thinner than 0.48 qualify.
  float unitsPerPixel = 2 * camera->halfHeight / float(device.screenHeight);
  float reach = style::Dp(device, kFingerRadiusDp) * unitsPerPixel;  // world units
  const Brush* carried = brush.get();
  bool loaded = carried && !carried->isEmpty;
  // With an empty brush nothing is wanted, so a part that was hit keeps the tap. isFilled is set
  // when the pop ends, so a part still popping in counts as unpainted.
  auto wanted = [&](const SceneObject& object) {  // unpainted, of the loaded swatch's number
    const ImagePart* part = object.Get<ImagePart>();
    return loaded && part && !part->isFilled && part->index == currentColorIndex;
  };
  // Targets that are not parts, such as a "BrushColor" source, keep the tap even beside a thin
  // part.
  if (hit && (hit->object().tag() != "ImagePart" || wanted(hit->object()))) return hit;
  // A part thinner than a finger within its reach: the nearest one wanted, or, where the tap
  // hit nothing, the nearest one at all.
  HitPolygon* best = nullptr;
  bool bestWanted = false;
  float bestDistance = INFINITY;
  for (HitPolygon* near : HitTest::Of(engine()).Around(at, reach)) {
    const SceneObject& object = near->object();
    const Sprite* sprite = object.Get<Sprite>();
    if (near == hit || object.tag() != "ImagePart" || !sprite || !sprite->shape) continue;
    if (!near->IsActiveAndEnabled() || Thickness(*near, *sprite) >= 2 * reach) continue;
    float distance = DistanceToPart(*near, *sprite, at);
    if (distance > reach) continue;
    bool isWanted = wanted(object);
    if (hit && !isWanted) continue;  // a part was hit: only a wanted thin one takes its place
    // Being wanted outranks distance: a wanted part at 0.2 replaces an unwanted one at 0.05, and
    // an unwanted one at 0.01 does not take it back. Distance decides between equals.
    bool better = best == nullptr || (isWanted && !bestWanted) ||
                  (isWanted == bestWanted && distance < bestDistance);
    if (!better) continue;
    best = near;
    bestWanted = isWanted;
    bestDistance = distance;
  }
  return best ? best : hit;
}

// False means the tap goes on to paint. The first "Number" child with a PartNumber decides; a part
// without one is painted at any zoom.
bool GameManager::ZoomToSmallNumber(const SceneObject& target, Vec2 at) {
  PictureView* view = pictureView.get();
  const Camera* camera = camera_.get();
  const ImagePart* part = target.Get<ImagePart>();
  if (!view || !camera || !part || part->isFilled) return false;
  for (const SceneObject* child : target.children()) {
    const PartNumber* number = child->name() == "Number" ? child->Get<PartNumber>() : nullptr;
    if (!number) continue;
    // The 5% margin puts the number clearly past its threshold, so the next tap paints. ZoomAt
    // gets a factor relative to the current zoom: readable at 2 and now at 1.5 gives 2.1 / 1.5 =
    // 1.4. At kMostZoom the answer is false, or a tiny number would block its part for good.
    float readable = std::min(number->ReadableZoom() * 1.05f, PictureView::kMostZoom);
    if (number->ReadableZoom() <= view->zoom() || view->zoom() >= PictureView::kMostZoom)
      return false;
    view->ZoomAt(camera->WorldToScreen({at.x, at.y, 0}), readable / view->zoom());
    return true;
  }
  return false;
}

void GameManager::RayCast2D(Vec2 at) {
  HitPolygon* hit = TouchedPart(at, HitTest::Of(engine()).FirstAt(at));
  if (!hit) return;
  SceneObject& target = hit->object();
  if (target.tag() == "ImagePart" && ZoomToSmallNumber(target, at)) return;
  if (target.tag() == "BrushColor")
    if (const Sprite* sprite = target.Get<Sprite>()) LoadBrush(sprite->color);
  Brush* carried = brush.get();
  if (target.tag() != "ImagePart" || !carried || carried->isEmpty) return;

  // The colour changes at once, while the part is still unfilled; PaintCompleted marks it when the
  // pop ends.
  if (Sprite* sprite = target.Get<Sprite>()) sprite->color = currentColor;
  ImagePart* part = target.Get<ImagePart>();
  Handle<ImagePart> painted = part ? part->handle<ImagePart>() : Handle<ImagePart>();
  // Taken before the tween starts, since a swatch chosen during the pop changes both members.
  PaintStart start{.colorIndex = currentColorIndex, .brushLoads = brushLoads_};
  Placement* placement = target.Get<Placement>();
  if (!placement) {
    PaintCompleted(painted, start);
    return;
  }
  // The pop ends at scale 1 whatever the part had before, so a part's resting scale has to be 1.
  placement->SetScale({0, 0, 0});
  Handle<GameManager> self = handle<GameManager>();
  Tween::Scale(*placement, {1, 1, 1}, {.seconds = 0.1, .onDone = [self, painted, start] {
                                         if (GameManager* game = self.get())
                                           game->PaintCompleted(painted, start);
                                       }});
}

// Counts a load even when the colour is the same: a paint begun at count 4 finds 5 if a swatch was
// tapped meanwhile, and leaves the brush loaded.
void GameManager::LoadBrush(Color color) {
  currentColor = color;
  if (Brush* carried = brush.get()) carried->isEmpty = false;
  ++brushLoads_;
}

void GameManager::PaintCompleted(const Handle<ImagePart>& painted, PaintStart start) {
  int32_t paintedColorIndex = start.colorIndex;
  // The part is marked and judged before the accuracy and the fill state are asked for below, so
  // that this paint counts in both.
  if (ImagePart* part = painted.get()) {
    part->isFilled = true;
    part->CheckIfColorMatched(paintedColorIndex);
  }
  if (SoundSource* source = audioSource.get()) source->PlayOnce(bubble_sound);
  ActivityManager* activities = ActivityManager::Instance();
  Activity* activity = activities ? activities->currentActivity.get() : nullptr;
  // Looked up anew on each completed paint; PictureCompleted later reads this same handle.
  currentShape = activity ? activity->currentShape : Handle<ShapeHolder>();
  ShapeHolder* shape = currentShape.get();
  // A picture with a swatch per colour keeps the brush loaded, as colour-by-number apps do.
  bool keepBrush = shape && shape->swatchPerColour;
  if (Brush* carried = brush.get(); carried && brushLoads_ == start.brushLoads && !keepBrush)
    carried->isEmpty = true;

  if (shape) shape->SetAccuracy();
  if (Trace::IsOn()) {
    nlohmann::json paint = {{"swatch", paintedColorIndex}};
    if (ImagePart* part = painted.get())
      paint.update(
          {{"part", part->object().name()}, {"index", part->index}, {"matched", part->isMatched}});
    if (shape) paint["accuracy"] = shape->currentPercentage;
    Trace::Emit("paint", std::move(paint));
  }
  if (!shape) return;
  // The pulse starts once, from the paint that fills the picture; a paint that ends while it
  // runs would otherwise take the enlarged scale as the one to return to.
  bool pulseStarted = isShapeFilled;
  // From here OnFrame drops taps, while pops already running still arrive in this method.
  isShapeFilled = shape->AllPartsFilled();
  if (!isShapeFilled || pulseStarted) return;
  UIManager* ui = uimanager.get();
  if (ui && ui->PanelOpen()) return;  // completed already (skipped while this part popped in)

  if (ui)
    if (SceneObject* confetti = ui->confettiParticle.get()) confetti->SetActive(true);
  ShowFinishedPicture();  // the whole picture pulses
  Placement* root = shape->object().Get<Placement>();
  if (!root) {
    PictureCompleted();
    return;
  }
  // Read before the growth starts, as the second tween needs the original scale to return to.
  Vec3 restScale = root->scale();
  Handle<GameManager> self = handle<GameManager>();
  Handle<Placement> picture = root->handle<Placement>();
  // The shrink starts from the growth's onDone, so the two do not overlap on one placement. If the
  // picture is gone by then, the chain ends without completing the activity.
  Tween::Scale(
      *root, {2, 2, 2},
      {.seconds = 0.1, .onDone = [self, picture, restScale] {
         Placement* grown = picture.get();
         if (!grown) return;
         Tween::Scale(
             *grown, restScale,
             {.seconds = 1, .ease = Ease::QuinticOut, .time = TweenTime::Real, .onDone = [self] {
                if (GameManager* game = self.get()) game->PictureCompleted();
              }});
       }});
}

// The flag is set even without a view, so OnFrame does not call this again on every frame the
// panel is open.
void GameManager::ShowFinishedPicture() {
  finishedShown_ = true;
  PictureView* view = pictureView.get();
  if (!view) return;
  if (completionArea.width > 0 && completionArea.height > 0)
    view->ShowIn(completionArea);
  else
    view->Fit();
}

// A missing shape counts as not all matched, yet the activity is still asked to complete. When
// that call returns false, the panel text stays as it was.
void GameManager::PictureCompleted() {
  ShapeHolder* shape = currentShape.get();
  // Judged now: a part repainted during the pulse counts.
  bool allMatched = shape && shape->AllColorsMatched();
  ActivityManager* activities = ActivityManager::Instance();
  if (!activities || !activities->CurrentActivityComplete(allMatched)) return;
  UIManager* ui = uimanager.get();
  if (ui && shape)
    if (Text* text = ui->completePanel_txt.get())
      text->text = fmt::format("Accuracy: {0}%", shape->currentPercentage);
}

}  // namespace mt
