// Audio playback: the application writes chunks, the device plays them one
// after another and reports each one played.
#pragma once

#include <memory>

#include "osp/AudioIn.h"
#include "osp/ByteBuffer.h"
#include "osp/Object.h"
#include "osp/Result.h"

namespace osp::media {
class PlaybackDevice;
}

namespace Osp::Media {

enum AudioOutState {
  AUDIOOUT_STATE_INITIALIZED = 0,  // constructed, or unprepared
  AUDIOOUT_STATE_PREPARED = 1,
  AUDIOOUT_STATE_PLAYING = 2,
  AUDIOOUT_STATE_STOPPED = 3,
};

class AudioOut;

class IAudioOutEventListener : public virtual Base::Runtime::IEventListener {
 public:
  virtual void OnAudioOutBufferEndReached(AudioOut& src) = 0;
  virtual void OnAudioOutInterrupted(AudioOut& src) = 0;
  virtual void OnAudioOutReleased(AudioOut& src) = 0;
};

class AudioOut : public Base::Object {
 public:
  AudioOut();
  ~AudioOut() override;
  AudioOut(const AudioOut&) = delete;
  AudioOut& operator=(const AudioOut&) = delete;

  result Construct(const IAudioOutEventListener& listener);
  result Prepare(AudioSampleType sampleType, AudioChannelType channelType, int sampleRate);
  // Plays the bytes from index 0 up to the buffer's position, after what was
  // written before. The bytes are copied; the buffer is free when this returns.
  result WriteBuffer(const Base::ByteBuffer& userData);
  result Start();
  result Stop();
  result Reset();
  result Unprepare();
  AudioOutState GetState() const;

 private:
  std::unique_ptr<osp::media::PlaybackDevice> device_;
};

}  // namespace Osp::Media
