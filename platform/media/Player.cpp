#include "osp/Player.h"

#include "media/ClipPlayback.h"
#include "runtime/Session.h"
#include "ui/VideoSurface.h"

namespace Osp::Media {

using osp::runtime::InjectedFault;
using osp::runtime::Session;
using osp::runtime::TraceArgs;
using osp::runtime::TraceResult;

Player::Player() = default;
Player::~Player() = default;

result Player::Construct(const IPlayerEventListener& listener, const Graphics::BufferInfo* pBufferInfo) {
  const TraceArgs args(TraceArgs::Name{"IPlayerEventListener"}, TraceArgs::Name{pBufferInfo ? "BufferInfo" : "null"});
  constexpr std::string_view op = "Player::Construct";
  if (auto fault = InjectedFault(op)) return TraceResult(op, args, *fault);
  Session* session = Session::Current();
  if (playback_ || !session) return TraceResult(op, args, E_INVALID_STATE);
  // The player keeps the surface; the BufferInfo that named it may go.
  auto surface = pBufferInfo ? osp::ui::VideoSurface::FromBufferInfo(*pBufferInfo) : nullptr;
  if (!surface) return TraceResult(op, args, E_INVALID_ARG);
  playback_ = std::make_unique<osp::media::ClipPlayback>(*session, const_cast<IPlayerEventListener&>(listener),
                                                         std::move(surface));
  return TraceResult(op, args, E_SUCCESS);
}

result Player::OpenFile(const Base::String& mediaLocalPath, bool isAsync) {
  const TraceArgs args(mediaLocalPath, isAsync);
  constexpr std::string_view op = "Player::OpenFile";
  if (auto fault = InjectedFault(op)) return TraceResult(op, args, *fault);
  Session* session = Session::Current();
  if (!playback_ || !session) return TraceResult(op, args, E_INVALID_STATE);
  const PlayerState state = playback_->State();
  if (state != PLAYER_STATE_INITIALIZED && state != PLAYER_STATE_CLOSED) return TraceResult(op, args, E_INVALID_STATE);
  result refused = E_SUCCESS;
  auto path = session->GetResources().Resolve(mediaLocalPath.ToUtf8(), refused);
  if (!path) return TraceResult(op, args, refused != E_SUCCESS ? refused : E_INVALID_ARG);
  return TraceResult(op, args, playback_->Open(*path, isAsync));
}

result Player::Close() {
  const TraceArgs args;
  constexpr std::string_view op = "Player::Close";
  if (auto fault = InjectedFault(op)) return TraceResult(op, args, *fault);
  if (!playback_) return TraceResult(op, args, E_INVALID_STATE);
  return TraceResult(op, args, playback_->Close());
}

result Player::Play() {
  const TraceArgs args;
  constexpr std::string_view op = "Player::Play";
  if (auto fault = InjectedFault(op)) return TraceResult(op, args, *fault);
  if (!playback_) return TraceResult(op, args, E_INVALID_STATE);
  return TraceResult(op, args, playback_->Play());
}

result Player::Stop() {
  const TraceArgs args;
  constexpr std::string_view op = "Player::Stop";
  if (auto fault = InjectedFault(op)) return TraceResult(op, args, *fault);
  if (!playback_) return TraceResult(op, args, E_INVALID_STATE);
  return TraceResult(op, args, playback_->Stop());
}

result Player::Pause() {
  const TraceArgs args;
  constexpr std::string_view op = "Player::Pause";
  if (auto fault = InjectedFault(op)) return TraceResult(op, args, *fault);
  if (!playback_) return TraceResult(op, args, E_INVALID_STATE);
  return TraceResult(op, args, playback_->Pause());
}

result Player::SetLooping(bool looping) {
  const TraceArgs args(looping);
  constexpr std::string_view op = "Player::SetLooping";
  if (auto fault = InjectedFault(op)) return TraceResult(op, args, *fault);
  if (!playback_) return TraceResult(op, args, E_INVALID_STATE);
  playback_->SetLooping(looping);
  return TraceResult(op, args, E_SUCCESS);
}

PlayerState Player::GetState() const {
  const PlayerState state = playback_ ? playback_->State() : PLAYER_STATE_INITIALIZED;
  return static_cast<PlayerState>(osp::runtime::TraceValue("Player::GetState", TraceArgs(), static_cast<int>(state)));
}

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
