/*
 * Cuts a text into coloured runs in one pass from left to right, with a stack of colours whose top
 * is the one in force. Plain characters gather in a buffer, which is flushed before the stack
 * changes, so that they get the colour they were written under. A tag whose value does not parse
 * goes through as plain characters.
 */
#include "platform/render/colour_tags.h"

#include <cctype>
#include <charconv>
#include <utility>

namespace mt {
namespace {

constexpr std::string_view kOpen = "<color=";
constexpr std::string_view kClose = "</color>";

struct Named {
  std::string_view name;
  Color color;
};
constexpr Named kNames[] = {
    {"black", {0, 0, 0, 1}},
    {"white", {1, 1, 1, 1}},
    {"red", {1, 0, 0, 1}},
    {"green", {0, 0.502f, 0, 1}},
    {"lime", {0, 1, 0, 1}},
    {"blue", {0, 0, 1, 1}},
    {"yellow", {1, 0.922f, 0.016f, 1}},
    {"cyan", {0, 1, 1, 1}},
    {"magenta", {1, 0, 1, 1}},
    {"orange", {1, 0.647f, 0, 1}},
    {"grey", {0.502f, 0.502f, 0.502f, 1}},
    {"gray", {0.502f, 0.502f, 0.502f, 1}},
};

}  // namespace

std::optional<Color> ParseTagColour(std::string_view value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    value = value.substr(1, value.size() - 2);
  if (value.starts_with('#')) {
    std::string_view hex = value.substr(1);
    if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
    // Six digits leave the alpha at its preset 1: "#20FF00" gives the bytes 32, 255 and 0.
    float channels[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < hex.size() / 2; ++i) {
      unsigned byte = 0;
      auto [end, error] = std::from_chars(hex.data() + 2 * i, hex.data() + 2 * i + 2, byte, 16);
      // Checking the end matters: for "2G" from_chars reads the 2 and reports no error.
      if (error != std::errc() || end != hex.data() + 2 * i + 2) return std::nullopt;
      channels[i] = float(byte) / 255;
    }
    return Color{channels[0], channels[1], channels[2], channels[3]};
  }
  for (const Named& named : kNames)
    if (named.name == value) return named.color;
  return std::nullopt;
}

std::vector<ColouredRun> SplitColourTags(std::string_view text, Color base) {
  std::vector<ColouredRun> runs;
  std::vector<Color> stack{base};
  std::string pending;
  auto flush = [&] {
    if (pending.empty()) return;
    // Neighbouring tags of one colour with no text between them end up in a single run.
    if (!runs.empty() && runs.back().color == stack.back())
      runs.back().text += pending;
    else
      runs.push_back({std::move(pending), stack.back()});
    pending.clear();
  };
  size_t at = 0;
  while (at < text.size()) {
    std::string_view rest = text.substr(at);
    // The base colour at the bottom is never popped, so stack.back() is valid throughout.
    if (rest.starts_with(kClose) && stack.size() > 1) {
      flush();
      stack.pop_back();
      at += kClose.size();
      continue;
    }
    if (rest.starts_with(kOpen)) {
      size_t end = rest.find('>');
      if (end != std::string_view::npos) {
        if (std::optional<Color> color =
                ParseTagColour(rest.substr(kOpen.size(), end - kOpen.size()))) {
          flush();
          stack.push_back(*color);
          at += end + 1;
          continue;
        }
      }
    }
    // Moving on by one character, not to the next '>', lets a valid tag that starts inside a
    // broken one still be found.
    pending += text[at++];
  }
  flush();
  return runs;
}

}  // namespace mt
