/*
 * Operations here run through a shared wrapper that traces them, lets an injected fault answer in
 * their place, and otherwise hands them to the ClipPlayback owned by playback_. Construct creates
 * that object once it has a session and a surface; until then the operations that go through
 * DeviceCall fail with E_INVALID_STATE. GetState stands apart: it takes no injected fault and
 * answers even before construction.
 */
#include "osp/Player.h"

#include "osp/Log.h"

#include "media/ClipPlayback.h"
#include "runtime/Call.h"
#include "runtime/Session.h"
#include "ui/VideoSurface.h"

namespace Osp::Media {

using osp::media::ClipPlayback;
using osp::runtime::DeviceCall;
using osp::runtime::Session;
using osp::runtime::TraceArgs;

Player::Player() = default;
Player::~Player() = default;

result Player::Construct(const IPlayerEventListener& listener, const Graphics::BufferInfo* pBufferInfo) {
  const TraceArgs args(TraceArgs::Name{"IPlayerEventListener"}, TraceArgs::Name{pBufferInfo ? "BufferInfo" : "null"});
  return osp::runtime::TracedCall("Player::Construct", args, [&]() -> result {
    Session* session = Session::Current();
    // A second Construct fails rather than replace the existing playback. After a failed one
    // playback_ is still empty, so Construct may be tried again.
    if (playback_ || !session) return E_INVALID_STATE;
    // The player keeps the surface; the BufferInfo that named it may go.
    auto surface = pBufferInfo ? osp::ui::VideoSurface::FromBufferInfo(*pBufferInfo) : nullptr;
    if (!surface) return E_INVALID_ARG;
    playback_ = std::make_unique<ClipPlayback>(*session, const_cast<IPlayerEventListener&>(listener), std::move(surface));
    return E_SUCCESS;
  });
}

result Player::OpenFile(const Base::String& mediaLocalPath, bool isAsync) {
  return DeviceCall("Player::OpenFile", TraceArgs(mediaLocalPath, isAsync), playback_,
                    [&](ClipPlayback& playback) -> result {
                      const PlayerState state = playback.State();
                      // From any other state the call fails before the path is resolved, so the
                      // current clip is left alone.
                      if (state != PLAYER_STATE_INITIALIZED && state != PLAYER_STATE_CLOSED) return E_INVALID_STATE;
                      Session* session = Session::Current();
                      if (!session) return E_INVALID_STATE;
                      result refused = E_SUCCESS;
                      auto path = session->GetResources().Resolve(mediaLocalPath.ToUtf8(), refused);
                      if (!path) {
                        // Resolve can give no path and still leave refused at E_SUCCESS. Returning
                        // that would report success with nothing opened, so E_INVALID_ARG takes
                        // its place.
                        refused = refused != E_SUCCESS ? refused : E_INVALID_ARG;
                        AppLog("[Error] clip \"%s\" refused: %s", mediaLocalPath.ToUtf8().c_str(),
                               session->GetResources().Refusal(refused).c_str());
                        return refused;
                      }
                      return playback.Open(*path, isAsync);
                    });
}

result Player::Close() {
  return DeviceCall("Player::Close", TraceArgs(), playback_, [](ClipPlayback& p) { return p.Close(); });
}

result Player::Play() {
  return DeviceCall("Player::Play", TraceArgs(), playback_, [](ClipPlayback& p) { return p.Play(); });
}

result Player::Stop() {
  return DeviceCall("Player::Stop", TraceArgs(), playback_, [](ClipPlayback& p) { return p.Stop(); });
}

result Player::Pause() {
  return DeviceCall("Player::Pause", TraceArgs(), playback_, [](ClipPlayback& p) { return p.Pause(); });
}

result Player::SetLooping(bool looping) {
  // An injected fault answers before this body runs, so the looping setting then stays as it was.
  return DeviceCall("Player::SetLooping", TraceArgs(looping), playback_, [&](ClipPlayback& p) -> result {
    p.SetLooping(looping);
    return E_SUCCESS;
  });
}

PlayerState Player::GetState() const {
  // Before Construct there is no playback to ask, and the state reads as INITIALIZED. ReturnValue
  // accepts integral types only, which an enum is not, hence the casts to int and back; the trace
  // shows the number.
  const PlayerState state = playback_ ? playback_->State() : PLAYER_STATE_INITIALIZED;
  return static_cast<PlayerState>(osp::runtime::Call("Player::GetState").ReturnValue(static_cast<int>(state)));
}

}  // namespace Osp::Media

const char* GetErrorMessage(Osp::Media::PlayerErrorReason reason) {
  switch (reason) {
    case Osp::Media::PLAYER_ERROR_NONE: return "PLAYER_ERROR_NONE";
    case Osp::Media::PLAYER_ERROR_INVALID_DATA: return "PLAYER_ERROR_INVALID_DATA";
    case Osp::Media::PLAYER_ERROR_DEVICE_FAILED: return "PLAYER_ERROR_DEVICE_FAILED";
    case Osp::Media::PLAYER_ERROR_OUT_OF_MEMORY: return "PLAYER_ERROR_OUT_OF_MEMORY";
  }
  // Reached by a value that matches no case above, such as an integer cast to the enum, so the
  // caller still gets a string and not null.
  return "PLAYER_ERROR_UNKNOWN";
}
