#include "game/kept_numbers.h"

#include <cstring>
#include <deque>
#include <string>
#include <typeinfo>

#include "game/kept_files.h"
#include "game/part_numbers.h"
#include "platform/engine/placement.h"
#include "platform/render/camera.h"
#include "platform/render/world_label.h"

namespace mt {
namespace {

static_assert(sizeof(Vec2) == 2 * sizeof(float) && sizeof(Vec3) == 3 * sizeof(float));

// Floats are compared bit for bit: "the same input" means the same bits, not equal values
// (0 and -0 may round differently further on). memcmp, since the web build's standard library
// has no std::bit_cast.
bool Same(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}
bool Same(const Vec3& a, const Vec3& b) {
  return Same(a.x, b.x) && Same(a.y, b.y) && Same(a.z, b.z);
}
bool Same(const Ring& a, const Ring& b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Vec2)) == 0);
}

// What numbering reads of one sprite: its shape's rings, line width and fill rule, and where
// it sits in the world. A sprite without a shape is read as nothing.
struct SpriteInput {
  bool shaped = false;
  std::vector<Ring> rings;
  float lineWidth = 0;
  FillRule fillRule = FillRule::EvenOdd;
  WorldMap map;

  static SpriteInput Of(const Sprite* sprite) {
    SpriteInput input;
    if (!sprite || !sprite->shape) return input;
    input.shaped = true;
    input.rings = sprite->shape->rings;
    input.lineWidth = sprite->shape->lineWidth;
    input.fillRule = sprite->shape->fillRule;
    input.map = WorldMapOf(sprite->object());
    return input;
  }
  // Whether `sprite` reads as this input, without copying it.
  bool Matches(const Sprite* sprite) const {
    if (!sprite || !sprite->shape) return !shaped;
    const SpriteShape& shape = *sprite->shape;
    if (!shaped || shape.rings.size() != rings.size() || !Same(shape.lineWidth, lineWidth) ||
        shape.fillRule != fillRule)
      return false;
    WorldMap now = WorldMapOf(sprite->object());
    if (!Same(now.offset, map.offset) || !Same(now.scale, map.scale)) return false;
    for (size_t i = 0; i < rings.size(); ++i)
      if (!Same(shape.rings[i], rings[i])) return false;
    return true;
  }
};

const Sprite* PartSprite(const Handle<ImagePart>& part) {
  const ImagePart* found = part.get();
  return found ? found->object().Get<Sprite>() : nullptr;
}

// Everything numbering reads, besides the parts' and the outline's sprites.
struct Settings {
  bool camera = false;
  float halfHeight = 0;
  int screenHeight = 0;
  float smallest = 0;
  float fontSize = 0;
  float mostZoom = 0;
  std::vector<int> numbers;

  static Settings Of(Engine& engine, float fontSize, float mostZoom,
                     const std::vector<int>& numbers) {
    Settings settings;
    if (const Camera* camera = Camera::Primary(engine)) {
      settings.camera = true;
      settings.halfHeight = camera->halfHeight;
    }
    settings.screenHeight = engine.device().screenHeight;
    settings.smallest = SmallestNumber(engine.device());
    settings.fontSize = fontSize;
    settings.mostZoom = mostZoom;
    settings.numbers = numbers;
    return settings;
  }
  bool operator==(const Settings& other) const {
    return camera == other.camera && Same(halfHeight, other.halfHeight) &&
           screenHeight == other.screenHeight && Same(smallest, other.smallest) &&
           Same(fontSize, other.fontSize) && Same(mostZoom, other.mostZoom) &&
           numbers == other.numbers;
  }
};

// One number numbering made: the child "Number" of part `part`, with its placement, label and
// keeper.
struct MadeNumber {
  size_t part = 0;
  Vec3 position;
  std::string text;
  Color color;
  float fontSize = 0;
  bool shown = true;
  float fitSize = 0;
  float largest = 0;
  float zoom = 1;
};

struct Numbering {
  Settings settings;
  std::vector<bool> present;  // which part handles were set
  std::vector<SpriteInput> parts;
  std::vector<SpriteInput> outline;
  std::vector<MadeNumber> made;

  bool Matches(const Settings& now, const std::vector<Handle<ImagePart>>& handles,
               const std::vector<const Sprite*>& layer) const {
    if (!(settings == now) || handles.size() != parts.size() || layer.size() != outline.size())
      return false;
    for (size_t i = 0; i < handles.size(); ++i)
      if (bool(handles[i].get()) != present[i] || !parts[i].Matches(PartSprite(handles[i])))
        return false;
    for (size_t i = 0; i < layer.size(); ++i)
      if (!outline[i].Matches(layer[i])) return false;
    return true;
  }
};

