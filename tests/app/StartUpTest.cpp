/*
 * Runs the application for a second or less per test and checks what start-up leaves behind: the
 * form's controls and colours, the pixels on the screen, the order of the framework calls, the
 * seed given to the random generator, and the result of an empty resource folder. Probes handed to
 * At run inside Run, so the locals they fill mean something only once Run has returned. Order is
 * checked on the trace, from which Untimed takes the leading times so that lines can be matched by
 * their text.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "AppRun.h"
#include "ui/ControlInternals.h"

using namespace mimlow::test;
using namespace Osp::Graphics;
using ::testing::ElementsAre;

TEST(StartUp, TheFormHoldsOverlayLabelAndTouchPanelInThatOrder) {
  AppRun app({.duration = 1});
  bool looked = false;
  // The flag is set before the checks because a failing ASSERT leaves the lambda at once; the test
  // after Run then still tells a failed check from a probe that did not run.
  app.At(0.5, [&] {
    looked = true;
    Osp::Ui::Controls::Form* form = AppRun::CurrentForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetBounds(), Rectangle(0, 0, 400, 240)) << "landscape";
    EXPECT_EQ(form->GetBackgroundColor(), Color::COLOR_WHITE);
    EXPECT_EQ(form->GetControlInternals().keyListeners.size(), 1u);
    ASSERT_EQ(form->GetControlCount(), 3);
    struct Expected {
      const char* type;
      Rectangle bounds;
    };
    // The overlay is 320 wide on a form of 400, so x = 40 centres it with 40 pixels free on either
    // side.
    const Expected expected[] = {{"OverlayPanel", {40, 0, 320, 240}}, {"Label", {0, 0, 400, 240}}, {"Panel", {0, 0, 400, 240}}};
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const Osp::Ui::Control* control = form->GetControl(i);
      EXPECT_STREQ(control->GetClassName(), expected[i].type);
      EXPECT_EQ(control->GetBounds(), expected[i].bounds);
      EXPECT_TRUE(control->GetControlInternals().shown);
    }
    EXPECT_EQ(form->GetControl(0)->GetBackgroundColor(), Color::COLOR_WHITE);
    EXPECT_EQ(form->GetControl(2)->GetBackgroundColor(), Color(255, 0, 255, 0));
    EXPECT_EQ(form->GetControl(2)->GetControlInternals().touchListeners.size(), 1u);
    EXPECT_TRUE(form->GetControl(0)->GetControlInternals().touchListeners.empty());
  });
  EXPECT_EQ(app.Run(), 0);
  EXPECT_TRUE(looked);
}

TEST(StartUp, TheScreenShowsTheStillPicture) {
  AppRun app({.duration = 1});
  std::vector<std::uint8_t> left, right, edge;
  app.At(0.5, [&] {
    const osp::av::Image& screen = app.Host().ShownImage();
    // The bytes are copied out during the run, at 0.5 s, as the checks come after it. Index 0 is
    // red and index 2 is blue; x = 100 and x = 300 are the middles of the two halves of the 400
    // pixel screen.
    left.assign(screen.Pixel(100, 120), screen.Pixel(100, 120) + 3);
    right.assign(screen.Pixel(300, 120), screen.Pixel(300, 120) + 3);
  });
  app.Run();
  // The fixture picture: red on the left, blue on the right; the touch panel
  // over it adds nothing.
  EXPECT_NEAR(left[0], 200, 8);
  EXPECT_NEAR(left[2], 40, 8);
  EXPECT_NEAR(right[0], 40, 8);
  EXPECT_NEAR(right[2], 200, 8);
}

TEST(StartUp, InitialisingRunsInsideAddControlAndArmsTheTimer) {
  AppRun app({.duration = 1});
  app.Run();
  const auto trace = Untimed(app.Trace());
  // A call's line carries its result, so it is written when the call returns. The initialising
  // event and the timer start that stand before the AddControl line therefore happened inside that
  // call.
  const int initialising = Find(trace, "event Form::OnInitializing()");
  const int added = Find(trace, "call Frame::AddControl(Form) = 0");
  ASSERT_GE(initialising, 0);
  EXPECT_GT(added, initialising);
  const int timer = Find(trace, "call Timer::Start(10000) = 0", initialising);
  EXPECT_GT(timer, initialising);
  EXPECT_LT(timer, added);
  EXPECT_EQ(Find(trace, "event Application::OnAppInitializing(AppRegistry)"), 0) << "the first callback";
  EXPECT_GT(Find(trace, "call Frame::SetCurrentForm(Form) = 0"), added);
  EXPECT_GT(Find(trace, "call Form::Show() = 0", added), Find(trace, "call Form::Draw() = 0", added));
}

TEST(StartUp, TheSeedIsTheTickCountModuloTwoToTheThirtyOneMinusOne) {
  struct Case {
    long long ticks;
    unsigned expectedSeed;
  };
  // The seed is ticks % 2147483647 passed as an unsigned: 2147483647 gives 0, 4294967296 - 2 *
  // 2147483647 gives 2, and -5 stays -5, which as an unsigned is 4294967296 - 5.
  const Case cases[] = {{0, 0},
                        {5, 5},
                        {2147483646, 2147483646u},
                        {2147483647, 0},
                        {2147483648LL, 1},
                        {4294967296LL, 2},
                        {-5, 4294967291u}};  // the remainder keeps the sign; its low 32 bits are passed
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticks);
    AppRun app({.ticks = c.ticks, .duration = 0.1});
    app.Run();
    EXPECT_THAT(Matching(Untimed(app.Trace()), "Math::Srand"),
                ElementsAre("call Math::Srand(" + std::to_string(c.expectedSeed) + ")"));
  }
}

TEST(StartUp, WithoutAStillPictureTheFormStartsPlain) {
  // The folder exists but holds nothing, and the process id in its name keeps test processes
  // running side by side apart.
  const auto empty = std::filesystem::temp_directory_path() / ("mimlow-empty-res-" + std::to_string(::getpid()));
  std::filesystem::create_directories(empty);
  AppRun app({.res = empty, .duration = 1});
  bool looked = false;
  app.At(0.5, [&] {
    looked = true;
    const osp::av::Image& screen = app.Host().ShownImage();
    EXPECT_EQ(screen.Pixel(200, 120)[0], 255) << "the form's white";
    EXPECT_EQ(AppRun::CurrentForm()->GetControlCount(), 3);
  });
  EXPECT_EQ(app.Run(), 0);
  EXPECT_TRUE(looked);
  EXPECT_EQ(Find(app.Trace(), "Label::SetBackgroundBitmap"), -1) << "no absent bitmap is used";
  EXPECT_GE(Find(app.Log(), "static.jpg"), 0) << "the log says what is missing";
  std::filesystem::remove_all(empty);
}
