// A digest's bytes as lower-case hex digits, two a byte.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include <fmt/format.h>

namespace mt {

inline std::string HexOf(std::span<const uint8_t> bytes) {
  std::string hex;
  hex.reserve(2 * bytes.size());
  for (uint8_t byte : bytes) hex += fmt::format("{:02x}", byte);
  return hex;
}

}  // namespace mt
