#include "osp/AudioOut.h"

#include "media/PlaybackSession.h"

namespace Osp::Media {

using osp::runtime::InjectedFault;
using osp::runtime::Session;
using osp::runtime::TraceArgs;
using osp::runtime::TraceResult;

AudioOut::AudioOut() = default;
AudioOut::~AudioOut() = default;

result AudioOut::Construct(const IAudioOutEventListener& listener) {
  const TraceArgs args(TraceArgs::Name{"IAudioOutEventListener"});
  if (auto fault = InjectedFault("AudioOut::Construct")) return TraceResult("AudioOut::Construct", args, *fault);
  Session* session = Session::Current();
  if (session_ || !session) return TraceResult("AudioOut::Construct", args, E_INVALID_STATE);
  session_ = std::make_unique<osp::media::PlaybackSession>(*session, *this, const_cast<IAudioOutEventListener&>(listener));
  return TraceResult("AudioOut::Construct", args, E_SUCCESS);
}

result AudioOut::Prepare(AudioSampleType sampleType, AudioChannelType channelType, int sampleRate) {
  const TraceArgs args(static_cast<int>(sampleType), static_cast<int>(channelType), sampleRate);
  if (auto fault = InjectedFault("AudioOut::Prepare")) return TraceResult("AudioOut::Prepare", args, *fault);
  if (!session_) return TraceResult("AudioOut::Prepare", args, E_INVALID_STATE);
  if (sampleType != AUDIO_TYPE_PCM_U8 || channelType != AUDIO_CHANNEL_TYPE_MONO ||
      sampleRate != osp::runtime::kSpeakerRate) {
    return TraceResult("AudioOut::Prepare", args, E_UNSUPPORTED_FORMAT);
  }
  return TraceResult("AudioOut::Prepare", args, session_->Prepare());
}

result AudioOut::WriteBuffer(const Base::ByteBuffer& userData) {
  const TraceArgs args(userData);
  if (auto fault = InjectedFault("AudioOut::WriteBuffer")) return TraceResult("AudioOut::WriteBuffer", args, *fault);
  if (!session_) return TraceResult("AudioOut::WriteBuffer", args, E_INVALID_STATE);
  return TraceResult("AudioOut::WriteBuffer", args, session_->Write(userData));
}

result AudioOut::Start() {
  const TraceArgs args;
  if (auto fault = InjectedFault("AudioOut::Start")) return TraceResult("AudioOut::Start", args, *fault);
  if (!session_) return TraceResult("AudioOut::Start", args, E_INVALID_STATE);
  return TraceResult("AudioOut::Start", args, session_->Start());
}

result AudioOut::Stop() {
  const TraceArgs args;
  if (auto fault = InjectedFault("AudioOut::Stop")) return TraceResult("AudioOut::Stop", args, *fault);
  if (!session_) return TraceResult("AudioOut::Stop", args, E_INVALID_STATE);
  return TraceResult("AudioOut::Stop", args, session_->Stop());
}

result AudioOut::Reset() {
  const TraceArgs args;
  if (auto fault = InjectedFault("AudioOut::Reset")) return TraceResult("AudioOut::Reset", args, *fault);
  if (!session_) return TraceResult("AudioOut::Reset", args, E_INVALID_STATE);
  return TraceResult("AudioOut::Reset", args, session_->Reset());
}

result AudioOut::Unprepare() {
  const TraceArgs args;
  if (auto fault = InjectedFault("AudioOut::Unprepare")) return TraceResult("AudioOut::Unprepare", args, *fault);
  if (!session_) return TraceResult("AudioOut::Unprepare", args, E_INVALID_STATE);
  return TraceResult("AudioOut::Unprepare", args, session_->Unprepare());
}

AudioOutState AudioOut::GetState() const {
  const AudioOutState state = session_ ? session_->State() : AUDIOOUT_STATE_INITIALIZED;
  osp::runtime::TraceValue("AudioOut::GetState", TraceArgs(), static_cast<int>(state));
  return state;
}

}  // namespace Osp::Media
