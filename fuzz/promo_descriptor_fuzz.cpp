// A cross-promotion descriptor from any bytes: the descriptor's reading, and for every entry
// kept the cache file name and the store link made from its id, which must stay one plain name
// and one link whose query value cannot end early.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ads/inhouse/cross_promo_descriptor.h"
#include "ads/inhouse/in_house.h"
#include "config/deployment.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> notes;
  auto descriptor = mt::CrossPromoDescriptors::ParseResponse(text, &notes);
  if (!descriptor) return 0;
  if (descriptor->AppsCount != int32_t(descriptor->Items.size()) ||
      descriptor->Items.size() > mt::CrossPromoDescriptors::kMaxApps)
    std::abort();
  for (const mt::AppItem& item : descriptor->Items) {
    std::string name = mt::Utils::SafeFileId(item.Id);
    if (name.empty() || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos || name.find("..") != std::string::npos)
      std::abort();
    std::string link = mt::config::StoreDetailsLink(mt::config::CurrentDeployment(), item.Id);
    std::string_view value = std::string_view(link).substr(link.find("?id=") + 4);
    if (value.find_first_of("&#?/ ") != std::string_view::npos) std::abort();
  }
  return 0;
}
