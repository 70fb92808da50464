// The virtual-clock backend: time jumps to the next due event, input comes
// from a script (or a test), the screen is kept in memory and can be saved.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "DeviceOutage.h"
#include "EchoPath.h"
#include "Microphone.h"
#include "ScreenRecorder.h"
#include "Script.h"
#include "Snapshots.h"
#include "SoundFiles.h"
#include "SpeakerRecording.h"
#include "runtime/GuardedPoster.h"
#include "runtime/Host.h"

namespace mimlow::headless {

struct HeadlessConfig {
  Script script;
  osp::runtime::Duration duration = std::chrono::seconds(30);
  long long tickOrigin = 0;  // the tick count the application reads at t = 0
  Microphone microphone;
  // Every sound file the run hears, decoded once; a `say` line puts its file
  // on the microphone when the line's time comes.
  SoundFiles sounds;
  std::optional<std::filesystem::path> speakerFile;  // 48000 Hz WAV
  std::optional<std::filesystem::path> screenFile;   // MP4
  bool keepSpeakerSamples = false;
  // A machine without such a device: opening it fails.
  bool noMicrophone = false;
  bool noSpeaker = false;
  // A stream open when its device goes away is lost, and opens fail until
  // the device is back.
  DeviceOutage microphoneOutage;
  DeviceOutage speakerOutage;
  // The microphone also hears the speaker, as through a room.
  std::optional<EchoSettings> echo;
  // How long a clip takes to open, so that a test can act while it opens.
  osp::runtime::Duration clipOpenTime{0};
};

class HeadlessHost final : public osp::runtime::Host {
 public:
  explicit HeadlessHost(HeadlessConfig config);
  ~HeadlessHost() override;

  // Opens the speaker and screen files, if any; false with the reason.
  bool OpenOutputs(std::string& error);
  // Finishes them; the run's files are complete only after this. Without
  // it (a refused start) they are dropped and earlier files stay as they were.
  // False with the reason when an output, snapshots included, failed.
  bool CloseOutputs(std::string& error);

  // Ends the run as if its duration were up, from any thread: for a signal,
  // or an output that can no longer be written.
  void EndEarly();

  // Runs `action` on the event thread at virtual time `at`, with the
  // platform's event sink. For tests; scripts use the same road.
  using Action = std::function<void(osp::runtime::HostEvents&)>;
  void At(osp::runtime::Time at, Action action);

  // What the display shows now.
  const osp::av::Image& ShownImage() const { return shown_->Pixels(); }
  Microphone& GetMicrophone() { return config_.microphone; }
  SoundFiles& GetSounds() { return config_.sounds; }
  // Everything the speaker played, when kept.
  const std::vector<std::int16_t>& SpeakerSamples() const { return speaker_.Samples(); }

  // osp::runtime::Host
  osp::runtime::Clock& GetClock() override { return clock_; }
  osp::runtime::Waiter& GetWaiter() override { return waiter_; }
  void Attach(osp::runtime::EventLoop& loop, osp::runtime::HostEvents& events) override;
  void Detach() override;
  void Present(std::shared_ptr<const osp::runtime::ScreenPicture> picture) override;
  std::unique_ptr<osp::runtime::CaptureStream> OpenCapture(osp::runtime::CaptureConsumer& consumer,
                                                           std::string& error) override;
  std::unique_ptr<osp::runtime::PlaybackStream> OpenPlayback(osp::runtime::PlaybackConsumer& consumer,
                                                             std::string& error) override;
  osp::runtime::Duration ClipOpenTime() const override { return config_.clipOpenTime; }

 private:
  void Play(const ScriptEvent& event);
  void SaveSnapshot(const std::filesystem::path& file);
  EchoPath* EchoOrNull() { return echo_ ? &*echo_ : nullptr; }
  void CheckRecorders();

  HeadlessConfig config_;
  osp::runtime::VirtualClock clock_;
  osp::runtime::VirtualWaiter waiter_;
  osp::runtime::EventLoop* loop_ = nullptr;
  osp::runtime::HostEvents* events_ = nullptr;
  std::vector<std::pair<osp::runtime::Time, Action>> actions_;
  std::vector<osp::runtime::EventLoop::TimerId> scheduled_;
  std::shared_ptr<const osp::runtime::ScreenPicture> shown_;
  SpeakerRecording speaker_;
  ScreenRecorder recorder_;
  std::optional<EchoPath> echo_;
  bool outputsClosed_ = false;
  Snapshots snapshots_;
  std::string snapshotError_;
  // How EndEarly, from any thread, reaches the loop while it is attached;
  // the lock guards the poster's coming and going against it.
  std::mutex endMutex_;
  std::optional<osp::runtime::GuardedPoster> poster_;
  bool endRequested_ = false;
};

}  // namespace mimlow::headless
