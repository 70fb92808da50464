#include "osp/AudioIn.h"

#include "media/CaptureSession.h"

namespace Osp::Media {

using osp::runtime::InjectedFault;
using osp::runtime::Session;
using osp::runtime::TraceArgs;
using osp::runtime::TraceResult;

AudioIn::AudioIn() = default;
AudioIn::~AudioIn() = default;

result AudioIn::Construct(const IAudioInEventListener& listener) {
  const TraceArgs args(TraceArgs::Name{"IAudioInEventListener"});
  if (auto fault = InjectedFault("AudioIn::Construct")) return TraceResult("AudioIn::Construct", args, *fault);
  Session* session = Session::Current();
  if (session_ || !session) return TraceResult("AudioIn::Construct", args, E_INVALID_STATE);
  session_ = std::make_unique<osp::media::CaptureSession>(*session, const_cast<IAudioInEventListener&>(listener));
  return TraceResult("AudioIn::Construct", args, E_SUCCESS);
}

result AudioIn::Prepare(AudioInputDevice device, AudioSampleType sampleType, AudioChannelType channelType,
                        int sampleRate) {
  const TraceArgs args(static_cast<int>(device), static_cast<int>(sampleType), static_cast<int>(channelType),
                       sampleRate);
  if (auto fault = InjectedFault("AudioIn::Prepare")) return TraceResult("AudioIn::Prepare", args, *fault);
  if (!session_) return TraceResult("AudioIn::Prepare", args, E_INVALID_STATE);
  if (device != AUDIO_INPUT_DEVICE_MIC || sampleType != AUDIO_TYPE_PCM_U8 || channelType != AUDIO_CHANNEL_TYPE_MONO ||
      sampleRate != osp::runtime::kCaptureRate) {
    // The microphone gives one format; anything else is refused rather than
    // delivered in a shape the caller did not ask for.
    return TraceResult("AudioIn::Prepare", args, E_UNSUPPORTED_FORMAT);
  }
  return TraceResult("AudioIn::Prepare", args, session_->Prepare());
}

result AudioIn::AddBuffer(const Base::ByteBuffer* pByteBuffer) {
  const TraceArgs args(pByteBuffer);
  if (auto fault = InjectedFault("AudioIn::AddBuffer")) return TraceResult("AudioIn::AddBuffer", args, *fault);
  if (!session_) return TraceResult("AudioIn::AddBuffer", args, E_INVALID_STATE);
  if (!pByteBuffer) return TraceResult("AudioIn::AddBuffer", args, E_INVALID_ARG);
  return TraceResult("AudioIn::AddBuffer", args, session_->AddBuffer(const_cast<Base::ByteBuffer&>(*pByteBuffer)));
}

result AudioIn::Start() {
  const TraceArgs args;
  if (auto fault = InjectedFault("AudioIn::Start")) return TraceResult("AudioIn::Start", args, *fault);
  if (!session_) return TraceResult("AudioIn::Start", args, E_INVALID_STATE);
  return TraceResult("AudioIn::Start", args, session_->Start());
}

result AudioIn::Stop() {
  const TraceArgs args;
  if (auto fault = InjectedFault("AudioIn::Stop")) return TraceResult("AudioIn::Stop", args, *fault);
  if (!session_) return TraceResult("AudioIn::Stop", args, E_INVALID_STATE);
  return TraceResult("AudioIn::Stop", args, session_->Stop());
}

result AudioIn::Reset() {
  const TraceArgs args;
  if (auto fault = InjectedFault("AudioIn::Reset")) return TraceResult("AudioIn::Reset", args, *fault);
  if (!session_) return TraceResult("AudioIn::Reset", args, E_INVALID_STATE);
  return TraceResult("AudioIn::Reset", args, session_->Reset());
}

result AudioIn::Unprepare() {
  const TraceArgs args;
  if (auto fault = InjectedFault("AudioIn::Unprepare")) return TraceResult("AudioIn::Unprepare", args, *fault);
  if (!session_) return TraceResult("AudioIn::Unprepare", args, E_INVALID_STATE);
  return TraceResult("AudioIn::Unprepare", args, session_->Unprepare());
}

AudioInState AudioIn::GetState() const {
  const AudioInState state = session_ ? session_->State() : AUDIOIN_STATE_INITIALIZED;
  osp::runtime::TraceValue("AudioIn::GetState", TraceArgs(), static_cast<int>(state));
  return state;
}

}  // namespace Osp::Media
