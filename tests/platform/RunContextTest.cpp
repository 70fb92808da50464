#include <gtest/gtest.h>

#include <optional>

#include "HeadlessHost.h"
#include "osp/Application.h"
#include "osp/AudioIn.h"
#include "osp/Controls.h"
#include "osp/Math.h"
#include "osp/Player.h"
#include "runtime/Session.h"

using namespace Osp::Media;

namespace {

// The devices need a listener to be constructed, but no event matters here, so the handlers are
// empty.
struct QuietMicrophone : IAudioInEventListener {
  void OnAudioInBufferIsFilled(Osp::Base::ByteBuffer*) override {}
  void OnAudioInInterrupted() override {}
  void OnAudioInReleased() override {}
};

struct QuietPlayer : IPlayerEventListener {
  void OnPlayerOpened(result) override {}
  void OnPlayerEndOfClip() override {}
  void OnPlayerBuffering(int) override {}
  void OnPlayerErrorOccurred(PlayerErrorReason) override {}
  void OnPlayerInterrupted() override {}
  void OnPlayerReleased() override {}
};

// Two runs one after another in one place, as tests run them: what the
// application leaked from the first must not reach into the second, even
// though the second session is made at the same address.
TEST(RunContext, WhatOneRunLeavesBehindNeverReachesTheNext) {
  mimlow::headless::HeadlessHost host{mimlow::headless::HeadlessConfig{}};
  osp::runtime::MemorySink log;
  // An optional keeps its value in its own storage, so each emplace builds the session at the same
  // address. An object that knew its run only by that address would take the second for the first.
  std::optional<osp::runtime::Session> session;
  QuietMicrophone microphone;
  QuietPlayer playerListener;

  session.emplace(host, osp::runtime::SessionOptions{"/nonexistent", &log, nullptr});
  const osp::runtime::Session* first = &*session;
  // Held by pointer so that its end can be put off until the second session is running.
  auto leaked = std::make_unique<AudioIn>();
  ASSERT_EQ(leaked->Construct(microphone), E_SUCCESS);
  {
    // Two captures are registered inside this block and one after it, which shows that destruction
    // alone removes a device.
    AudioIn brief;
    ASSERT_EQ(brief.Construct(microphone), E_SUCCESS);
    EXPECT_EQ(session->Devices().captures.size(), 2u);
  }
  EXPECT_EQ(session->Devices().captures.size(), 1u) << "a device leaves the registry with its end";
  auto oldPanel = std::make_unique<Osp::Ui::Controls::OverlayPanel>();
  ASSERT_EQ(oldPanel->Construct(Osp::Graphics::Rectangle(0, 0, 400, 240)), E_SUCCESS);
  // Outlives the panel's run on purpose: it still describes a surface of the first session when
  // the second player test hands it over.
  Osp::Graphics::BufferInfo oldInfo;
  ASSERT_EQ(oldPanel->GetBackgroundBufferInfo(oldInfo), E_SUCCESS);
  session->EndRun();
  session.reset();

  session.emplace(host, osp::runtime::SessionOptions{"/nonexistent", &log, nullptr});
  ASSERT_EQ(&*session, first) << "the case this test is about: the same address";
  EXPECT_TRUE(session->Devices().captures.empty());
  bool hookRan = false;
  session->AtRunEnd([&] { hookRan = true; });
  Player stale;
  EXPECT_EQ(stale.Construct(playerListener, &oldInfo), E_INVALID_ARG) << "a surface of the run before";

  // Both old objects end inside the new run, with its registry empty and its hook in place. Their
  // destructors must leave both alone.
  leaked.reset();
  oldPanel.reset();
  AudioIn fresh;
  ASSERT_EQ(fresh.Construct(microphone), E_SUCCESS);
  EXPECT_EQ(session->Devices().captures.size(), 1u);
  Osp::Ui::Controls::OverlayPanel panel;
  ASSERT_EQ(panel.Construct(Osp::Graphics::Rectangle(0, 0, 400, 240)), E_SUCCESS);
  Osp::Graphics::BufferInfo info;
  ASSERT_EQ(panel.GetBackgroundBufferInfo(info), E_SUCCESS);
  // The same call as for the stale player, now with a surface of this run, so the earlier refusal
  // came from the surface and not from the listener or the setup.
  Player player;
  EXPECT_EQ(player.Construct(playerListener, &info), E_SUCCESS);
  session->EndRun();
  EXPECT_TRUE(hookRan) << "the leaked device's end cancelled nothing of this run";
}

// An application whose one form says when it goes, and which ends at once.
bool formGone = false;

struct TellingForm : Osp::Ui::Controls::Form {
  ~TellingForm() override { formGone = true; }
};

struct OneForm : Osp::App::Application {
  bool OnAppInitializing(Osp::App::AppRegistry&) override {
    auto* form = new TellingForm();
    form->Construct(Osp::Ui::Controls::FORM_STYLE_NORMAL);
    GetAppFrame()->GetFrame()->AddControl(*form);
    Terminate();
    return true;
  }
  bool OnAppTerminating(Osp::App::AppRegistry&, bool) override { return true; }
};

Osp::App::Application* MakeOneForm() { return new OneForm(); }

// The application's own objects may point into its frame after its run (a
// device it never freed has its form as listener): the frame lasts as long
// as the session, and goes with it.
TEST(RunContext, TheFrameOfARunLastsUntilItsSessionEnds) {
  mimlow::headless::HeadlessHost host{mimlow::headless::HeadlessConfig{}};
  osp::runtime::MemorySink log;
  std::optional<osp::runtime::Session> session;
  session.emplace(host, osp::runtime::SessionOptions{"/nonexistent", &log, nullptr});
  formGone = false;
  ASSERT_EQ(Osp::App::Application::Execute(MakeOneForm, nullptr, Osp::App::APP_ATTRIBUTE_LANDSCAPE), E_SUCCESS);
  EXPECT_FALSE(formGone) << "freed with its run";
  ASSERT_EQ(Osp::App::Application::Execute(MakeOneForm, nullptr, Osp::App::APP_ATTRIBUTE_LANDSCAPE), E_SUCCESS);
  EXPECT_FALSE(formGone) << "freed by the next run";
  session.reset();
  EXPECT_TRUE(formGone) << "kept past its session";
}

// A run draws the same numbers whatever an earlier run in the process drew.
TEST(RunContext, EachRunDrawsFromAGeneratorOfItsOwn) {
  mimlow::headless::HeadlessHost host{mimlow::headless::HeadlessConfig{}};
  osp::runtime::MemorySink log;
  auto draws = [&] {
    osp::runtime::Session run(host, osp::runtime::SessionOptions{"/nonexistent", &log, nullptr});
    std::vector<int> drawn;
    for (int i = 0; i < 8; ++i) drawn.push_back(Osp::Base::Utility::Math::Rand());
    return drawn;
  };
  const std::vector<int> first = draws();
  EXPECT_EQ(draws(), first);
}

}  // namespace
