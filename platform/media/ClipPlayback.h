// What a Player does: opens a clip through a feed, presents its pictures at
// their times into the overlay panel's surface, plays its sound through the
// speaker, loops, and reports to the listener. Every report is a loop task
// of its own, never inside a call. Event thread only.
#pragma once

#include <deque>
#include <filesystem>
#include <memory>
#include <optional>

#include "media/ClipFeed.h"
#include "media/ClipSound.h"
#include "osp/Player.h"
#include "runtime/GuardedPoster.h"
#include "runtime/Session.h"
#include "ui/VideoSurface.h"

namespace osp::media {

class ClipPlayback {
 public:
  // Pictures taken from the feed ahead of their time, at most.
  static constexpr std::size_t kPicturesAhead = 16;
  // How much sound is kept decoded beyond what the speaker has taken.
  static constexpr std::chrono::milliseconds kSoundAhead{300};
  // How long the first picture waits for the sound to start at most.
  static constexpr std::chrono::seconds kSoundWait{3};

  ClipPlayback(runtime::Session& session, Osp::Media::IPlayerEventListener& listener,
               std::shared_ptr<ui::VideoSurface> surface);
  ~ClipPlayback();
  ClipPlayback(const ClipPlayback&) = delete;
  ClipPlayback& operator=(const ClipPlayback&) = delete;

  // Asynchronously: the result follows in OnPlayerOpened. Otherwise the clip
  // is open (or not) when this returns.
  result Open(const std::filesystem::path& path, bool async);
  result Close();
  result Play();
  result Stop();
  result Pause();
  void SetLooping(bool looping);
  Osp::Media::PlayerState State() const { return state_; }

 private:
  struct Picture {
    runtime::Time due;
    std::shared_ptr<const av::Picture> image;
  };

  bool SessionAlive() const { return runtime::Session::IsCurrent(sessionSerial_); }
  std::unique_ptr<ClipFeed> MakeFeed(const std::filesystem::path& path);
  void Opened(const std::filesystem::path& path, bool ok, const std::string& error, const ClipInfo& info);
  void Begin();
  void Pump();
  bool TakeItems();
  bool SoundWanted() const;
  void EndOfClip();
  void Fail(const std::string& error);
  void Halt();
  void SoundOn();
  void SoundPlaced(runtime::Time due, runtime::Time heard);
  void CheckSoundBeforeFirstPicture();
  void SoundHeard(runtime::Time due, runtime::Duration ago);
  // The clip's timeline, pictures and sound, moves later by `delay` (or
  // earlier, when it is negative).
  void MoveTimeline(runtime::Duration delay);
  void AwaitSound();
  bool HoldingForSound(runtime::Time now) const;
  void Reschedule();
  void SoundOff();
  void Shutdown();
  void Schedule(runtime::Time due);
  // `task`, made to do nothing unless the clip is still open as it is now:
  // not closed, shut down or opened again since.
  runtime::EventLoop::Task ForThisOpen(std::function<void()> task);
  // Reports to the listener as a loop task of its own, unless the clip has
  // been closed by then.
  void Notify(std::string_view callback, runtime::TraceArgs args,
              std::function<void(Osp::Media::IPlayerEventListener&)> deliver);

  runtime::Session& session_;
  const std::uint64_t sessionSerial_;
  Osp::Media::IPlayerEventListener& listener_;
  std::shared_ptr<ui::VideoSurface> surface_;
  std::uint64_t generation_ = 0;  // one per open; tasks of older ones do nothing
  runtime::Session::HookId runEnd_ = 0;

  Osp::Media::PlayerState state_ = Osp::Media::PLAYER_STATE_INITIALIZED;
  std::unique_ptr<ClipFeed> feed_;
  ClipInfo info_;
  bool looping_ = false;

  runtime::Time start_{0};         // when the first round's first picture is due
  runtime::Duration roundStart_{0};  // the current round's start after start_
  std::deque<Picture> pictures_;
  std::optional<runtime::Time> endAt_;  // known once the last round has been read
  std::optional<runtime::EventLoop::TimerId> timer_;
  runtime::Time pausedAt_{0};
  // From the start of play until its sound is first heard (real clock only).
  bool soundAwaited_ = false;
  runtime::Time soundAwaitedSince_{0};
  // Whether the sound has been given its place on the output since then:
  // until it has, no picture is shown; once one is, the next ones wait
  // until the sound is heard.
  bool soundPlaced_ = false;
  bool shownSinceStart_ = false;

  ClipSound sound_;
  bool soundOn_ = false;
  runtime::GuardedPoster later_;
};

}  // namespace osp::media
