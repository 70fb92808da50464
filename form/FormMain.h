// The application's one form: it owns the controls, the clip player, the
// audio devices and buffers, the inactivity timer and the mimic state.
#pragma once

#include "osp/Application.h"
#include "osp/AudioIn.h"
#include "osp/AudioOut.h"
#include "osp/ByteBuffer.h"
#include "osp/Controls.h"
#include "osp/Graphics.h"
#include "osp/Player.h"
#include "osp/Timer.h"

// States of the mimic cycle. Only ever compared for equality.
enum {
  // Capture runs, but buffers are discarded until one is loud.
  MIMIC_LISTENING = 1,
  // Each filled buffer is added to the utterance.
  MIMIC_CAPTURING = 2,
  // The utterance is being played, or its start failed. A capture buffer filled now is not
  // followed by another.
  MIMIC_REPLAYING = 3,
  // The utterance is complete and the talking clip has been asked for; the replay has not begun.
  MIMIC_TALK_PENDING = 333,
};

// Everything here is driven by callbacks: filled capture buffers, finished playback buffers,
// touches, the timer and the player all meet in the mimic state, which decides what the next event
// does.
class FormMain : public Osp::Ui::Controls::Form,
                 public Osp::Ui::IKeyEventListener,
                 public Osp::Media::IPlayerEventListener,
                 public Osp::Ui::ITouchEventListener,
                 public Osp::Base::Runtime::ITimerEventListener,
                 public Osp::Media::IAudioInEventListener,
                 public Osp::Media::IAudioOutEventListener {
 public:
  FormMain();
  virtual ~FormMain();

  // Must come before OnInitializing, which shows the still picture loaded here and starts capture
  // on the devices and buffers made here. Returns whether the audio set-up succeeded.
  bool Initialize();
  virtual result OnInitializing();

  // Key events
  virtual void OnKeyPressed(const Osp::Ui::Control& source, Osp::Ui::KeyCode keyCode);
  virtual void OnKeyReleased(const Osp::Ui::Control& source, Osp::Ui::KeyCode keyCode);
  virtual void OnKeyLongPressed(const Osp::Ui::Control& source, Osp::Ui::KeyCode keyCode);

  // Player events
  virtual void OnPlayerOpened(result r);
  virtual void OnPlayerEndOfClip();
  virtual void OnPlayerBuffering(int percent);
  virtual void OnPlayerErrorOccurred(Osp::Media::PlayerErrorReason r);
  virtual void OnPlayerInterrupted();
  virtual void OnPlayerReleased();
  virtual void OnPlayerSeekCompleted(result r);

  // Touch events
  virtual void OnTouchPressed(const Osp::Ui::Control& source, const Osp::Graphics::Point& currentPosition,
                              const Osp::Ui::TouchEventInfo& touchInfo);
  virtual void OnTouchLongPressed(const Osp::Ui::Control& source, const Osp::Graphics::Point& currentPosition,
                                  const Osp::Ui::TouchEventInfo& touchInfo);
  virtual void OnTouchReleased(const Osp::Ui::Control& source, const Osp::Graphics::Point& currentPosition,
                               const Osp::Ui::TouchEventInfo& touchInfo);
  virtual void OnTouchMoved(const Osp::Ui::Control& source, const Osp::Graphics::Point& currentPosition,
                            const Osp::Ui::TouchEventInfo& touchInfo);
  virtual void OnTouchDoublePressed(const Osp::Ui::Control& source, const Osp::Graphics::Point& currentPosition,
                                    const Osp::Ui::TouchEventInfo& touchInfo);
  virtual void OnTouchFocusIn(const Osp::Ui::Control& source, const Osp::Graphics::Point& currentPosition,
                              const Osp::Ui::TouchEventInfo& touchInfo);
  virtual void OnTouchFocusOut(const Osp::Ui::Control& source, const Osp::Graphics::Point& currentPosition,
                               const Osp::Ui::TouchEventInfo& touchInfo);

  // Timer event
  virtual void OnTimerExpired(Osp::Base::Runtime::Timer& timer);

  // Capture events
  virtual void OnAudioInBufferIsFilled(Osp::Base::ByteBuffer* pData);
  virtual void OnAudioInInterrupted();
  virtual void OnAudioInReleased();

  // Playback events
  virtual void OnAudioOutBufferEndReached(Osp::Media::AudioOut& src);
  virtual void OnAudioOutInterrupted(Osp::Media::AudioOut& src);
  virtual void OnAudioOutReleased(Osp::Media::AudioOut& src);

  // Brings the form back to listening, unless a replay is playing or the talking clip is still
  // opening or just opened. Capture that already runs is left alone, so repeated calls do not
  // restart it.
  void OnForeground();
  // Uses the timer without a null test, so OnInitializing must have run.
  void OnBackground();

  // Touch and idle
  void RestartInactivityTimer();

  // Mimic cycle
  bool InitAudio();
  void StartRecording();
  void StopRecording();
  void StartPlayBack();
  void StopPlayBack();
  // Sends the next chunk to the output, or ends the replay and restarts capture when none is left.
  void PlayBuffer();

  // Clips
  result InitVideo();
  void OpenVideo(Osp::Base::String path);
  void PlayVideo(Osp::Base::String path);
  void StopVideo();
  void CloseVideo();
  void ShowVideo();
  void HideVideo();
  bool IsVideoPlaying();

 private:
  Osp::Ui::Controls::OverlayPanel* __pOverlayPanel;
  Osp::Media::Player* __pPlayer;
  // Covers the same 400 x 240 area as the still label and is added after it; touches are listened
  // for here.
  Osp::Ui::Controls::Panel* __pTouchPanel;
  Osp::Ui::Controls::Label* __pStillLabel;
  // Zero until OnInitializing sets it, which matches none of the states, so a buffer filled that
  // early would start nothing.
  int __mimicState;
  // Runs for 10000 ms from the latest touch, and its expiry plays one of two idle clips at random
  // if none is showing.
  Osp::Base::Runtime::Timer* __pInactivityTimer;
  // Null if the picture could not be loaded; the label then stays plain.
  Osp::Graphics::Bitmap* __pStillBitmap;
  Osp::Media::AudioIn* __pAudioIn;
  Osp::Base::ByteBuffer __byteBuffer[2];
  // Which of the two capture buffers was queued last, 0 or 1.
  int __bufferIndex;
  Osp::Media::AudioOut* __pAudioOut;
  // The whole utterance. Its position marks the end of what was captured until StartPlayBack flips
  // it for reading; the next utterance clears it.
  Osp::Base::ByteBuffer __byteBufferOut;
  // The chunk being played, at most 32000 bytes. It is refilled when the output reports the end of
  // the previous chunk, so sound still playing is not overwritten.
  Osp::Base::ByteBuffer __byteBufferPlay;
};
