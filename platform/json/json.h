// The JSON reader: parses text into a read-only tree of objects, arrays and scalar values.
//
// Parsing and validation are nlohmann::json's; this layer keeps what the game reads from remote
// documents and data assets: object members by key, array elements, and every scalar as text.
// A number keeps the text it was written with ("1.50" stays "1.50"); only integers lose a
// written "-0" or leading "+" (JSON allows neither). Duplicate keys: the last one counts.
// A document nested deeper than the limit is refused, so that a hostile reply cannot build a
// tree that later recursion (copies, dumps, walks) would overflow the stack on.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mt {

class JsonValue {
 public:
  enum class Type { Null, Bool, Number, String, Array, Object };

  // Objects and arrays nested deeper than this are refused by default.
  static constexpr int kDefaultMaxDepth = 64;

  JsonValue() = default;

  // The tree of a complete document, or nullopt with the reason in `error` (when not null):
  // malformed text, trailing garbage, or nesting deeper than `maxDepth`.
  static std::optional<JsonValue> Parse(std::string_view text, std::string* error = nullptr,
                                       int maxDepth = kDefaultMaxDepth);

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
};

}  // namespace mt
