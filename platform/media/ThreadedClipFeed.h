// A clip feed that opens and decodes on a thread of its own, a bounded number
// of items ahead of the player, and posts them to the event loop. Used with
// the real clock, so that decoding never holds up the event thread. The
// thread decodes in bursts, from half full to full, and posts each burst as
// one task, so that neither thread wakes for every item.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "media/ClipFeed.h"
#include "runtime/GuardedPoster.h"

namespace osp::media {

class ThreadedClipFeed final : public ClipFeed {
 public:
  // Items decoded and not yet taken, at most.
  static constexpr std::size_t kQueueLimit = 32;
  // The thread starts decoding again once no more than this many are left.
  static constexpr std::size_t kRefillAt = kQueueLimit / 2;
  // While the loop has fewer than this many, each item goes over at once.
  static constexpr std::size_t kShort = 4;

  ThreadedClipFeed(runtime::EventLoop& loop, std::filesystem::path path, OpenedHandler opened, ReadyHandler ready);
  ThreadedClipFeed(runtime::EventLoop& loop, av::ClipDecoder opened, ReadyHandler ready);
  // Stops the thread and waits for it; what it posted and was not yet
  // delivered is dropped.
  ~ThreadedClipFeed() override;
  ThreadedClipFeed(const ThreadedClipFeed&) = delete;
  ThreadedClipFeed& operator=(const ThreadedClipFeed&) = delete;

  std::optional<FeedItem> Take() override;
  void SetLooping(bool looping) override;
  void Restart() override;

 private:
  void Open(const std::filesystem::path& path);
  void Run();
  void Arrive(std::uint64_t epoch, std::vector<FeedItem> items);
  void Release(std::size_t count);

  OpenedHandler opened_;
  ReadyHandler ready_;
  // How the thread reaches the event thread: what it posted and the worker
  // has not taken by the time it goes is dropped.
  runtime::GuardedPoster later_;

  // Event thread only.
  std::deque<FeedItem> items_;
  std::uint64_t takenEpoch_ = 0;
  bool wanted_ = false;

  // Shared with the worker thread.
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  bool looping_ = false;
  std::uint64_t epoch_ = 0;
  std::size_t queued_ = 0;

  std::optional<RoundReader> reader_;  // the worker thread's
  std::thread thread_;
};

}  // namespace osp::media
