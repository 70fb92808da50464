/*
 * Gives the application its recorder: calls are traced and passed to a CaptureDevice, which holds
 * the state, the queued buffers and the host stream. Construct creates that device and has to come
 * first; Prepare must then succeed before AddBuffer or Start is accepted. Filled buffers come back
 * through the listener given to Construct.
 */
#include "osp/AudioIn.h"

#include "media/CaptureDevice.h"
#include "runtime/Call.h"

namespace Osp::Media {

using osp::media::CaptureDevice;
using osp::runtime::DeviceCall;
using osp::runtime::Session;
using osp::runtime::TraceArgs;

AudioIn::AudioIn() = default;
AudioIn::~AudioIn() = default;

result AudioIn::Construct(const IAudioInEventListener& listener) {
  const TraceArgs args(TraceArgs::Name{"IAudioInEventListener"});
  return osp::runtime::TracedCall("AudioIn::Construct", args, [&]() -> result {
    Session* session = Session::Current();
    // Refuses a second Construct as well as one outside a running session; an existing device is
    // left as it was.
    if (device_ || !session) return E_INVALID_STATE;
    device_ = std::make_unique<CaptureDevice>(*session, const_cast<IAudioInEventListener&>(listener));
    return E_SUCCESS;
  });
}

result AudioIn::Prepare(AudioInputDevice device, AudioSampleType sampleType, AudioChannelType channelType,
                        int sampleRate) {
  const TraceArgs args(static_cast<int>(device), static_cast<int>(sampleType), static_cast<int>(channelType),
                       sampleRate);
  return DeviceCall("AudioIn::Prepare", args, device_, [&](CaptureDevice& s) -> result {
    // The microphone gives one format; anything else is refused rather than
    // delivered in a shape the caller did not ask for.
    if (device != AUDIO_INPUT_DEVICE_MIC || sampleType != AUDIO_TYPE_PCM_U8 ||
        channelType != AUDIO_CHANNEL_TYPE_MONO || sampleRate != osp::runtime::kCaptureRate) {
      return E_UNSUPPORTED_FORMAT;
    }
    return s.Prepare();
  });
}

result AudioIn::AddBuffer(const Base::ByteBuffer* pByteBuffer) {
  return DeviceCall("AudioIn::AddBuffer", TraceArgs(pByteBuffer), device_, [&](CaptureDevice& s) -> result {
    // The const is cast away because recording writes into the buffer. The device queues its
    // address, not a copy, so the buffer must stay alive until it is reported filled or dropped by
    // Reset or Unprepare.
    return pByteBuffer ? s.AddBuffer(const_cast<Base::ByteBuffer&>(*pByteBuffer)) : E_INVALID_ARG;
  });
}

result AudioIn::Start() {
  return DeviceCall("AudioIn::Start", TraceArgs(), device_, [](CaptureDevice& s) { return s.Start(); });
}

result AudioIn::Stop() {
  // The state changes at once but the stream closes in a later task, so a Start that comes in
  // between keeps using the open stream.
  return DeviceCall("AudioIn::Stop", TraceArgs(), device_, [](CaptureDevice& s) { return s.Stop(); });
}

result AudioIn::Reset() {
  return DeviceCall("AudioIn::Reset", TraceArgs(), device_, [](CaptureDevice& s) { return s.Reset(); });
}

result AudioIn::Unprepare() {
  // Refused while recording; Stop or Reset has to come first.
  return DeviceCall("AudioIn::Unprepare", TraceArgs(), device_, [](CaptureDevice& s) { return s.Unprepare(); });
}

AudioInState AudioIn::GetState() const {
  // Before Construct there is no device to ask, and the answer is the same as for one not yet
  // prepared.
  const AudioInState state = device_ ? device_->State() : AUDIOIN_STATE_INITIALIZED;
  return static_cast<AudioInState>(osp::runtime::Call("AudioIn::GetState").ReturnValue(static_cast<int>(state)));
}

}  // namespace Osp::Media
