#include "media/CaptureDevice.h"

#include <algorithm>
#include <cstring>

#include "media/Speaker.h"
#include "osp/Log.h"
#include "runtime/Call.h"
#include "runtime/SampleTime.h"

namespace osp::media {

using namespace Osp::Media;

CaptureDevice::CaptureDevice(runtime::Session& session, IAudioInEventListener& listener)
    : session_(session),
      sessionSerial_(session.Serial()),
      listener_(listener),
      runEnd_(session.AtRunEnd([this] { CloseStream(); })),
      later_(session.Loop()) {
  session_.Devices().captures.push_back(this);
}

CaptureDevice::~CaptureDevice() {
  if (runtime::Session::IsCurrent(sessionSerial_)) {
    session_.CancelRunEnd(runEnd_);
    std::erase(session_.Devices().captures, this);
  }
}

result CaptureDevice::Prepare() {
  resumeOnReturn_ = false;
  if (state_ != AUDIOIN_STATE_INITIALIZED) return E_INVALID_STATE;
  state_ = AUDIOIN_STATE_PREPARED;
  return E_SUCCESS;
}

result CaptureDevice::AddBuffer(Osp::Base::ByteBuffer& buffer) {
  if (state_ == AUDIOIN_STATE_INITIALIZED) return E_INVALID_STATE;
  if (buffer.GetCapacity() <= 0) return E_INVALID_ARG;
  if (std::find(queued_.begin(), queued_.end(), &buffer) != queued_.end()) return E_OBJ_ALREADY_EXIST;
  queued_.push_back(&buffer);
  return E_SUCCESS;
}

result CaptureDevice::Start() {
  resumeOnReturn_ = false;
  if (state_ != AUDIOIN_STATE_PREPARED && state_ != AUDIOIN_STATE_STOPPED) return E_INVALID_STATE;
  if (!stream_) {
    std::string error;
    stream_ = session_.GetHost().OpenCapture(*this, error);
    if (!stream_) {
      AppLog("[Error] no microphone: %s", error.c_str());
      return E_DEVICE_UNAVAILABLE;
    }
  }
  state_ = AUDIOIN_STATE_RECORDING;
  return E_SUCCESS;
}

result CaptureDevice::Stop() {
  resumeOnReturn_ = false;
  if (state_ != AUDIOIN_STATE_RECORDING) return E_INVALID_STATE;
  state_ = AUDIOIN_STATE_STOPPED;
  CloseStreamLater();
  return E_SUCCESS;
}

result CaptureDevice::Reset() {
  resumeOnReturn_ = false;
  if (state_ == AUDIOIN_STATE_INITIALIZED) return E_INVALID_STATE;
  if (state_ == AUDIOIN_STATE_RECORDING) Stop();
  queued_.clear();
  filled_ = 0;
  return E_SUCCESS;
}

result CaptureDevice::Unprepare() {
  resumeOnReturn_ = false;
  if (state_ != AUDIOIN_STATE_PREPARED && state_ != AUDIOIN_STATE_STOPPED) return E_INVALID_STATE;
  queued_.clear();
  filled_ = 0;
  state_ = AUDIOIN_STATE_INITIALIZED;
  return E_SUCCESS;
}

void CaptureDevice::CloseStream() { stream_.reset(); }

void CaptureDevice::CloseStreamLater() {
  later_.Post([this] {
    if (state_ != AUDIOIN_STATE_RECORDING) CloseStream();
  });
}

void CaptureDevice::OnCaptureLost(const std::string& reason) {
  AppLog("[Error] microphone lost: %s", reason.c_str());
  if (state_ == AUDIOIN_STATE_RECORDING) {
    state_ = AUDIOIN_STATE_STOPPED;
    resumeOnReturn_ = true;
  }
  interrupted_ = true;
  later_.Post([this] {
    runtime::DeliverEvent("IAudioInEventListener::OnAudioInInterrupted", runtime::TraceArgs(),
                          [this] { listener_.OnAudioInInterrupted(); });
  });
  CloseStream();  // last: the stream is the caller
}

void CaptureDevice::OnDeviceAdded() {
  if (!interrupted_) return;
  interrupted_ = false;
  // A device that was recording when it was lost, and that the application
  // has not told otherwise since, records again with the buffers it holds.
  if (resumeOnReturn_ && state_ == AUDIOIN_STATE_STOPPED && !stream_) {
    std::string error;
    stream_ = session_.GetHost().OpenCapture(*this, error);
    if (stream_) {
      state_ = AUDIOIN_STATE_RECORDING;
      filled_ = 0;  // what the front buffer held before the gap would not join on
    } else {
      AppLog("[Error] no microphone: %s", error.c_str());
    }
  }
  resumeOnReturn_ = false;
  later_.Post([this] {
    runtime::DeliverEvent("IAudioInEventListener::OnAudioInReleased", runtime::TraceArgs(),
                          [this] { listener_.OnAudioInReleased(); });
  });
}

std::span<const std::uint8_t> CaptureDevice::WithoutSpeaker(std::span<const std::uint8_t> heard, runtime::Time last) {
  // The samples were heard one after another up to last. Those heard while
  // the speaker may have sounded are the application's own voice coming
  // back through the room: the device hears silence in their place.
  const auto size = static_cast<std::int64_t>(heard.size());
  const runtime::Time first = last - runtime::DurationOf(size, runtime::kCaptureRate);
  bool gated = false;
  for (const OutputClock::Span& span : session_.GetSpeaker().Audible()) {
    // Sample i was heard from first + i / rate on; those heard while the
    // speaker was are silenced.
    if (span.until <= first || span.from >= last) continue;
    const std::int64_t from =
        span.from <= first ? 0 : runtime::SamplesIn(span.from - first, runtime::kCaptureRate);
    const std::int64_t to = std::min(size, runtime::SamplesIn(span.until - first, runtime::kCaptureRate) + 1);
    if (from >= to) continue;
    if (!gated) gated_.assign(heard.begin(), heard.end());
    gated = true;
    std::fill(gated_.begin() + from, gated_.begin() + to, kSilence);
  }
  return gated ? std::span<const std::uint8_t>(gated_) : heard;
}

void CaptureDevice::OnCaptured(std::span<const std::uint8_t> heard, runtime::Time ago) {
  std::span<const std::uint8_t> samples = WithoutSpeaker(heard, session_.Now() - ago);
  while (!samples.empty() && state_ == AUDIOIN_STATE_RECORDING && !queued_.empty()) {
    Osp::Base::ByteBuffer* buffer = queued_.front();
    const int want = buffer->GetCapacity() - filled_;
    const auto n = std::min<std::size_t>(samples.size(), static_cast<std::size_t>(want));
    std::memcpy(buffer->GetPointer() + filled_, samples.data(), n);
    filled_ += static_cast<int>(n);
    samples = samples.subspan(n);
    if (filled_ < buffer->GetCapacity()) break;
    queued_.pop_front();
    filled_ = 0;
    // A device event, not a reply to a call: the listener runs now, and may
    // queue the next buffer for the rest of these samples.
    runtime::DeliverEvent("IAudioInEventListener::OnAudioInBufferIsFilled", runtime::TraceArgs(buffer),
                          [&] { listener_.OnAudioInBufferIsFilled(buffer); });
  }
  // Whatever is left found no buffer queued: it is dropped.
}

}  // namespace osp::media
