// FormMain: the mimic cycle, capturing an utterance and replaying it.
#include <new>

#include "FormMain.h"
#include "osp/Log.h"

using namespace Osp::Base;
using namespace Osp::Media;

namespace {

// Samples are one byte, mono, so a rate in hertz is also bytes per second. Replay runs at 48000 /
// 32000 = 1.5 times the capture speed, which shortens and raises the voice: a 32000-byte buffer
// lasts 1 s when captured and about 0.67 s when replayed.
const int CAPTURE_RATE = 32000;
const int REPLAY_RATE = 48000;
const int BUFFER_SIZE = 32000;     // one second of capture
const int STORE_SIZE = 640000;     // twenty seconds of capture
// Unsigned 8-bit PCM rests at 128, so the quiet band is 128 plus or minus 48, both ends included.
const int QUIET_LOW = 80;          // 80 to 176 are quiet
const int QUIET_HIGH = 176;

}  // namespace

// Stops at the first failure and leaves the rest undone. A device whose turn never came keeps the
// null pointer from the constructor, which the start and stop methods test for.
bool FormMain::InitAudio() {
  result r = __byteBuffer[0].Construct(BUFFER_SIZE);
  if (IsFailed(r)) {
    AppLog("[Error] __byteBuffer[0].Construct failed..%d ", r);
    return false;
  }
  r = __byteBuffer[1].Construct(BUFFER_SIZE);
  if (IsFailed(r)) {
    AppLog("[Error] __byteBuffer[1].Construct failed..%d ", r);
    return false;
  }

  __pAudioIn = new (std::nothrow) AudioIn();
  if (__pAudioIn == 0) {
    AppLog("[E_OUT_OF_MEMORY] __pAudioIn new failed..\n");
    return false;
  }
  r = __pAudioIn->Construct(*this);
  if (IsFailed(r)) {
    AppLog("[Error] __pAudioIn->Construct failed..%d ", r);
    return false;
  }

  __pAudioOut = new (std::nothrow) AudioOut();
  if (__pAudioOut == 0) {
    AppLog("[E_OUT_OF_MEMORY] __pAudioOut new failed\n");
    return false;
  }
  r = __pAudioOut->Construct(*this);
  if (IsFailed(r)) {
    AppLog("[Error] __pAudioOut->Construct failed");
    return false;
  }

  r = __byteBufferOut.Construct(STORE_SIZE);
  if (IsFailed(r)) {
    AppLog("[Error] __byteBufferOut.Construct failed..%d ", r);
    return false;
  }
  r = __byteBufferPlay.Construct(BUFFER_SIZE);
  if (IsFailed(r)) {
    AppLog("[Error] __byteBufferPlay.Construct failed..%d ", r);
    return false;
  }

  AppLog("Created successfully");
  return true;
}

void FormMain::StartRecording() {
  AppLog("StartRecording");
  if (__pAudioIn == 0) {
    return;
  }
  AudioInState state = __pAudioIn->GetState();
  // A device left prepared or stopped by an earlier run is unprepared first, so that the Prepare
  // below starts from a fresh state. StopRecording only stops the device and leaves this step to
  // the next start.
  if (state == AUDIOIN_STATE_PREPARED || (state = __pAudioIn->GetState()) == AUDIOIN_STATE_STOPPED) {
    __pAudioIn->Unprepare();
  } else if (state == AUDIOIN_STATE_RECORDING) {
    // Capture that already runs goes on with the buffer it has.
    return;
  }

  result r = __pAudioIn->Prepare(AUDIO_INPUT_DEVICE_MIC, AUDIO_TYPE_PCM_U8, AUDIO_CHANNEL_TYPE_MONO, CAPTURE_RATE);
  if (IsFailed(r)) {
    AppLog("[Error] __pAudioIn->Prepare failed..%d ", r);
    return;
  }
  AppLog("Prepared");

  // Index and queued buffer must agree here, since the fill handler works out the next buffer from
  // the index.
  __bufferIndex = 0;
  r = __pAudioIn->AddBuffer(&__byteBuffer[0]);
  if (IsFailed(r)) {
    AppLog("[Error] __pAudioIn->AddBuffer failed..%d ", r);
    return;
  }
  AppLog("Added buffer");

  r = __pAudioIn->Start();
  if (IsFailed(r)) {
    AppLog("[Error][%s][%d] __pAudioIn->Start failed", GetErrorMessage(r), __pAudioIn->GetState());
  }
}

void FormMain::StopRecording() {
  AppLog("StopRecording, %d", 0);
  if (__pAudioIn == 0) {
    return;
  }
  __pAudioIn->Stop();
}