// At most this many numberings are kept; later ones are numbered every time.
constexpr size_t kMostNumberings = 64;

std::deque<Numbering>& Kept() {
  static std::deque<Numbering> kept;
  return kept;
}

// Reads the number objects NumberParts added to each part (those after the `before[i]`
// children the part had), or false when one of them is not what this file knows how to make
// again exactly: then nothing is kept.
bool ReadMade(const std::vector<Handle<ImagePart>>& parts, const std::vector<size_t>& before,
              std::vector<MadeNumber>* made) {
  for (size_t i = 0; i < parts.size(); ++i) {
    const ImagePart* part = parts[i].get();
    if (!part) continue;
    const std::vector<SceneObject*>& children = part->object().children();
    for (size_t c = before[i]; c < children.size(); ++c) {
      const SceneObject& child = *children[c];
      const auto& components = child.components();
      if (child.name() != "Number" || !child.activeSelf() || !child.children().empty() ||
          child.tag() != "Untagged" || components.size() != 3)
        return false;
      const Component* placed = components[0].get();
      const Component* labelled = components[1].get();
      const Component* keeps = components[2].get();
      if (typeid(*placed) != typeid(Placement) || typeid(*labelled) != typeid(WorldLabel) ||
          typeid(*keeps) != typeid(PartNumber) || !placed->enabled() || !keeps->enabled())
        return false;
      const auto& placement = static_cast<const Placement&>(*placed);
      const auto& label = static_cast<const WorldLabel&>(*labelled);
      const auto& keeper = static_cast<const PartNumber&>(*keeps);
      if (!Same(placement.scale(), Vec3{1, 1, 1}) || keeper.part.get() != part) return false;
      made->push_back({.part = i,
                       .position = placement.position(),
                       .text = label.text,
                       .color = label.color,
                       .fontSize = label.fontSize,
                       .shown = label.enabled(),
                       .fitSize = keeper.fitSize,
                       .largest = keeper.largest,
                       .zoom = keeper.zoom});
    }
  }
  return true;
}

void Make(Engine& engine, const std::vector<Handle<ImagePart>>& parts,
          const std::vector<MadeNumber>& made) {
  for (const MadeNumber& number : made) {
    ImagePart& part = *parts[number.part];
    SceneObject& object = engine.CreateObject("Number", &part.object());
    object.Add<Placement>().SetPosition(number.position);
    WorldLabel& label = object.Add<WorldLabel>();
    label.text = number.text;
    label.color = number.color;
    label.fontSize = number.fontSize;
    label.SetEnabled(number.shown);
    PartNumber& keeper = object.Add<PartNumber>();
    keeper.part = part.handle<ImagePart>();
    keeper.fitSize = number.fitSize;
    keeper.largest = number.largest;
    keeper.zoom = number.zoom;
  }
}

}  // namespace

void NumberPartsKept(Engine& engine, const std::vector<Handle<ImagePart>>& parts, float fontSize,
                     const Sprite* outline, float mostZoom, const std::vector<int>& numbers) {
  if (!KeepsParsedFiles()) {
    NumberParts(engine, parts, fontSize, outline, mostZoom, numbers);
    return;
  }
  Settings settings = Settings::Of(engine, fontSize, mostZoom, numbers);
  std::vector<const Sprite*> layer = OutlineSprites(outline);
  for (const Numbering& numbering : Kept())
    if (numbering.Matches(settings, parts, layer)) {
      Make(engine, parts, numbering.made);
      return;
    }
  std::vector<size_t> before;
  for (const Handle<ImagePart>& part : parts)
    before.push_back(part.get() ? part.get()->object().children().size() : 0);
  NumberParts(engine, parts, fontSize, outline, mostZoom, numbers);
  if (Kept().size() >= kMostNumberings) return;
  Numbering numbering;
  if (!ReadMade(parts, before, &numbering.made)) return;
  numbering.settings = std::move(settings);
  for (const Handle<ImagePart>& part : parts) {
    numbering.present.push_back(bool(part.get()));
    numbering.parts.push_back(SpriteInput::Of(PartSprite(part)));
  }
  for (const Sprite* sprite : layer) numbering.outline.push_back(SpriteInput::Of(sprite));
  Kept().push_back(std::move(numbering));
}

namespace kept {

void ForgetNumbers() {
  Kept().clear();
}

size_t KeptNumberings() {
  return Kept().size();
}

}  // namespace kept
}  // namespace mt
