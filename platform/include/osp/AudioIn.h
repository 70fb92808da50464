// Audio capture: the application queues byte buffers, the device fills them
// from the microphone and hands each back once it is full.
#pragma once

#include <deque>
#include <memory>

#include "osp/ByteBuffer.h"
#include "osp/EventListener.h"
#include "osp/Object.h"
#include "osp/Result.h"

namespace osp::media {
// Declared only, so the destructor of AudioIn must be defined where CaptureDevice is complete, as
// unique_ptr needs that to delete it.
class CaptureDevice;
}

namespace Osp::Media {

enum AudioInputDevice { AUDIO_INPUT_DEVICE_MIC = 0 };
enum AudioSampleType { AUDIO_TYPE_NONE = 0, AUDIO_TYPE_PCM_U8 = 1, AUDIO_TYPE_PCM_S16_LE = 2 };
// The channel count multiplies the sample size: a stereo frame of AUDIO_TYPE_PCM_S16_LE takes 2 x
// 2 = 4 bytes.
enum AudioChannelType { AUDIO_CHANNEL_TYPE_NONE = 0, AUDIO_CHANNEL_TYPE_MONO = 1, AUDIO_CHANNEL_TYPE_STEREO = 2 };

enum AudioInState {
  AUDIOIN_STATE_INITIALIZED = 0,  // constructed, or unprepared
  AUDIOIN_STATE_PREPARED = 1,
  AUDIOIN_STATE_RECORDING = 2,
  AUDIOIN_STATE_STOPPED = 3,
};

// The virtual base lets one class implement several listener interfaces and still have a single
// IEventListener part.
class IAudioInEventListener : public virtual Base::Runtime::IEventListener {
 public:
  virtual void OnAudioInBufferIsFilled(Base::ByteBuffer* pData) = 0;
  virtual void OnAudioInInterrupted() = 0;
  virtual void OnAudioInReleased() = 0;
};

class AudioIn : public Base::Object {
 public:
  AudioIn();
  ~AudioIn() override;
  AudioIn(const AudioIn&) = delete;
  AudioIn& operator=(const AudioIn&) = delete;

  result Construct(const IAudioInEventListener& listener);
  result Prepare(AudioInputDevice device, AudioSampleType sampleType, AudioChannelType channelType, int sampleRate);
  // The pointer is const although the device writes into the buffer, so it must not refer to a
  // truly const object. OnAudioInBufferIsFilled receives a writable pointer.
  result AddBuffer(const Base::ByteBuffer* pByteBuffer);
  result Start();
  result Stop();
  result Reset();
  result Unprepare();
  AudioInState GetState() const;

 private:
  std::unique_ptr<osp::media::CaptureDevice> device_;
};

}  // namespace Osp::Media
