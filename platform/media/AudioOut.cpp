#include "osp/AudioOut.h"

namespace osp::media {
class PlaybackSession {};
}  // namespace osp::media

namespace Osp::Media {

AudioOut::AudioOut() = default;
AudioOut::~AudioOut() = default;
result AudioOut::Construct(const IAudioOutEventListener&) { return E_UNSUPPORTED_OPERATION; }
result AudioOut::Prepare(AudioSampleType, AudioChannelType, int) { return E_UNSUPPORTED_OPERATION; }
result AudioOut::WriteBuffer(const Base::ByteBuffer&) { return E_UNSUPPORTED_OPERATION; }
result AudioOut::Start() { return E_UNSUPPORTED_OPERATION; }
result AudioOut::Stop() { return E_UNSUPPORTED_OPERATION; }
result AudioOut::Reset() { return E_UNSUPPORTED_OPERATION; }
result AudioOut::Unprepare() { return E_UNSUPPORTED_OPERATION; }
AudioOutState AudioOut::GetState() const { return AUDIOOUT_STATE_INITIALIZED; }

}  // namespace Osp::Media
