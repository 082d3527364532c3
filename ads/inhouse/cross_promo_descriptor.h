// The cross-promotion descriptor: the small JSON document from which an in-house unit learns
// which of the maker's other apps it may promote, and the records it is read into.
//
//   {"Version": 3,
//    "AppsList-Android": [{"AppTitle": "Tiny Farm", "IconUrl": "https://.../farm.png",
//                          "Id": "com.maker.farm"}, ...],
//    "AppsList-iOS": [...]}
//
// An Android build reads only "AppsList-Android"; "Version" and every other key are ignored.
// The document comes from the network, so it is checked before use: text that is not JSON, or
// whose top level is not an object, is refused (with the reason); a list that is
// missing or not an array reads as empty; an element that is not an object is dropped; a member
// that is missing or not a string reads as empty. At most kMaxApps entries are kept: later ones
// are read and dropped, so an absurd list cannot make a unit fetch thousands of pictures.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result/result.h"

namespace mt {

class JsonValue;

// One promoted app.
class AppItem {
 public:
  std::string AppTitle;  // the app's title; kept, shown nowhere
  std::string IconUrl;   // absolute link of the picture the unit shows for it
  std::string Id;        // the app's package id: install check, cache file name, store page
  bool operator==(const AppItem&) const = default;
};

class CrossPromoDescriptor {
 public:
  int32_t AppsCount = 0;       // entries in Items
  int32_t Version = 0;         // stays 0: the document's "Version" is not read
  std::vector<AppItem> Items;  // in document order
};

class CrossPromoDescriptors {
 public:
  static constexpr const char* KEY_VERSION = "Version";
  static constexpr const char* KEY_APPLIST = "AppsList";
  static constexpr const char* KEY_IOS = "-iOS";
  static constexpr const char* KEY_ANDROID = "-Android";
  static constexpr size_t kMaxApps = 32;

  // The descriptor, or why it is refused. Entries dropped or members read as empty are listed
  // in `notes` (when not null), one line each, for the unit's log.
  static Result<CrossPromoDescriptor> ParseResponse(std::string_view json,
                                                    std::vector<std::string>* notes = nullptr);
  // One element of the list; members that are missing or not strings read as empty.
  static AppItem parseItem(const JsonValue& node, std::vector<std::string>* notes = nullptr);
};

}  // namespace mt
