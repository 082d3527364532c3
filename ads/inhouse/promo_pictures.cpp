#include "ads/inhouse/promo_pictures.h"

#ifdef __EMSCRIPTEN__
#include <sha2.h>  // libmd: the web build has no OpenSSL
#else
#include <openssl/evp.h>
#endif

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "ads/inhouse/in_house.h"

namespace mt {
namespace {

std::string Digest(std::span<const std::byte> bytes) {
#ifdef __EMSCRIPTEN__
  SHA2_CTX context;
  SHA256Init(&context);
  SHA256Update(&context, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  uint8_t digest[SHA256_DIGEST_LENGTH];
  SHA256Final(digest, &context);
  const unsigned int size = SHA256_DIGEST_LENGTH;
#else
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
#endif
  std::string hex;
  for (unsigned int i = 0; i < size; ++i) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", digest[i]);
    hex += two;
  }
  return hex;
}

size_t PictureBytes(const BitmapResult& picture) {
  return picture && *picture ? (*picture)->rgba.size() : 0;
}

}  // namespace

PromoPictures::PromoPictures(Engine& engine) : engine_(engine) {
  hook_ = engine.AddPhaseHook(FramePhase::Tweens, [this] { RunPhase(); });
}

PromoPictures::~PromoPictures() {
  engine_.RemovePhaseHook(hook_);
}

std::string PromoPictures::Add(std::span<const std::byte> bytes) {
  std::string key = Digest(bytes);
  Entry& entry = entries_[key];
  entry.lastUse = ++uses_;
  if (!entry.started) {
    entry.started = true;
    entry.decoder = std::make_unique<PngDecoder>(bytes, Utils::kPictureLimits);
    ++decodesStarted_;
    if (entry.decoder->done()) {  // refused by the check of its chunks, before any decoding
      entry.picture = entry.decoder->Take();
      entry.decoder.reset();
    } else {
      queue_.push_back(key);
    }
  }
  return key;
}

Result<std::string> PromoPictures::AddFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return Failure("no picture file '" + file.string() + "'");
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return Failure("cannot read '" + file.string() + "'");
  return Add(std::as_bytes(std::span(bytes)));
}

bool PromoPictures::Has(const std::string& key) const {
  return entries_.contains(key);
}

bool PromoPictures::Pending(const std::string& key) const {
  auto found = entries_.find(key);
  return found != entries_.end() && found->second.decoder != nullptr;
}

Wait PromoPictures::Decoded(const std::string& key) const {
  return WaitUntil([this, key] {
    auto found = entries_.find(key);
    return found == entries_.end() || !found->second.decoder;
  });
}

BitmapResult PromoPictures::Picture(const std::string& key) {
  auto found = entries_.find(key);
  if (found == entries_.end()) return Failure("the picture is not known");
  found->second.lastUse = ++uses_;
  return found->second.picture;
}

size_t PromoPictures::keptBytes() const {
  size_t total = 0;
  for (const auto& [key, entry] : entries_) total += PictureBytes(entry.picture);
  return total;
}

// One frame's share of decoding: one step of the first queued picture (refused and dropped
// entries are passed over).
void PromoPictures::RunPhase() {
  while (!queue_.empty()) {
    auto found = entries_.find(queue_.front());
    if (found == entries_.end() || !found->second.decoder) {
      queue_.pop_front();
      continue;
    }
    // One step a frame: it spends the frame's share, or takes a picture's memory, or ends a
    // decode (the next picture's memory is taken in the next frame, not on top of its rows).
    Entry& entry = found->second;
    if (entry.decoder->Step(kPixelBytesPerFrame)) {
      entry.picture = entry.decoder->Take();
      entry.decoder.reset();
      queue_.pop_front();
      DropOverBudget();
    }
    return;
  }
}

void PromoPictures::DropOverBudget() {
  size_t total = keptBytes();
  while (total > kKeptBytes) {
    auto oldest = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      const Entry& entry = it->second;
      // Only decoded pictures that no image shows (the map holds the only reference).
      if (entry.decoder || !entry.picture || !*entry.picture || entry.picture->use_count() > 1)
        continue;
      if (oldest == entries_.end() || entry.lastUse < oldest->second.lastUse) oldest = it;
    }
    if (oldest == entries_.end()) return;
    total -= PictureBytes(oldest->second.picture);
    entries_.erase(oldest);
  }
}

}  // namespace mt
