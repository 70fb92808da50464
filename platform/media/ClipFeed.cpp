/*
 * Supplies a player with decoded clip items and chooses between decoding on a worker thread and
 * decoding inside Take. RoundReader turns decoder output into items, remembering picture times so
 * that it can give each round a length. The inline feed has no reader until its open succeeds, and
 * Take returns nothing before then. SetLooping and Restart only set flags; the rewind itself
 * happens in the next Take.
 */
#include "media/ClipFeed.h"

#include "media/ThreadedClipFeed.h"
#include "runtime/GuardedPoster.h"

namespace osp::media {

namespace {

// When a clip says nothing of its frame rate and has one picture only.
constexpr std::chrono::milliseconds kFallbackFrameDuration{50};

FeedItem Failure(std::string error) {
  FeedItem item;
  item.kind = FeedItem::Kind::Failed;
  item.error = std::move(error);
  return item;
}

// Decodes on the event thread as items are taken.
class InlineClipFeed final : public ClipFeed {
 public:
  InlineClipFeed(runtime::EventLoop& loop, std::filesystem::path path, runtime::Duration openTime,
                 OpenedHandler opened)
      : later_(loop) {
    // The reader is in place before `opened` runs, so the handler can already take items.
    auto open = [this, path = std::move(path), opened = std::move(opened)] {
      av::ClipDecoder decoder;
      std::string error;
      const bool ok = decoder.Open(path, error);
      if (ok) reader_.emplace(std::move(decoder));
      opened(ok, error, ok ? reader_->Info() : ClipInfo{});
    };
    if (openTime > runtime::Duration::zero()) {
      later_.PostAt(loop.Now() + openTime, std::move(open));
    } else {
      later_.Post(std::move(open));
    }
  }

  InlineClipFeed(runtime::EventLoop& loop, av::ClipDecoder opened) : later_(loop) { reader_.emplace(std::move(opened)); }

  std::optional<FeedItem> Take() override {
    if (!reader_ || failed_) return std::nullopt;
    // One rewind serves both a Restart and a looping round's end, so both flags are cleared
    // together. Turning looping on after the RoundEnd was taken still starts another round.
    if (rewind_ || (roundOver_ && looping_)) {
      rewind_ = roundOver_ = false;
      if (auto failure = reader_->Rewind()) {
        failed_ = true;
        return failure;
      }
    }
    if (roundOver_) return std::nullopt;
    FeedItem item = reader_->Next();
    roundOver_ = item.kind == FeedItem::Kind::RoundEnd;
    failed_ = item.kind == FeedItem::Kind::Failed;
    return item;
  }

  void SetLooping(bool looping) override { looping_ = looping; }

  // Clearing `failed_` lets Take try again after a failure, beginning with the rewind.
  void Restart() override {
    rewind_ = true;
    failed_ = false;
  }

 private:
  runtime::GuardedPoster later_;
  std::optional<RoundReader> reader_;
  bool looping_ = false;
  bool rewind_ = false;
  bool roundOver_ = false;
  bool failed_ = false;
};

}  // namespace

ClipInfo RoundReader::Info() const {
  return ClipInfo{decoder_.Width(), decoder_.Height(), decoder_.FrameDuration(), decoder_.HasAudio()};
}

FeedItem RoundReader::Next() {
  av::ClipItem decoded;
  std::string error;
  switch (decoder_.Next(decoded, error)) {
    case av::ClipDecoder::Status::Error: return Failure(std::move(error));
    case av::ClipDecoder::Status::End: {
      FeedItem end;
      end.kind = FeedItem::Kind::RoundEnd;
      // The length is the last picture's time plus one step: the clip's frame duration, else the
      // last gap seen, else the fallback. With no stated duration, pictures at 0, 40 and 80 ms
      // give 80 + 40 = 120 ms; a single picture at 0 gives 50 ms.
      std::chrono::nanoseconds step = decoder_.FrameDuration();
      if (step <= std::chrono::nanoseconds::zero()) step = lastStep_;
      if (step <= std::chrono::nanoseconds::zero()) step = kFallbackFrameDuration;
      end.pts = std::max(lastPicture_, std::chrono::nanoseconds::zero()) + step;
      return end;
    }
    case av::ClipDecoder::Status::Ok: break;
  }
  FeedItem item;
  if (auto* frame = std::get_if<av::VideoFrame>(&decoded)) {
    item.kind = FeedItem::Kind::Picture;
    item.pts = frame->pts;
    if (lastPicture_ >= std::chrono::nanoseconds::zero() && frame->pts > lastPicture_) {
      lastStep_ = frame->pts - lastPicture_;
    }
    lastPicture_ = frame->pts;
    item.picture = std::make_shared<const av::Picture>(std::move(frame->picture));
  } else {
    auto& block = std::get<av::AudioBlock>(decoded);
    item.kind = FeedItem::Kind::Sound;
    item.pts = block.pts;
    item.samples = std::move(block.samples);
  }
  return item;
}

std::optional<FeedItem> RoundReader::Rewind() {
  std::string error;
  // Negative means no picture yet in this round, so no gap is measured across the rewind.
  // `lastStep_` is kept.
  lastPicture_ = std::chrono::nanoseconds{-1};
  if (!decoder_.Rewind(error)) return Failure(std::move(error));
  return std::nullopt;
}

std::unique_ptr<ClipFeed> StartClipFeed(runtime::EventLoop& loop, std::filesystem::path path, bool realTime,
                                        runtime::Duration openTime, ClipFeed::OpenedHandler opened,
                                        ClipFeed::ReadyHandler ready) {
  if (realTime) {
    return std::make_unique<ThreadedClipFeed>(loop, std::move(path), std::move(opened), std::move(ready));
  }
  // `ready` is not passed on: an inline Take decodes on the spot, so no item becomes ready later.
  return std::make_unique<InlineClipFeed>(loop, std::move(path), openTime, std::move(opened));
}

std::unique_ptr<ClipFeed> StartClipFeed(runtime::EventLoop& loop, av::ClipDecoder opened, bool realTime,
                                        ClipFeed::ReadyHandler ready) {
  if (realTime) return std::make_unique<ThreadedClipFeed>(loop, std::move(opened), std::move(ready));
  return std::make_unique<InlineClipFeed>(loop, std::move(opened));
}

}  // namespace osp::media
