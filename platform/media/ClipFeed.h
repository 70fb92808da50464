// Where a player's decoded clip comes from: pictures and sound in file order,
// a marker at the end of each round, and a failure when the data turns out
// bad part-way. Two kinds: one decodes ahead on a worker thread (real clock),
// one decodes on the event thread as items are taken (virtual clock, so that
// a run is repeatable). Both are used on the event thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "av/ClipDecoder.h"
#include "runtime/EventLoop.h"

namespace osp::media {

struct ClipInfo {
  int width = 0;
  int height = 0;
  std::chrono::nanoseconds frameDuration{0};
  bool hasAudio = false;
};

struct FeedItem {
  enum class Kind { Picture, Sound, RoundEnd, Failed };
  Kind kind = Kind::Picture;
  // Picture and Sound: time from the start of the round. RoundEnd: the
  // round's length, up to where the picture after the last one would be.
  std::chrono::nanoseconds pts{0};
  std::shared_ptr<const av::Picture> picture;
  std::vector<std::int16_t> samples;
  std::string error;  // Failed
};

class ClipFeed {
 public:
  // Called on the event thread, as a loop task of its own, once the clip has
  // opened or failed to.
  using OpenedHandler = std::function<void(bool ok, const std::string& error, const ClipInfo& info)>;
  // Called on the event thread when an item is ready after Take found none.
  using ReadyHandler = std::function<void()>;

  virtual ~ClipFeed() = default;

  // The next item if one is ready. After a RoundEnd, the next round follows
  // while looping is on; otherwise nothing more until Restart.
  virtual std::optional<FeedItem> Take() = 0;
  virtual void SetLooping(bool looping) = 0;
  // Back to the clip's first picture; items of the old round are dropped.
  virtual void Restart() = 0;
};

// Opens `path` and feeds it: on a worker thread when `realTime`, on the
// event thread otherwise, where the open takes `openTime` of the virtual
// clock. The handlers are never called after the feed is destroyed.
std::unique_ptr<ClipFeed> StartClipFeed(runtime::EventLoop& loop, std::filesystem::path path, bool realTime,
                                        runtime::Duration openTime, ClipFeed::OpenedHandler opened,
                                        ClipFeed::ReadyHandler ready);
// The same for a clip opened already.
std::unique_ptr<ClipFeed> StartClipFeed(runtime::EventLoop& loop, av::ClipDecoder opened, bool realTime,
                                        ClipFeed::ReadyHandler ready);

// Keeps a decoder's round going: turns its output into feed items, with the
// round's end marked and its length worked out.
class RoundReader {
 public:
  explicit RoundReader(av::ClipDecoder decoder) : decoder_(std::move(decoder)) {}

  ClipInfo Info() const;
  // The next item of the current round, or its RoundEnd, or Failed.
  FeedItem Next();
  // Starts the round again from the first picture; Failed on error.
  std::optional<FeedItem> Rewind();

 private:
  av::ClipDecoder decoder_;
  std::chrono::nanoseconds lastPicture_{-1};
  std::chrono::nanoseconds lastStep_{0};
};

}  // namespace osp::media
