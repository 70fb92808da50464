#include "media/PlaybackDevice.h"

#include "runtime/Call.h"

namespace osp::media {

using namespace Osp::Media;

namespace {
// Every callback of a playback device names the device and nothing else.
const runtime::TraceArgs kDeviceArgs(runtime::TraceArgs::Name{"AudioOut"});
}  // namespace

PlaybackDevice::PlaybackDevice(runtime::Session& session, AudioOut& device, IAudioOutEventListener& listener)
    : session_(session),
      sessionSerial_(session.Serial()),
      device_(device),
      listener_(listener),
      later_(session.Loop()) {
  session_.Devices().playbacks.push_back(this);
}

PlaybackDevice::~PlaybackDevice() {
  if (runtime::Session::IsCurrent(sessionSerial_)) {
    session_.GetSpeaker().Remove(*this);
    std::erase(session_.Devices().playbacks, this);
  }
}

result PlaybackDevice::Prepare() {
  if (state_ != AUDIOOUT_STATE_INITIALIZED) return E_INVALID_STATE;
  state_ = AUDIOOUT_STATE_PREPARED;
  return E_SUCCESS;
}

result PlaybackDevice::Write(const Osp::Base::ByteBuffer& chunk) {
  if (state_ == AUDIOOUT_STATE_INITIALIZED) return E_INVALID_STATE;
  // An empty chunk would end at once, and a writer that answers each end
  // with another empty chunk would spin forever: it is refused instead.
  if (chunk.GetPosition() <= 0) return E_INVALID_ARG;
  // The chunk is the bytes before the position, whatever the limit says.
  const auto* bytes = chunk.GetPointer();
  chunks_.emplace_back(bytes, bytes + chunk.GetPosition());
  available_ += static_cast<std::size_t>(chunk.GetPosition());
  ++outstanding_;
  if (state_ == AUDIOOUT_STATE_PLAYING) session_.GetSpeaker().Refill();
  return E_SUCCESS;
}

result PlaybackDevice::Start() {
  if (state_ != AUDIOOUT_STATE_PREPARED && state_ != AUDIOOUT_STATE_STOPPED) return E_INVALID_STATE;
  state_ = AUDIOOUT_STATE_PLAYING;
  session_.GetSpeaker().Add(*this);
  return E_SUCCESS;
}

result PlaybackDevice::Stop() {
  if (state_ != AUDIOOUT_STATE_PLAYING) return E_INVALID_STATE;
  state_ = AUDIOOUT_STATE_STOPPED;
  // What the speaker already took plays out; the rest waits for Start or Reset.
  session_.GetSpeaker().Remove(*this);
  return E_SUCCESS;
}

result PlaybackDevice::Reset() {
  if (state_ == AUDIOOUT_STATE_INITIALIZED) return E_INVALID_STATE;
  if (state_ == AUDIOOUT_STATE_PLAYING) Stop();
  Drop();
  return E_SUCCESS;
}

result PlaybackDevice::Unprepare() {
  if (state_ == AUDIOOUT_STATE_PLAYING) return E_INVALID_STATE;
  if (state_ == AUDIOOUT_STATE_INITIALIZED) return E_INVALID_STATE;
  Drop();
  state_ = AUDIOOUT_STATE_INITIALIZED;
  return E_SUCCESS;
}

void PlaybackDevice::Drop() {
  chunks_.clear();
  offset_ = 0;
  available_ = 0;
  outstanding_ = 0;
  ++generation_;
}

void PlaybackDevice::MixInto(std::span<std::int32_t> out) {
  std::size_t i = 0;
  while (i < out.size() && !chunks_.empty()) {
    const std::vector<std::uint8_t>& chunk = chunks_.front();
    for (; i < out.size() && offset_ < chunk.size(); ++i, ++offset_) {
      out[i] += (static_cast<std::int32_t>(chunk[offset_]) - 128) * 256;
    }
    if (offset_ == chunk.size()) {
      chunks_.pop_front();
      offset_ = 0;
      // Stream positions run on from what the speaker wrote before this mix.
      ReportEndOnceHeard(session_.GetSpeaker().Written() + i);
    }
  }
  available_ -= i;
}

void PlaybackDevice::OnOutputLost() {
  // The application hears of it as an interruption. The device plays on,
  // through whatever output the speaker finds next or into nothing at the
  // output's pace, so its chunks still end and a replay still finishes.
  interrupted_ = true;
  later_.Post([this] {
    runtime::DeliverEvent("IAudioOutEventListener::OnAudioOutInterrupted", kDeviceArgs,
                          [this] { listener_.OnAudioOutInterrupted(device_); });
  });
}

void PlaybackDevice::OnDeviceAdded() {
  if (!interrupted_) return;
  interrupted_ = false;
  later_.Post([this] {
    runtime::DeliverEvent("IAudioOutEventListener::OnAudioOutReleased", kDeviceArgs,
                          [this] { listener_.OnAudioOutReleased(device_); });
  });
}

void PlaybackDevice::ReportEndOnceHeard(std::uint64_t end) {
  session_.GetSpeaker().WhenPlayed(end, later_.Guard([this, generation = generation_] {
    if (generation_ != generation) return;
    --outstanding_;
    runtime::DeliverEvent("IAudioOutEventListener::OnAudioOutBufferEndReached", kDeviceArgs,
                          [this] { listener_.OnAudioOutBufferEndReached(device_); });
  }));
}

}  // namespace osp::media
