// The JSON reader: parses text into a read-only tree of objects, arrays and scalar values.
//
// Parsing and validation are nlohmann::json's; this layer keeps what the game reads from remote
// documents and data assets: object members by key, array elements, and every scalar as text.
// A number keeps the text it was written with ("1.50" stays "1.50"), also when its value is out
// of a double's range ("1e400"); only integers lose a written "-0" (an integer's text is its
// value). Duplicate keys: the last one counts. The text must be one JSON document and nothing
// else: bytes after it, a NUL byte included, refuse it.
//
// What one parse keeps is bounded by JsonLimits, so that a hostile reply that is valid JSON can
// neither build a tree that later recursion (copies, dumps, walks) overflows the stack on, nor
// one that fills memory: nesting deeper than the limit and more values than the budget refuse
// the document; array elements past a count are read (they must be valid) but not kept, and
// the array counts them in omittedItems().
#pragma once

#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/result/result.h"

namespace mt {

// What one parse may keep. Start from the defaults and set what a caller needs tighter:
//   Result<JsonValue> root = JsonValue::Parse(body, {.maxArrayItems = 16, .maxValues = 4096});
struct JsonLimits {
  // Objects and arrays nested deeper than this refuse the document (omitted elements included).
  int maxDepth = 64;
  // Elements kept per array; later ones are read and checked, then dropped and counted.
  size_t maxArrayItems = std::numeric_limits<size_t>::max();
  // Values kept in the whole tree (scalars, arrays and objects, the root included); a document
  // that would keep more is refused. Omitted elements and what they hold do not count. The
  // default bounds a tree to some tens of megabytes.
  size_t maxValues = 100'000;
};

class JsonValue {
 public:
  enum class Type { Null, Bool, Number, String, Array, Object };

  // Objects and arrays nested deeper than this are refused by default.
  static constexpr int kDefaultMaxDepth = JsonLimits{}.maxDepth;

  JsonValue() = default;

  // The tree of a complete document within `limits`, or why there is none: malformed text,
  // bytes after the document, nesting deeper than `limits.maxDepth`, or more values than the
  // budget.
  static Result<JsonValue> Parse(std::string_view text, const JsonLimits& limits = {});

  Type type() const { return type_; }
  bool IsNull() const { return type_ == Type::Null; }
  bool IsObject() const { return type_ == Type::Object; }
  bool IsArray() const { return type_ == Type::Array; }
  bool IsString() const { return type_ == Type::String; }
  bool IsNumber() const { return type_ == Type::Number; }

  // An object's member, or nullptr when this is not an object or has no such key.
  const JsonValue* Find(std::string_view key) const;
  // An array's elements (empty for anything that is not an array).
  const std::vector<JsonValue>& items() const { return items_; }
  // An array's elements after the first JsonLimits::maxArrayItems, read but not kept.
  size_t omittedItems() const { return omitted_; }
  // An object's members in document order (empty for anything that is not an object).
  const std::vector<std::pair<std::string, JsonValue>>& members() const { return members_; }

  // A scalar as text: a string's value, a number's written form, "true" or "false".
  // nullopt for null, arrays and objects.
  std::optional<std::string> AsText() const;

 private:
  friend class JsonTreeBuilder;
  Type type_ = Type::Null;
  std::string text_;  // string value, number as written, "true"/"false"
  std::vector<JsonValue> items_;
  std::vector<std::pair<std::string, JsonValue>> members_;
  size_t omitted_ = 0;
};

}  // namespace mt
