// FormMain: lifecycle, touch, key and inactivity-timer handling.
#include "FormMain.h"

#include "osp/Math.h"
#include "osp/SystemTime.h"

using namespace Osp::App;
using namespace Osp::Base;
using namespace Osp::Base::Runtime;
using namespace Osp::Base::Utility;
using namespace Osp::Graphics;
using namespace Osp::Ui;
using namespace Osp::Ui::Controls;

namespace {

const int INACTIVITY_PERIOD = 10000;

struct HotRegion {
  int xFrom, xTo, yFrom, yTo;
  const char* clip;
};

// Tested in this order; both bounds belong to a region.
const HotRegion HOT_REGIONS[] = {
    {52, 95, 77, 162, "/Res/240x400/Video/horn.avi.3GP"},
    {172, 215, 62, 183, "/Res/240x400/Video/neck.avi.3GP"},
    {285, 370, 80, 160, "/Res/240x400/Video/vumya.avi.3GP"},
};

}  // namespace

// The pointers that the constructor does not otherwise set start out null,
// so that a part that was never created is never used.
FormMain::FormMain()
    : __pOverlayPanel(0),
      __pPlayer(0),
      __pTouchPanel(0),
      __pStillLabel(0),
      __mimicState(0),
      __pInactivityTimer(0),
      __pStillBitmap(0),
      __pAudioIn(0),
      __bufferIndex(0),
      __pAudioOut(0) {}

FormMain::~FormMain() {}

bool FormMain::Initialize() {
  Form::Construct(FORM_STYLE_NORMAL);
  SetOrientation(ORIENTATION_LANDSCAPE);
  SetBackgroundColor(Color::COLOR_WHITE);

  __pStillBitmap = Application::GetInstance()->GetAppResource()->GetBitmapN(String("static.jpg"));

  long long ticks = 0;
  Osp::System::SystemTime::GetTicks(ticks);
  long long seed = ticks % 2147483647LL;
  Math::Srand(static_cast<unsigned int>(seed));

  return InitAudio();
}

result FormMain::OnInitializing() {
  AddKeyEventListener(*this);

  InitVideo();

  __pStillLabel = new Label();
  __pStillLabel->Construct(Rectangle(0, 0, 400, 240), String(L""));
  // Without a still picture the label stays plain rather than use a bitmap
  // that does not exist.
  if (__pStillBitmap != 0) {
    __pStillLabel->SetBackgroundBitmap(*__pStillBitmap);
  }
  AddControl(*__pStillLabel);

  __pTouchPanel = new Panel();
  __pTouchPanel->Construct(Rectangle(0, 0, 400, 240), GROUP_STYLE_NONE);
  __pTouchPanel->SetBackgroundColor(Color(255, 0, 255, 0));
  AddControl(*__pTouchPanel);
  __pTouchPanel->AddTouchEventListener(*this);

  __pInactivityTimer = new Timer();
  __pInactivityTimer->Construct(*this);
  __pInactivityTimer->Start(INACTIVITY_PERIOD);

  StartRecording();
  __mimicState = MIMIC_LISTENING;
  return E_SUCCESS;
}

void FormMain::OnForeground() {
  // A replay that plays, or the talking clip that opens to start one, goes
  // on: its end brings listening back. One that failed to start waits for
  // this to end it.
  if (__mimicState == MIMIC_REPLAYING && __pAudioOut != 0 &&
      __pAudioOut->GetState() == Osp::Media::AUDIOOUT_STATE_PLAYING) {
    return;
  }
  if (__mimicState == MIMIC_TALK_PENDING && __pPlayer != 0) {
    Osp::Media::PlayerState state = __pPlayer->GetState();
    if (state == Osp::Media::PLAYER_STATE_OPENING || state == Osp::Media::PLAYER_STATE_OPENED) {
      return;
    }
  }
  HideVideo();
  StartRecording();
  __mimicState = MIMIC_LISTENING;
}

// Hidden, the form neither listens nor talks nor plays: capture stops (an
// utterance not yet finished is dropped), a replay ends where it is, a clip
// that shows or is opening is stopped and closed, and the timer stays idle.
// Coming back starts listening afresh.
void FormMain::OnBackground() {
  __pInactivityTimer->Cancel();
  if (__mimicState == MIMIC_LISTENING || __mimicState == MIMIC_CAPTURING) {
    StopRecording();
  } else if (__mimicState == MIMIC_REPLAYING) {
    StopPlayBack();
  }
  if (IsVideoPlaying()) {
    StopVideo();
    CloseVideo();
    // StopVideo restarted the timer; in the background it stays idle.
    __pInactivityTimer->Cancel();
  } else if (__mimicState == MIMIC_TALK_PENDING ||
             (__pPlayer != 0 && __pPlayer->GetState() == Osp::Media::PLAYER_STATE_OPENING)) {
    // A clip still opening, the talking clip or any other: closing drops it,
    // so it neither plays hidden nor restarts the timer when it ends.
    CloseVideo();
  }
  if (__mimicState != MIMIC_LISTENING) {
    __pStillLabel->SetShowState(true);
    __mimicState = MIMIC_LISTENING;
  }
}

void FormMain::RestartInactivityTimer() {
  __pInactivityTimer->Cancel();
  __pInactivityTimer->Start(INACTIVITY_PERIOD);
}

void FormMain::OnTouchPressed(const Control& source, const Point& currentPosition, const TouchEventInfo& touchInfo) {
  (void)source;
  (void)touchInfo;
  RestartInactivityTimer();
  if (IsVideoPlaying()) {
    return;
  }
  int x = currentPosition.x;
  int y = currentPosition.y;
  for (unsigned i = 0; i < sizeof(HOT_REGIONS) / sizeof(HOT_REGIONS[0]); i++) {
    const HotRegion& region = HOT_REGIONS[i];
    if (x >= region.xFrom && x <= region.xTo && y >= region.yFrom && y <= region.yTo) {
      PlayVideo(String(region.clip));
      return;
    }
  }
}

void FormMain::OnTimerExpired(Timer& timer) {
  (void)timer;
  if (IsVideoPlaying()) {
    return;
  }
  // An idle clip would cut the user off: its sound closes the microphone's
  // gate and the utterance would end there. The period starts again, as it
  // does when a replay ends.
  if (__mimicState == MIMIC_CAPTURING) {
    RestartInactivityTimer();
    return;
  }
  if (Math::Rand() & 1) {
    PlayVideo(String("/Res/240x400/Video/whistle.avi.3GP"));
  } else {
    PlayVideo(String("/Res/240x400/Video/legs.avi.3GP"));
  }
}

void FormMain::OnTouchLongPressed(const Control&, const Point&, const TouchEventInfo&) {}
void FormMain::OnTouchReleased(const Control&, const Point&, const TouchEventInfo&) {}
void FormMain::OnTouchMoved(const Control&, const Point&, const TouchEventInfo&) {}
void FormMain::OnTouchDoublePressed(const Control&, const Point&, const TouchEventInfo&) {}
void FormMain::OnTouchFocusIn(const Control&, const Point&, const TouchEventInfo&) {}
void FormMain::OnTouchFocusOut(const Control&, const Point&, const TouchEventInfo&) {}

void FormMain::OnKeyPressed(const Control&, KeyCode) {}
void FormMain::OnKeyReleased(const Control&, KeyCode) {}
void FormMain::OnKeyLongPressed(const Control&, KeyCode) {}
