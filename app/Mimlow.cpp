/*
 * Builds the one form at start-up and passes later lifecycle and screen changes on to it. Screen
 * on is handled like coming to the foreground and screen off like going to the background, so four
 * events end in two form methods. The form is looked up again at each event, so OnAppInitializing
 * must have made it current first.
 */
#include "Mimlow.h"

#include "FormMain.h"

using namespace Osp::App;
using namespace Osp::Ui::Controls;

namespace {

// The application has one form, made current at start-up.
FormMain* CurrentForm(const Application& app) {
  Frame* pFrame = app.GetAppFrame()->GetFrame();
  // The cast is unchecked. It holds because OnAppInitializing makes a FormMain the current form.
  return static_cast<FormMain*>(pFrame->GetCurrentForm());
}

}  // namespace

Mimlow::Mimlow() {}

Mimlow::~Mimlow() {}

Application* Mimlow::CreateInstance(void) { return new Mimlow(); }

bool Mimlow::OnAppInitializing(AppRegistry& appRegistry) {
  (void)appRegistry;
  Osp::System::PowerManager::SetScreenEventListener(*this);

  FormMain* pFormMain = new FormMain();
  pFormMain->Initialize();

  Frame* pFrame = GetAppFrame()->GetFrame();
  pFrame->AddControl(*pFormMain);
  pFrame->SetCurrentForm(*pFormMain);

  pFormMain->Draw();
  pFormMain->Show();
  return true;
}

bool Mimlow::OnAppTerminating(AppRegistry& appRegistry, bool urgentTermination) {
  (void)appRegistry;
  (void)urgentTermination;
  return true;
}

void Mimlow::OnForeground(void) { CurrentForm(*this)->OnForeground(); }

void Mimlow::OnBackground(void) { CurrentForm(*this)->OnBackground(); }

void Mimlow::OnLowMemory(void) {}

void Mimlow::OnBatteryLevelChanged(Osp::System::BatteryLevel batteryLevel) { (void)batteryLevel; }

void Mimlow::OnScreenOn(void) { CurrentForm(*this)->OnForeground(); }

void Mimlow::OnScreenOff(void) { CurrentForm(*this)->OnBackground(); }
