#include "osp/AudioIn.h"

namespace osp::media {
class CaptureSession {};
}  // namespace osp::media

namespace Osp::Media {

AudioIn::AudioIn() = default;
AudioIn::~AudioIn() = default;
result AudioIn::Construct(const IAudioInEventListener&) { return E_UNSUPPORTED_OPERATION; }
result AudioIn::Prepare(AudioInputDevice, AudioSampleType, AudioChannelType, int) { return E_UNSUPPORTED_OPERATION; }
result AudioIn::AddBuffer(const Base::ByteBuffer*) { return E_UNSUPPORTED_OPERATION; }
result AudioIn::Start() { return E_UNSUPPORTED_OPERATION; }
result AudioIn::Stop() { return E_UNSUPPORTED_OPERATION; }
result AudioIn::Reset() { return E_UNSUPPORTED_OPERATION; }
result AudioIn::Unprepare() { return E_UNSUPPORTED_OPERATION; }
AudioInState AudioIn::GetState() const { return AUDIOIN_STATE_INITIALIZED; }

}  // namespace Osp::Media
