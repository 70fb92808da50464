// The media player: opens clip files asynchronously and renders them into an
// overlay panel, with their sound through the speaker.
#pragma once

#include <memory>

#include "osp/EventListener.h"
#include "osp/Graphics.h"
#include "osp/Object.h"
#include "osp/Result.h"
#include "osp/String.h"

namespace osp::media {
// Declared without its definition because the header holds just a pointer to it. Code that
// destroys a ClipPlayback needs the complete type, so ~Player has to be defined where that type is
// known.
class ClipPlayback;
}

namespace Osp::Media {

enum PlayerState {
  PLAYER_STATE_INITIALIZED = 0,
  PLAYER_STATE_OPENING = 1,
  PLAYER_STATE_OPENED = 2,
  PLAYER_STATE_ENDOFCLIP = 3,
  PLAYER_STATE_STOPPED = 4,
  PLAYER_STATE_PAUSED = 5,
  PLAYER_STATE_PLAYING = 6,
  PLAYER_STATE_CLOSED = 7,
  PLAYER_STATE_ERROR = 8,
};

enum PlayerErrorReason {
  PLAYER_ERROR_NONE = 0,
  PLAYER_ERROR_INVALID_DATA = 1,
  PLAYER_ERROR_DEVICE_FAILED = 2,
  PLAYER_ERROR_OUT_OF_MEMORY = 3,
};

// Callbacks for a player's progress and failures. Virtual inheritance leaves a single
// IEventListener base in a class that implements several listener interfaces.
class IPlayerEventListener : public virtual Base::Runtime::IEventListener {
 public:
  virtual void OnPlayerOpened(result r) = 0;
  virtual void OnPlayerEndOfClip() = 0;
  // The one callback with a body: a listener that ignores seeks need not override it, while the
  // others are pure and must be implemented.
  virtual void OnPlayerSeekCompleted(result) {}
  virtual void OnPlayerBuffering(int percent) = 0;
  virtual void OnPlayerErrorOccurred(PlayerErrorReason r) = 0;
  virtual void OnPlayerInterrupted() = 0;
  virtual void OnPlayerReleased() = 0;
};

class Player : public Base::Object {
 public:
  Player();
  ~Player() override;
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // pBufferInfo may be left out and is then null. The listener is taken by reference, so there is
  // no way to construct a player without one.
  result Construct(const IPlayerEventListener& listener, const Graphics::BufferInfo* pBufferInfo = nullptr);
  result OpenFile(const Base::String& mediaLocalPath, bool isAsync = false);
  result Close();
  result Play();
  result Stop();
  result Pause();
  result SetLooping(bool looping);
  PlayerState GetState() const;

 private:
  std::unique_ptr<osp::media::ClipPlayback> playback_;
};

}  // namespace Osp::Media

// The text of a player error reason.
const char* GetErrorMessage(Osp::Media::PlayerErrorReason reason);
