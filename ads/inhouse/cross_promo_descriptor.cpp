/*
 * Turns descriptor text into app records. ParseResponse parses it under size limits, finds the
 * Android list and hands each object in it to parseItem, which reads every field through Member.
 * Only a failed parse or a wrong top level refuses the document; faults further in cost a field or
 * an entry and add a line to `notes`.
 */
#include "ads/inhouse/cross_promo_descriptor.h"

#include "platform/json/json.h"

namespace mt {
namespace {

std::string Member(const JsonValue& node, const char* key, std::vector<std::string>* notes) {
  const JsonValue* value = node.Find(key);
  if (!value) return {};
  // A missing member has already come back empty without a note; only one of the wrong type, such
  // as a number for "Id", is reported.
  if (!value->IsString()) {
    if (notes) notes->push_back(std::string("\"") + key + "\" is not a string; read as empty");
    return {};
  }
  return value->AsText().value_or("");
}

}  // namespace

AppItem CrossPromoDescriptors::parseItem(const JsonValue& node, std::vector<std::string>* notes) {
  AppItem item;
  item.AppTitle = Member(node, "AppTitle", notes);
  item.IconUrl = Member(node, "IconUrl", notes);
  item.Id = Member(node, "Id", notes);
  return item;
}

Result<CrossPromoDescriptor> CrossPromoDescriptors::ParseResponse(std::string_view json,
                                                                  std::vector<std::string>* notes) {
  // A descriptor is a few kilobytes; the limits keep a hostile one from building a large tree.
  Result<JsonValue> root =
      JsonValue::Parse(json, {.maxDepth = 16, .maxArrayItems = kMaxApps, .maxValues = 20'000});
  if (!root) return Failure("not a JSON document: " + root.error());
  if (!root->IsObject()) return Failure("its top level is not a JSON object");
  CrossPromoDescriptor descriptor;
  std::string key = std::string(KEY_APPLIST) + KEY_ANDROID;
  const JsonValue* list = root->Find(key);
  if (list && !list->IsArray()) {
    if (notes) notes->push_back("\"" + key + "\" is not an array; read as an empty list");
    list = nullptr;
  }
  if (list) {
    for (const JsonValue& element : list->items()) {
      if (!element.IsObject()) {
        if (notes) notes->push_back("an entry of \"" + key + "\" is not an object; left out");
        continue;
      }
      descriptor.Items.push_back(parseItem(element, notes));
    }
    if (list->omittedItems() > 0 && notes)
      notes->push_back(std::to_string(list->omittedItems()) + " entries past the first " +
                       std::to_string(kMaxApps) + " left out");
  }
  // Counted after the drops. The parser cuts the list to 32 elements before their type is looked
  // at, so a bare number among them uses up a place and leaves 31 items.
  descriptor.AppsCount = int32_t(descriptor.Items.size());
  return descriptor;
}

}  // namespace mt
