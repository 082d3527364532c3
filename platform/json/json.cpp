#include "platform/json/json.h"

#include <algorithm>
#include <charconv>

#include <nlohmann/json.hpp>

namespace mt {
namespace {

// nlohmann's error id for a number whose value does not fit a double ("1e400").
constexpr int kNumberOverflow = 406;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsNumberChar(char c) {
  return IsDigit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// The length of the JSON number that starts `text`, or 0 when no valid one starts there.
size_t NumberLength(std::string_view text) {
  size_t i = 0;
  auto digits = [&] {
    size_t start = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    return i - start;
  };
  if (i < text.size() && text[i] == '-') ++i;
  if (i < text.size() && text[i] == '0')
    ++i;
  else if (digits() == 0)
    return 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (digits() == 0) return 0;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return 0;
  }
  return i;
}

// A valid JSON number whose value is out of a double's range.
bool IsOutOfRange(std::string_view token) {
  if (token.empty() || NumberLength(token) != token.size()) return false;
  double value = 0;
  return std::from_chars(token.data(), token.data() + token.size(), value).ec ==
         std::errc::result_out_of_range;
}

// The number tokens of a JSON text in document order: runs of number characters that start
// with '-' or a digit outside strings. In a valid document these are its numbers, one for one.
class NumberTokens {
 public:
  explicit NumberTokens(std::string_view text) : text_(text) {}

  // The next token, or an empty view after the last.
  std::string_view Next() {
    while (at_ < text_.size()) {
      char c = text_[at_];
      if (c == '"') {
        for (++at_; at_ < text_.size() && text_[at_] != '"'; ++at_)
          if (text_[at_] == '\\') ++at_;
        ++at_;
      } else if (c == '-' || IsDigit(c)) {
        size_t start = at_;
        while (at_ < text_.size() && IsNumberChar(text_[at_])) ++at_;
        return text_.substr(start, at_ - start);
      } else {
        ++at_;
      }
    }
    return {};
  }

 private:
  std::string_view text_;
  size_t at_ = 0;
};

// nlohmann refuses a number out of a double's range. For such a document this is a copy in
// which each of those numbers is written "0" padded with spaces to its length, so that offsets
// in error messages stay true; reading the copy beside the original puts the written form
// back. Nothing when a number is malformed (the document is refused anyway) or none is out of
// range.
std::optional<std::string> WithoutOutOfRangeNumbers(std::string_view text) {
  std::optional<std::string> copy;
  NumberTokens tokens(text);
  for (std::string_view token = tokens.Next(); !token.empty(); token = tokens.Next()) {
    if (NumberLength(token) != token.size()) return std::nullopt;
    if (!IsOutOfRange(token)) continue;
    if (!copy) copy.emplace(text);
    auto at = copy->begin() + (token.data() - text.data());
    *at = '0';
    std::fill(at + 1, at + token.size(), ' ');
  }
  return copy;
}

}  // namespace

// Builds the tree from nlohmann's SAX events within the limits: the parse stops as soon as the
// nesting goes past the limit or the tree would keep more values than its budget; elements of
// a full array are followed (to keep the nesting count) but never stored.
class JsonTreeBuilder {
 public:
  using json = nlohmann::json;

  // `original`: the text as received when the parse reads a copy without its out-of-range
  // numbers; those are taken from it as written.
  JsonTreeBuilder(const JsonLimits& limits, std::optional<std::string_view> original)
      : limits_(limits) {
    if (original) original_.emplace(*original);
  }

  bool null() { return Scalar(JsonValue::Type::Null, {}); }
  bool boolean(bool value) { return Scalar(JsonValue::Type::Bool, value ? "true" : "false"); }
  bool number_integer(json::number_integer_t value) { return Number(std::to_string(value)); }
  bool number_unsigned(json::number_unsigned_t value) { return Number(std::to_string(value)); }
  bool number_float(json::number_float_t, const json::string_t& written) { return Number(written); }
  bool string(json::string_t& value) { return Scalar(JsonValue::Type::String, std::move(value)); }
  bool binary(json::binary_t&) { return false; }  // not produced by JSON text

