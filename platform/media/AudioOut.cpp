/*
 * Gives the application its sound output: calls are traced and passed to a PlaybackDevice, whose
 * result codes go back to the caller. Construct creates the device that the other operations work
 * on, so it comes first. Prepare adds a check of its own, turning down formats other than the one
 * accepted here.
 */
#include "osp/AudioOut.h"

#include "media/PlaybackDevice.h"
#include "runtime/Call.h"

namespace Osp::Media {

using osp::media::PlaybackDevice;
using osp::runtime::DeviceCall;
using osp::runtime::Session;
using osp::runtime::TraceArgs;

AudioOut::AudioOut() = default;
AudioOut::~AudioOut() = default;

result AudioOut::Construct(const IAudioOutEventListener& listener) {
  const TraceArgs args(TraceArgs::Name{"IAudioOutEventListener"});
  return osp::runtime::TracedCall("AudioOut::Construct", args, [&]() -> result {
    Session* session = Session::Current();
    // A second Construct fails and keeps the first device and its listener; without a current
    // session there is nothing to attach a device to.
    if (device_ || !session) return E_INVALID_STATE;
    // The device is given this AudioOut as well as the listener. The listener's const is cast away
    // to match the device's parameter.
    device_ = std::make_unique<PlaybackDevice>(*session, *this, const_cast<IAudioOutEventListener&>(listener));
    return E_SUCCESS;
  });
}

result AudioOut::Prepare(AudioSampleType sampleType, AudioChannelType channelType, int sampleRate) {
  const TraceArgs args(static_cast<int>(sampleType), static_cast<int>(channelType), sampleRate);
  return DeviceCall("AudioOut::Prepare", args, device_, [&](PlaybackDevice& s) -> result {
    // One combination passes: unsigned 8-bit mono samples at kSpeakerRate. Anything else returns
    // before the device is touched, so its state does not change.
    if (sampleType != AUDIO_TYPE_PCM_U8 || channelType != AUDIO_CHANNEL_TYPE_MONO ||
        sampleRate != osp::runtime::kSpeakerRate) {
      return E_UNSUPPORTED_FORMAT;
    }
    return s.Prepare();
  });
}

result AudioOut::WriteBuffer(const Base::ByteBuffer& userData) {
  // The data comes by reference, so there is no null case to refuse as in AudioIn::AddBuffer.
  return DeviceCall("AudioOut::WriteBuffer", TraceArgs(userData), device_,
                    [&](PlaybackDevice& s) -> result { return s.Write(userData); });
}

result AudioOut::Start() {
  return DeviceCall("AudioOut::Start", TraceArgs(), device_, [](PlaybackDevice& s) { return s.Start(); });
}

result AudioOut::Stop() {
  return DeviceCall("AudioOut::Stop", TraceArgs(), device_, [](PlaybackDevice& s) { return s.Stop(); });
}

result AudioOut::Reset() {
  return DeviceCall("AudioOut::Reset", TraceArgs(), device_, [](PlaybackDevice& s) { return s.Reset(); });
}

result AudioOut::Unprepare() {
  return DeviceCall("AudioOut::Unprepare", TraceArgs(), device_, [](PlaybackDevice& s) { return s.Unprepare(); });
}

AudioOutState AudioOut::GetState() const {
  // An object without a device reports the initialized state, so GetState can be called before
  // Construct.
  const AudioOutState state = device_ ? device_->State() : AUDIOOUT_STATE_INITIALIZED;
  return static_cast<AudioOutState>(osp::runtime::Call("AudioOut::GetState").ReturnValue(static_cast<int>(state)));
}

}  // namespace Osp::Media
