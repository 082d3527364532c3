// What a process keeps of the numbers it put on a picture's parts, for its next runs: the
// simulator's worker starts the same levels session after session, and numbering the same parts
// in the same place, on the same screen, gives the same numbers. A kept result is used only when
// everything numbering reads is exactly what it was numbered from: each part's rings and where
// it sits in the world, the outline's strokes and their widths, the camera's height, the
// screen's height, the font sizes, the zoom and the numbers asked for. Nothing is kept unless
// KeepParsedFiles(true) was called (game/kept_files.h).
#pragma once

#include <vector>

#include "game/image_part.h"
#include "platform/engine/engine.h"
#include "platform/render/sprite.h"

namespace mt {

// NumberParts (game/part_numbers.h), or what it made for the very same inputs earlier in this
// process, made again: the same objects, in the same order, with the same values.
void NumberPartsKept(Engine& engine, const std::vector<Handle<ImagePart>>& parts, float fontSize,
                     const Sprite* outline, float mostZoom, const std::vector<int>& numbers);

namespace kept {

// Forgets every kept result (KeepParsedFiles(false) does).
void ForgetNumbers();
// How many numbered pictures are kept (for tests).
size_t KeptNumberings();

}  // namespace kept

}  // namespace mt
