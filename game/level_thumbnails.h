// The level list's thumbnails: each level's picture drawn small on its card, outline only while
// the level is not done and in its colours once it is (done: its number is below the stored
// "UnlockLevel", as its tick says).
//
//   LevelThumbnailPager& pager = list.Add<LevelThumbnailPager>();  // on the scroll view's object
//   pager.levels.push_back({thumbnail.handle<Image>(), folder / entry.file});  // per card, in
//   order
//
// Nothing is read when the list is built: each frame the pager finds the cards on the visible
// page (and half a page above and below it) by a binary search over their rows, and gives their
// images the look they need; cards that leave that range let theirs go. The looks come from
// LevelThumbnails, one per engine, which reads a picture file the first time it is asked for it,
// at most kReadsPerFrame files a frame (a page fills in over a few frames, never stalling one),
// and keeps the kKept pictures used last in memory, so that a list of 10,000 levels costs what
// its visible page costs. A file that cannot be used gets one warning and no thumbnail: its card
// shows its number and title only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/render/svg_picture.h"
#include "platform/ui/image.h"

namespace mt {

// A picture's two looks, in the drawing's unit box: the picture's view, its longer side filling
// the box, centred.
struct ThumbnailLooks {
  // Not done: the picture's outline layer; a picture without one shows each part white with its
  // boundary as a thin grey line, in the parts' order, so that later parts cover earlier ones.
  std::shared_ptr<const Drawing> outline;
  // Done: every part in its own colour, the outline layer over them.
  std::shared_ptr<const Drawing> coloured;
};
ThumbnailLooks MakeThumbnailLooks(const SvgPicture& picture);

class LevelThumbnails : public EngineService<LevelThumbnails> {
 public:
  static constexpr size_t kKept = 200;      // pictures kept; the one used longest ago goes first
  static constexpr int kReadsPerFrame = 3;  // picture files read in one frame

  explicit LevelThumbnails(Engine& engine) : engine_(engine) {}

  // The look of the picture in `file`: null when the file cannot be used, or while this
  // frame's reads are spent (it is asked again in a later frame).
  std::shared_ptr<const Drawing> Get(const std::filesystem::path& file, bool done);

  size_t picturesRead() const { return read_; }  // files read since the engine started
  size_t kept() const { return entries_.size(); }

 private:
  struct Entry {
    ThumbnailLooks looks;  // empty when the file could not be used
    uint64_t lastUsed = 0;
  };
  Engine& engine_;
  std::unordered_map<std::string, Entry> entries_;
  uint64_t uses_ = 0;
  int64_t budgetFrame_ = -1;
  int readsLeft_ = 0;
  size_t read_ = 0;
};

class LevelThumbnailPager : public Component {
 public:
  struct Level {
    Handle<Image> image;  // the card's thumbnail
    std::filesystem::path file;
  };
  std::vector<Level> levels;  // entry i is level i; their cards lie in rows, top to bottom
  float ahead = 0.5f;         // of the view's height, made ready above and below it

 protected:
  void OnFrame() override;

 private:
  enum class Look : uint8_t { None, Outline, Coloured };
  bool placed_ = false;       // the cards have had a frame to be laid out
  std::vector<Look> shown_;   // what each level's image shows
  size_t from_ = 0, to_ = 0;  // the levels in range last frame
};

// One picture's look on this object's image (the main menu's art): asked of LevelThumbnails each
// frame until it has it.
class PictureThumbnail : public Component {
 public:
  std::filesystem::path file;
  bool done = false;  // in its colours; else its outline

 protected:
  void OnFrame() override;

 private:
  bool shown_ = false;
};

}  // namespace mt
