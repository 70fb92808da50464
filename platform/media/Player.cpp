#include "osp/Player.h"

namespace osp::media {
class ClipPlayback {};
}  // namespace osp::media

namespace Osp::Media {

Player::Player() = default;
Player::~Player() = default;
result Player::Construct(const IPlayerEventListener&, const Graphics::BufferInfo*) { return E_UNSUPPORTED_OPERATION; }
result Player::OpenFile(const Base::String&, bool) { return E_UNSUPPORTED_OPERATION; }
result Player::Close() { return E_UNSUPPORTED_OPERATION; }
result Player::Play() { return E_UNSUPPORTED_OPERATION; }
result Player::Stop() { return E_UNSUPPORTED_OPERATION; }
result Player::Pause() { return E_UNSUPPORTED_OPERATION; }
result Player::SetLooping(bool) { return E_UNSUPPORTED_OPERATION; }
PlayerState Player::GetState() const { return PLAYER_STATE_INITIALIZED; }

}  // namespace Osp::Media

const char* GetErrorMessage(Osp::Media::PlayerErrorReason reason) {
  switch (reason) {
    case Osp::Media::PLAYER_ERROR_NONE: return "PLAYER_ERROR_NONE";
    case Osp::Media::PLAYER_ERROR_INVALID_DATA: return "PLAYER_ERROR_INVALID_DATA";
    case Osp::Media::PLAYER_ERROR_DEVICE_FAILED: return "PLAYER_ERROR_DEVICE_FAILED";
    case Osp::Media::PLAYER_ERROR_OUT_OF_MEMORY: return "PLAYER_ERROR_OUT_OF_MEMORY";
  }
  return "PLAYER_ERROR_UNKNOWN";
}
