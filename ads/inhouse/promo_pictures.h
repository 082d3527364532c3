// PromoPictures: the decoded promotion pictures of a run, shared by every in-house unit.
//
// Each picture is decoded once, whatever the number of units that show it: pictures are told
// apart by their bytes (a SHA-256 digest), so the six units that download the same picture for
// one app share one decode and one bitmap. Decoding never holds up a frame: it runs in the
// engine's tween phase, one step a frame of one picture after another in the order they were
// added: a step reads a picture's header and takes its memory, or decodes kPixelBytesPerFrame
// bytes of its rows (a 2048x2048 picture takes 17 frames, about 6 ms each on a desktop).
// The piece is counted in pixels, not in time, so that a headless run decodes on the same
// frames on every machine.
//
// Decoded pictures are kept for the run while they take at most kKeptBytes together; past that,
// the ones used longest ago that nothing shows are dropped, and a unit that asks for one again
// adds its file again.
//
//   PromoPictures& pictures = PromoPictures::Of(engine);
//   std::string key = pictures.Add(bytes);        // checked and queued, or already there
//   co_await pictures.Decoded(key);
//   BitmapResult picture = pictures.Picture(key);  // the bitmap or why there is none
#pragma once

#include <cstddef>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>

#include "platform/engine/engine.h"
#include "platform/result/result.h"
#include "platform/engine/task.h"
#include "platform/render/bitmap.h"

namespace mt {

class PromoPictures : public EngineService<PromoPictures> {
 public:
  static constexpr size_t kPixelBytesPerFrame = size_t(1) << 20;
  static constexpr size_t kKeptBytes = size_t(96) << 20;

  explicit PromoPictures(Engine& engine);
  ~PromoPictures();
  PromoPictures(const PromoPictures&) = delete;
  PromoPictures& operator=(const PromoPictures&) = delete;

  // The key of these bytes (decoded within the promotion pictures' limits); queued for decoding
  // unless they are decoded, being decoded or refused already.
  std::string Add(std::span<const std::byte> bytes);
  // The same for a file's contents; a file that cannot be read is the failure.
  Result<std::string> AddFile(const std::filesystem::path& file);

  // Whether the key is known (added and not dropped since).
  bool Has(const std::string& key) const;
  // Whether the key's decode is queued or running.
  bool Pending(const std::string& key) const;
  // Over once the key's decode is over (at once for a key not known).
  Wait Decoded(const std::string& key) const;
  // The picture, or why there is none: refused, not decoded yet, or not known.
  BitmapResult Picture(const std::string& key);

  size_t decodesStarted() const { return decodesStarted_; }
  size_t keptBytes() const;

 private:
  struct Entry {
    std::unique_ptr<PngDecoder> decoder;  // while queued or decoding
    BitmapResult picture = Failure("the picture is not decoded yet");
    uint64_t lastUse = 0;
    bool started = false;
  };
  void RunPhase();
  void DropOverBudget();

  Engine& engine_;
  int hook_ = 0;
  std::map<std::string, Entry> entries_;
  std::deque<std::string> queue_;
  size_t decodesStarted_ = 0;
  uint64_t uses_ = 0;
};

}  // namespace mt
