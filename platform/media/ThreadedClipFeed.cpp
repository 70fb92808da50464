/*
 * A worker thread reads items through reader_ and posts each to the event loop, where Arrive
 * stores it for Take. The count queued_, guarded by mutex_, covers an item from before it is
 * decoded until it is taken or discarded, which bounds how far the worker runs ahead. Restart
 * raises the epoch: the worker rewinds when it sees the change, and items posted under an older
 * epoch are dropped on arrival.
 */
#include "media/ThreadedClipFeed.h"

namespace osp::media {

// thread_ is the last member declared, so what the worker uses is built before it starts. If the
// clip does not open, the thread ends after reporting that.
ThreadedClipFeed::ThreadedClipFeed(runtime::EventLoop& loop, std::filesystem::path path, OpenedHandler opened,
                           ReadyHandler ready)
    : opened_(std::move(opened)), ready_(std::move(ready)), later_(loop), thread_([this, path = std::move(path)] {
        Open(path);
        if (reader_) Run();
      }) {}

ThreadedClipFeed::ThreadedClipFeed(runtime::EventLoop& loop, av::ClipDecoder opened, ReadyHandler ready)
    : ready_(std::move(ready)), later_(loop), reader_(std::in_place, std::move(opened)), thread_([this] { Run(); }) {}

ThreadedClipFeed::~ThreadedClipFeed() {
  {
    // Set under the mutex, so that the worker cannot miss it between testing its condition and
    // going to sleep.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void ThreadedClipFeed::Open(const std::filesystem::path& path) {
  ClipInfo info;
  std::string error;
  av::ClipDecoder decoder;
  if (decoder.Open(path, error)) {
    reader_.emplace(std::move(decoder));
    info = reader_->Info();
  }
  // The outcome is captured by value because reader_ belongs to the worker and the handler runs on
  // the event thread.
  later_.Post([this, ok = reader_.has_value(), error, info] { opened_(ok, error, info); });
}

void ThreadedClipFeed::Run() {
  std::uint64_t epoch = 0;
  bool roundOver = false;
  bool failed = false;
  for (;;) {
    bool rewind = false;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] {
        // A new epoch wakes the worker even after a failure or with a full queue. Otherwise it
        // needs room, and past a round's end it goes on only when looping.
        return stop_ || epoch_ != epoch || (!failed && (!roundOver || looping_) && queued_ < kQueueLimit);
      });
      if (stop_) return;
      if (epoch_ != epoch) {
        epoch = epoch_;
        rewind = true;
      } else if (roundOver) {
        rewind = true;  // looping on into the next round
      }
      ++queued_;
    }
    std::optional<FeedItem> item;
    if (rewind) item = reader_->Rewind();
    if (!item) item = reader_->Next();
    roundOver = item->kind == FeedItem::Kind::RoundEnd;
    failed = item->kind == FeedItem::Kind::Failed;
    later_.Post([this, epoch, item = std::move(*item)]() mutable { Arrive(epoch, std::move(item)); });
  }
}

void ThreadedClipFeed::Arrive(std::uint64_t epoch, FeedItem item) {
  if (epoch != takenEpoch_) {
    Release(1);  // from before a restart
    return;
  }
  items_.push_back(std::move(item));
  if (wanted_) {
    // Cleared before the call, since ready_ may call Take, which sets it again when nothing is
    // left.
    wanted_ = false;
    ready_();
  }
}

std::optional<FeedItem> ThreadedClipFeed::Take() {
  if (items_.empty()) {
    wanted_ = true;
    return std::nullopt;
  }
  FeedItem item = std::move(items_.front());
  items_.pop_front();
  Release(1);
  return item;
}

void ThreadedClipFeed::SetLooping(bool looping) {
  {
    std::lock_guard lock(mutex_);
    looping_ = looping;
  }
  wake_.notify_all();
}

void ThreadedClipFeed::Restart() {
  {
    std::lock_guard lock(mutex_);
    takenEpoch_ = ++epoch_;
    // Gives back only the items that have arrived; Arrive releases those still on their way. With
    // 5 counted and 3 in items_, queued_ drops to 2 here and to 0 as the other two arrive.
    queued_ -= items_.size();
  }
  items_.clear();
  wake_.notify_all();
}

void ThreadedClipFeed::Release(std::size_t count) {
  {
    std::lock_guard lock(mutex_);
    queued_ -= count;
  }
  wake_.notify_all();
}

}  // namespace osp::media
