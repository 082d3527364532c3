// Colour tags in drawn text: "<color=green>", "<color=#20FF00>" (or #RRGGBBAA) and
// "<color=\"red\">" colour the text up to the matching "</color>"; tags nest. A tag that is not
// one of these (an unknown colour name, a malformed code, a stray "</color>") is drawn as it is
// written, so no text is ever lost. Scripts and the trace see the text with its tags.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/geometry.h"

namespace mt {

struct ColouredRun {
  std::string text;
  Color color;
  bool operator==(const ColouredRun&) const = default;
};

// The text split into runs of one colour, tags removed; `base` outside every tag. Runs are
// never empty; a text without tags is one run (none for an empty text).
std::vector<ColouredRun> SplitColourTags(std::string_view text, Color base);

// "green", "#20FF00", "#20FF0080", with or without double quotes; nullopt for anything else.
std::optional<Color> ParseTagColour(std::string_view value);

}  // namespace mt