  bool start_object(std::size_t) { return Open(JsonValue::Type::Object); }
  bool key(json::string_t& name) {
    if (omittedDepth_ == 0) key_ = std::move(name);
    return true;
  }
  bool end_object() { return Close(); }
  bool start_array(std::size_t) { return Open(JsonValue::Type::Array); }
  bool end_array() { return Close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    if (error.id == kNumberOverflow) numberOverflow_ = true;
    if (error_.empty()) error_ = error.what();
    return false;
  }

  JsonValue root;
  std::string error_;
  bool numberOverflow_ = false;

 private:
  // Where the next value goes: a new node of the tree, or nullptr when it is omitted (inside an
  // omitted element, or an element of a full array) or past the budget (error_ set).
  JsonValue* Place(JsonValue::Type type) {
    if (omittedDepth_ > 0) return nullptr;
    if (!stack_.empty() && stack_.back()->type_ == JsonValue::Type::Array &&
        stack_.back()->items_.size() >= limits_.maxArrayItems) {
      ++stack_.back()->omitted_;
      return nullptr;
    }
    if (++kept_ > limits_.maxValues) {
      error_ = "holds more than " + std::to_string(limits_.maxValues) + " values";
      return nullptr;
    }
    JsonValue* node = &root;
    if (!stack_.empty()) {
      JsonValue& parent = *stack_.back();
      if (parent.type_ == JsonValue::Type::Array) {
        node = &parent.items_.emplace_back();
      } else {
        node = &parent.members_.emplace_back(std::move(key_), JsonValue()).second;
        key_.clear();
      }
    }
    node->type_ = type;
    return node;
  }
  bool Scalar(JsonValue::Type type, std::string text) {
    JsonValue* node = Place(type);
    if (node) node->text_ = std::move(text);
    return error_.empty();
  }
  bool Number(std::string text) {
    if (original_) {
      std::string_view written = original_->Next();
      if (IsOutOfRange(written)) text = std::string(written);
    }
    return Scalar(JsonValue::Type::Number, std::move(text));
  }
  bool Open(JsonValue::Type type) {
    if (static_cast<int>(stack_.size() + omittedDepth_) >= limits_.maxDepth) {
      error_ = "nested deeper than " + std::to_string(limits_.maxDepth) + " levels";
      return false;
    }
    JsonValue* node = Place(type);
    if (!error_.empty()) return false;
    if (node)
      stack_.push_back(node);
    else
      ++omittedDepth_;
    return true;
  }
  bool Close() {
    if (omittedDepth_ > 0)
      --omittedDepth_;
    else
      stack_.pop_back();
    return true;
  }

  JsonLimits limits_;
  std::optional<NumberTokens> original_;  // the received text's numbers, in step with the events
  size_t kept_ = 0;                       // values kept in the tree
  size_t omittedDepth_ = 0;               // containers open inside an omitted element
  std::vector<JsonValue*> stack_;  // open containers; each is the last child of the one before
  std::string key_;
};

Result<JsonValue> JsonValue::Parse(std::string_view text, const JsonLimits& limits) {
  // nlohmann's reader takes a NUL byte for the end of the text, which would accept anything
  // after one; JSON text holds none, not even inside a string.
  if (size_t nul = text.find('\0'); nul != std::string_view::npos)
    return Failure("a NUL byte at offset " + std::to_string(nul));
  auto parse = [&](std::string_view input, std::optional<std::string_view> original) {
    auto builder = std::make_unique<JsonTreeBuilder>(limits, original);
    bool ok =
        nlohmann::json::sax_parse(input, builder.get(), nlohmann::json::input_format_t::json, true);
    return std::make_pair(ok, std::move(builder));
  };
  auto [ok, builder] = parse(text, std::nullopt);
  if (!ok && builder->numberOverflow_) {
    // Read again with the out-of-range numbers replaced, and give them back as written.
    if (std::optional<std::string> copy = WithoutOutOfRangeNumbers(text))
      std::tie(ok, builder) = parse(*copy, text);
  }
  if (!ok) return Failure(builder->error_.empty() ? "not a JSON document" : builder->error_);
  return std::move(builder->root);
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
