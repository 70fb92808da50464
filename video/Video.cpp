// FormMain: the clip player and the still picture that covers it.
#include <new>

#include "FormMain.h"
#include "osp/Log.h"

using namespace Osp::Base;
using namespace Osp::Graphics;
using namespace Osp::Media;
using namespace Osp::Ui::Controls;

// Builds the panel before the player, because the player is constructed with the panel's buffer
// info. Any failed check stops the setup and returns its error.
result FormMain::InitVideo() {
  BufferInfo bufferInfo;

  __pOverlayPanel = new OverlayPanel();
  __pOverlayPanel->Construct(Rectangle(40, 0, 320, 240));
  __pOverlayPanel->SetBackgroundColor(Color::COLOR_WHITE);
  AddControl(*__pOverlayPanel);

  result r = __pOverlayPanel->GetBackgroundBufferInfo(bufferInfo);
  if (IsFailed(r)) {
    AppLog("GetBackgroundBufferInfo failed");
    return r;
  }
  __pOverlayPanel->SetRendererAspectRatio(true);

  __pPlayer = new (std::nothrow) Player();
  // The nothrow form returns null when memory runs out, which is what makes this check work.
  if (__pPlayer == 0) {
    AppLog("Create VideoPlayer failed");
    return E_OUT_OF_MEMORY;
  }
  r = __pPlayer->Construct(*this, &bufferInfo);
  if (IsFailed(r)) {
    AppLog("Construct VideoPlayer failed");
    return r;
  }
  return E_SUCCESS;
}

// If a clip is on view, stopping it first brings the still picture back to cover the change. The
// old clip is closed before the new one is opened, and playback starts later, in OnPlayerOpened.
void FormMain::PlayVideo(String path) {
  if (IsVideoPlaying()) {
    StopVideo();
  }
  CloseVideo();
  OpenVideo(path);
}

void FormMain::OpenVideo(String path) {
  AppLog("openVideo()");
  // With no player there is nothing to open the clip in.
  result r = __pPlayer != 0 ? __pPlayer->OpenFile(path, true) : E_INVALID_STATE;
  if (IsFailed(r)) {
    // The failure is only logged; this method leaves the still picture's state alone.
    AppLog("Open video failed");
  }
}

void FormMain::StopVideo() {
  AppLog("stopVideo()");
  if (__pPlayer != 0) {
    PlayerState state = __pPlayer->GetState();
    // Stop is called only in these two states, but the still picture comes back in any case.
    if (state == PLAYER_STATE_PAUSED || state == PLAYER_STATE_PLAYING) {
      __pPlayer->Stop();
    }
  }
  HideVideo();
}

void FormMain::CloseVideo() {
  AppLog("closeVideo()");
  if (__pPlayer != 0) {
    __pPlayer->Close();
  }
}

void FormMain::ShowVideo() {
  __pStillLabel->SetShowState(false);
  Draw();
  Show();
}

// Every way back to the still picture passes through here, so the inactivity timer restarts after
// a stop, a finished clip or an error alike.
void FormMain::HideVideo() {
  __pStillLabel->SetShowState(true);
  Draw();
  Show();
  RestartInactivityTimer();
}

// The answer comes from the still label, not the player: a clip counts as playing while the label
// is hidden, even if the player is paused.
bool FormMain::IsVideoPlaying() { return !__pStillLabel->GetShowState(); }

void FormMain::OnPlayerOpened(result r) {
  AppLog("OnPlayerOpened()");
  AppLog("Result: %s", GetErrorMessage(r));
  AppLog("Player state: %d", __pPlayer->GetState());

  // A pending talk starts its playback together with the clip and loops the clip; other clips run
  // once.
  if (__mimicState == MIMIC_TALK_PENDING) {
    StartPlayBack();
    __pPlayer->SetLooping(true);
  } else {
    __pPlayer->SetLooping(false);
  }

  result playResult = __pPlayer->Play();
  if (IsFailed(playResult)) {
    AppLog("Play video failed: %s", GetErrorMessage(playResult));
  } else {
    // The still picture is uncovered only once Play has succeeded, so a failed start does not
    // expose the panel.
    ShowVideo();
  }
}

void FormMain::OnPlayerEndOfClip() {
  AppLog("OnPlayerEndOfClip()");
  // During a replay the clip stays on view when it reaches its end.
  if (__mimicState == MIMIC_REPLAYING) {
    return;
  }
  HideVideo();
}

void FormMain::OnPlayerErrorOccurred(PlayerErrorReason r) {
  String message("ERROR: FormMain::OnPlayerErrorOccurred() error is: ");
  message.Append(String(GetErrorMessage(r)));
  AppLog("OnPlayerErrorOccurred(): %S", message.GetPointer());
  // Covers the panel again after a player error.
  HideVideo();
}

void FormMain::OnPlayerSeekCompleted(result r) {
  (void)r;
  AppLog("OnPlayerSeekCompleted()");
}

void FormMain::OnPlayerBuffering(int percent) {
  (void)percent;
  AppLog("OnPlayerBuffering()");
}

void FormMain::OnPlayerInterrupted() { AppLog("OnPlayerInterrupted()"); }

void FormMain::OnPlayerReleased() { AppLog("OnPlayerReleased()"); }
