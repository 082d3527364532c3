/*
 * Reads the device's Android ID, reduces its text to plain bytes, hashes them with MD5 and returns
 * the digest in upper case. GetTestDeviceId drives the chain and the other methods are its steps,
 * none of which keeps state. With no engine or bridge the ID is empty and the chain still runs on
 * zero bytes, so a returned digest doesn't prove that an ID was read.
 */
#include "ads/consent/admob_utility.h"

#include <cctype>

#include "platform/android/android_system.h"
#include "platform/android/md5.h"
#include "platform/engine/engine.h"
#include "platform/log/log.h"

namespace mt {
namespace {

constexpr uint8_t kQuestionMark = '?';

// The length of the UTF-8 sequence that `lead` starts;
// 0 for a byte that cannot start one.
int SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 are left out because they could only begin overlong forms, and a lead above 0xF4
  // would pass U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

std::string AdMobUtility::GetTestDeviceId() {
  std::string hash = CalculateMD5Hash(GetASCIIBytes(GetAndroidId()));
  for (char& c : hash) c = char(std::toupper(static_cast<unsigned char>(c)));
  return hash;
}

std::string AdMobUtility::GetAndroidId() {
  Engine* engine = Engine::Current();
  AndroidSystemBackend* android = engine ? AndroidSystemOf(*engine) : nullptr;
  if (android == nullptr) {
    Log::Warning("AdMobUtility: the Android bridge is unavailable; the Android ID reads empty");
    return {};
  }
  return android->AndroidId();
}

std::vector<uint8_t> AdMobUtility::GetASCIIBytes(std::string_view text) {
  std::vector<uint8_t> bytes;
  bytes.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    auto lead = static_cast<unsigned char>(text[i]);
    int length = SequenceLength(lead);
    // The end of the text is checked first, so the loop below never reads past it.
    bool whole = length > 0 && i + size_t(length) <= text.size();
    for (int k = 1; whole && k < length; ++k)
      whole = (static_cast<unsigned char>(text[i + size_t(k)]) & 0xC0) == 0x80;
    if (!whole) {
      bytes.push_back(kQuestionMark);  // not UTF-8: one unit, the replacement character
      // Stepping a single byte keeps a good character that follows a broken lead: C3 41 gives '?'
      // and then 'A'.
      ++i;
      continue;
    }
    if (length == 1)
      bytes.push_back(lead);
    else if (length == 4)
      bytes.insert(bytes.end(), 2, kQuestionMark);  // a surrogate pair: two units
    else
      bytes.push_back(kQuestionMark);
    i += size_t(length);
  }
  return bytes;
}

std::string AdMobUtility::CalculateMD5Hash(const std::vector<uint8_t>& bytes) {
  return Md5Hex(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string AdMobUtility::CalculateMD5Hash(std::string_view text) {
  return CalculateMD5Hash(GetASCIIBytes(text));
}

}  // namespace mt
