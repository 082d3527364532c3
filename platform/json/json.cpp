#include "platform/json/json.h"

#include <nlohmann/json.hpp>

namespace mt {

// Builds the tree from nlohmann's SAX events and stops the parse as soon as the nesting goes
// past the limit, before any deeper node exists.
class JsonTreeBuilder {
 public:
  using json = nlohmann::json;

  explicit JsonTreeBuilder(int maxDepth) : maxDepth_(maxDepth) {}

  bool null() { return Scalar(JsonValue::Type::Null, {}); }
  bool boolean(bool value) { return Scalar(JsonValue::Type::Bool, value ? "true" : "false"); }
  bool number_integer(json::number_integer_t value) {
    return Scalar(JsonValue::Type::Number, std::to_string(value));
  }
  bool number_unsigned(json::number_unsigned_t value) {
    return Scalar(JsonValue::Type::Number, std::to_string(value));
  }
  bool number_float(json::number_float_t, const json::string_t& written) {
    return Scalar(JsonValue::Type::Number, written);
  }
  bool string(json::string_t& value) { return Scalar(JsonValue::Type::String, std::move(value)); }
  bool binary(json::binary_t&) { return false; }  // not produced by JSON text

  bool start_object(std::size_t) { return Open(JsonValue::Type::Object); }
  bool key(json::string_t& name) {
    key_ = std::move(name);
    return true;
  }
  bool end_object() { return Close(); }
  bool start_array(std::size_t) { return Open(JsonValue::Type::Array); }
  bool end_array() { return Close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    if (error_.empty()) error_ = error.what();
    return false;
  }

  JsonValue root;
  std::string error_;

 private:
  JsonValue& Place(JsonValue node) {
    if (stack_.empty()) {
      root = std::move(node);
      return root;
    }
    JsonValue& parent = *stack_.back();
    if (parent.type_ == JsonValue::Type::Array) {
      parent.items_.push_back(std::move(node));
      return parent.items_.back();
    }
    parent.members_.emplace_back(std::move(key_), std::move(node));
    key_.clear();
    return parent.members_.back().second;
  }
  bool Scalar(JsonValue::Type type, std::string text) {
    JsonValue node;
    node.type_ = type;
    node.text_ = std::move(text);
    Place(std::move(node));
    return true;
  }
  bool Open(JsonValue::Type type) {
    if (static_cast<int>(stack_.size()) >= maxDepth_) {
      error_ = "nested deeper than " + std::to_string(maxDepth_) + " levels";
      return false;
    }
    JsonValue node;
    node.type_ = type;
    stack_.push_back(&Place(std::move(node)));
    return true;
  }
  bool Close() {
    stack_.pop_back();
    return true;
  }

  int maxDepth_;
  std::vector<JsonValue*> stack_;  // open containers; each is the last child of the one before
  std::string key_;
};

std::optional<JsonValue> JsonValue::Parse(std::string_view text, std::string* error, int maxDepth) {
  JsonTreeBuilder builder(maxDepth);
  bool ok = nlohmann::json::sax_parse(text, &builder, nlohmann::json::input_format_t::json, true);
  if (!ok) {
    if (error) *error = builder.error_.empty() ? "not a JSON document" : builder.error_;
    return std::nullopt;
  }
  return std::move(builder.root);
}

const JsonValue* JsonValue::Find(std::string_view key) const {
  for (auto member = members_.rbegin(); member != members_.rend(); ++member)
    if (member->first == key) return &member->second;
  return nullptr;
}

std::optional<std::string> JsonValue::AsText() const {
  switch (type_) {
    case Type::Bool:
    case Type::Number:
    case Type::String:
      return text_;
    case Type::Null:
    case Type::Array:
    case Type::Object:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace mt
