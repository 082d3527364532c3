// Turns an SVG picture into scene objects: a picture root (placement and ShapeHolder) with one
// part object per filled shape, in document order, and an "Outline" object on top.
//
// A part object is named after the element's id (or "Part N"), tagged "ImagePart", and carries
// a placement at the centre of the part's bounds, a sprite coloured with the authored fill
// (drawn from the element's own lines and curves), a polygon collider of its flattened rings
// and an ImagePart; the ShapeHolder lists the parts in document order. Later parts draw and hit
// on top of earlier ones. Each part has a child "Boundary": its edge as a thin grey line, drawn
// right over the part (so later parts still cover it) while the part is not yet painted, so
// that white parts show on white, with or without an outline layer. The outline layer is drawn
// as the file says: filled shapes filled, strokes at their own widths scaled with the picture,
// each run of shapes drawn alike one sprite ("Outline" and its children "Lines N"). The picture
// is fitted to `height` world units and centred on the root; the root's own scale stays 1, so
// scale animations of the root act around the picture's centre.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "game/image_part.h"
#include "platform/engine/engine.h"
#include "platform/render/svg_picture.h"

namespace mt {

struct PictureLayout {
  std::string name = "Picture";  // the root object's name
  Vec3 position = {};            // of the root, relative to its parent
  float height = 5;              // world units the picture's view box is fitted to
};

// The boundary line of a part with a white face: shown while the part is not painted.
class PartBoundary : public Component {
 public:
  Handle<ImagePart> part;

 protected:
  void OnFrame() override;
};

// A line that keeps its width on the screen when the picture is zoomed: `width` is the line's
// width at the fitted view (taken from the sprite when it is first enabled), and SetZoom draws
// it 1/zoom as wide in world units.
class ScreenLine : public Component {
 public:
  float width = 0;
  void SetZoom(float zoom);

 protected:
  void OnEnabled() override;
};

// Every ScreenLine of the picture at this zoom.
void ZoomLines(SceneObject& picture, float zoom);

// The width of a part's boundary line, as a fraction of the picture's height.
inline constexpr float kBoundaryWidth = 0.0025f;

// Builds the objects of a parsed picture under `parent` (a root object when null). A part whose
// geometry does not fit the layout (coordinates that are no longer finite once fitted) is left
// out with a warning.
SceneObject& BuildPicture(Engine& engine, const SvgPicture& picture, const PictureLayout& layout,
                          SceneObject* parent = nullptr);

// Reads a picture file: its warnings (elements skipped) go to the log; a file that cannot be
// read or parsed is logged as an error naming the file and the element, and gives nullopt.
std::optional<SvgPicture> ReadPicture(const std::filesystem::path& file);

// ReadPicture, then BuildPicture; nullptr (nothing built) when the file cannot be used.
SceneObject* LoadPicture(Engine& engine, const std::filesystem::path& file,
                         const PictureLayout& layout, SceneObject* parent = nullptr);

}  // namespace mt
