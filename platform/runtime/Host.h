// What a backend provides to the platform: a clock and a way to sleep, a
// display, a source of input and lifecycle events, and audio streams. The
// platform's services talk to this interface only; they never know which
// backend runs them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "av/Image.h"
#include "runtime/Clock.h"
#include "runtime/EventLoop.h"

namespace osp::runtime {

inline constexpr int kScreenWidth = 400;
inline constexpr int kScreenHeight = 240;

enum class TouchPhase { Down, Move, Up };
enum class KeyPhase { Down, Up };

// The platform's side of the host. The host calls these on the event thread
// only, each as a task of its own on the loop.
class HostEvents {
 public:
  virtual ~HostEvents() = default;
  virtual void OnTouch(TouchPhase phase, int x, int y) = 0;  // screen coordinates
  virtual void OnKey(KeyPhase phase, int keyCode) = 0;       // an Osp::Ui::KeyCode
  virtual void OnBackground() = 0;
  virtual void OnForeground() = 0;
  virtual void OnScreenOff() = 0;
  virtual void OnScreenOn() = 0;
  virtual void OnLowMemory() = 0;
  virtual void OnQuitRequested() = 0;
  // A capture or playback device appeared (plugged in, or back after it was
  // lost); the host may also report the devices it has when it starts.
  virtual void OnCaptureDeviceAdded() {}
  virtual void OnPlaybackDeviceAdded() {}
};

// Captured sound, unsigned 8-bit mono at 32000 Hz. Delivered on the event
// thread, as loop tasks, in the order it was heard.
class CaptureConsumer {
 public:
  virtual ~CaptureConsumer() = default;
  // ago: how long before now the last of the samples was heard, for a
  // stream whose samples wait on their way to the loop.
  virtual void OnCaptured(std::span<const std::uint8_t> samples, Time ago) = 0;
  // The device went away: nothing more will be captured from this stream.
  // The consumer may close the stream from here.
  virtual void OnCaptureLost(const std::string& reason) { (void)reason; }
};

// An open capture stream; closing is destroying it.
class CaptureStream {
 public:
  virtual ~CaptureStream() = default;
};

inline constexpr int kCaptureRate = 32000;
inline constexpr int kSpeakerRate = 48000;

// Told, on the event thread, how many samples the output has played since
// the last report: not merely taken from the stream, but as far as the
// backend can know heard, so that what is timed by the count (a chunk's end,
// the next sample's place) keeps to what the listener hears. A backend
// whose device or sound server holds samples after taking them reports them
// once that delay has passed.
class PlaybackConsumer {
 public:
  virtual ~PlaybackConsumer() = default;
  virtual void OnPlayed(std::size_t samples) = 0;
  // The device went away: what was queued will not play. The consumer may
  // close the stream from here.
  virtual void OnPlaybackLost(const std::string& reason) { (void)reason; }
};

// An open playback stream of signed 16-bit mono at 48000 Hz. Written on the
// event thread; what is written plays out in order, after what was written
// before. Closing is destroying it; what was written and not played is lost.
// There is one playback stream at a time: the platform mixes every sound
// into it, so a backend need not mix streams of its own.
class PlaybackStream {
 public:
  virtual ~PlaybackStream() = default;
  virtual void Write(std::span<const std::int16_t> samples) = 0;
  // Samples written and not yet reported played.
  virtual std::size_t Queued() const = 0;
  // How many samples the output takes ahead of those it reports played:
  // what it holds once taken, before they are heard.
  virtual std::size_t TakenAhead() const { return 0; }
  // Silence the output will play before a sample written now, beyond the
  // samples written and not yet reported played: a new stream's starting
  // silence, and whatever of what it holds is silence rather than ours.
  virtual std::size_t SilenceAhead() const { return 0; }
  // Drops what was written and the output has not yet taken; how many
  // samples that was. What it has taken still plays.
  virtual std::size_t Drop() { return 0; }
  // Asks for a report (OnPlayed) as soon as `more` samples beyond those
  // reported have played, for a consumer that waits on one of them. An
  // output that reports at its own pace, as a real device does, leaves it.
  virtual void ReportWhenPlayed(std::size_t more) { (void)more; }
};

// A 400 x 240 picture for the display. Its pixels are worked out the first
// time they are asked for, so a frame that nobody looks at costs little.
// Event thread only.
class ScreenPicture {
 public:
  virtual ~ScreenPicture() = default;
  virtual const av::Image& Pixels() const = 0;
};

// A picture whose pixels are known from the start.
class ReadyPicture final : public ScreenPicture {
 public:
  explicit ReadyPicture(av::Image pixels) : pixels_(std::move(pixels)) {}
  const av::Image& Pixels() const override { return pixels_; }

 private:
  av::Image pixels_;
};

class Host {
 public:
  virtual ~Host() = default;

  virtual Clock& GetClock() = 0;
  virtual Waiter& GetWaiter() = 0;

  // The application starts: from now on the host posts its input and
  // lifecycle events to the loop. Detach ends that.
  virtual void Attach(EventLoop& loop, HostEvents& events) = 0;
  virtual void Detach() = 0;

  // Puts a frame on the screen; it stays there until the next one.
  virtual void Present(std::shared_ptr<const ScreenPicture> picture) = 0;

  // Null, with the reason in `error`, when there is no such device. The
  // platform closes its playback stream before it opens another.
  virtual std::unique_ptr<CaptureStream> OpenCapture(CaptureConsumer& consumer, std::string& error) = 0;
  virtual std::unique_ptr<PlaybackStream> OpenPlayback(PlaybackConsumer& consumer, std::string& error) = 0;

  // How long opening a clip takes on a virtual clock; on a real one an open
  // takes what it takes.
  virtual Duration ClipOpenTime() const { return Duration::zero(); }
};

}  // namespace osp::runtime