// Runs once per filled buffer and moves the cycle on. When listening, a loud buffer opens an
// utterance; when capturing, each buffer is appended until a quiet one arrives or the store is
// nearly full.
void FormMain::OnAudioInBufferIsFilled(ByteBuffer* pData) {
  bool loud = false;
  for (int i = 0; i < BUFFER_SIZE; i++) {
    int sample = (*pData)[i];
    // One sample outside the band makes the whole second loud, so the scan can stop there.
    if (sample > QUIET_HIGH || sample < QUIET_LOW) {
      loud = true;
      break;
    }
  }

  if (__mimicState == MIMIC_CAPTURING) {
    pData->SetPosition(0);
    __byteBufferOut.CopyFrom(*pData);
    // The buffer is appended before this test, so the closing quiet second is part of the replay.
    // The limit is 640000 - 32000 = 608000 bytes, reached with the 19th buffer, so an utterance
    // ends at nineteen seconds at the latest.
    if (!loud || __byteBufferOut.GetPosition() >= __byteBufferOut.GetCapacity() - BUFFER_SIZE) {
      StopRecording();
      __mimicState = MIMIC_TALK_PENDING;
      PlayVideo(String("/Res/240x400/Video/talking.avi.3GP"));
    }
  } else if (__mimicState == MIMIC_LISTENING && loud) {
    pData->SetPosition(0);
    // Drops the previous utterance. The loud buffer that woke the cycle becomes the first second
    // of the new one, so its beginning is not lost.
    __byteBufferOut.Clear();
    __byteBufferOut.CopyFrom(*pData);
    __mimicState = MIMIC_CAPTURING;
  }

  if (__mimicState != MIMIC_REPLAYING && __pAudioIn != 0) {
    // The two buffers take turns: after 0 is filled 1 is queued, then the index reaches 2 and
    // wraps to 0. The buffer just filled can then be cleared below while the other is queued.
    __bufferIndex++;
    if (__bufferIndex == 2) {
      __bufferIndex = 0;
    }
    result r = __pAudioIn->AddBuffer(&__byteBuffer[__bufferIndex]);
    if (IsFailed(r)) {
      AppLog("[Error] __pAudioIn->AddBuffer failed..%d ", r);
    }
  }

  pData->Clear();
}

void FormMain::OnAudioInInterrupted() {}

void FormMain::OnAudioInReleased() {}

void FormMain::StartPlayBack() {
  // Set before the device is tried, so a failed start still leaves the replaying state, which
  // OnForeground ends by listening again.
  __mimicState = MIMIC_REPLAYING;

  // Without a playback device the replay cannot be prepared.
  result r = __pAudioOut != 0 ? __pAudioOut->Prepare(AUDIO_TYPE_PCM_U8, AUDIO_CHANNEL_TYPE_MONO, REPLAY_RATE)
                              : E_INVALID_STATE;
  if (IsFailed(r)) {
    AppLog("[Error] __pAudioOut->Prepare failed");
    return;
  }
  AppLog("Prepared OK");

  // Turns the store from writing to reading: what was captured becomes the readable range,
  // starting at its first byte.
  __byteBufferOut.Flip(POSITION_TO_ZERO);
  // The first chunk is queued before Start so that the device has something to play; the end of
  // each chunk then asks for the next.
  PlayBuffer();

  r = __pAudioOut->Start();
  if (IsFailed(r)) {
    AppLog("[Error] m_AudioOut.Start failed : %d\n", r);
  }
}

void FormMain::PlayBuffer() {
  // Nothing left means the replay is over. A 96000-byte utterance gives three chunks, and the
  // fourth call lands here, frees the output and goes back to listening.
  if (__byteBufferOut.GetRemaining() <= 0) {
    StopPlayBack();
    __mimicState = MIMIC_LISTENING;
    StartRecording();
    StopVideo();
    return;
  }
  __byteBufferPlay.Clear();
  __byteBufferPlay.ReadFrom(__byteBufferOut);
  if (__pAudioOut != 0) {
    __pAudioOut->WriteBuffer(__byteBufferPlay);
  }
}

void FormMain::StopPlayBack() {
  AppLog("StopPlayBack");
  if (__pAudioOut == 0) {
    return;
  }
  __pAudioOut->Stop();
  __pAudioOut->Reset();
  __pAudioOut->Unprepare();
}

void FormMain::OnAudioOutBufferEndReached(AudioOut& src) {
  (void)src;
  PlayBuffer();
}

void FormMain::OnAudioOutInterrupted(AudioOut& src) { (void)src; }

void FormMain::OnAudioOutReleased(AudioOut& src) { (void)src; }
