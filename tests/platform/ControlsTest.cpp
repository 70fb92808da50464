/*
 * Exercises the control tree from three sides: building it, drawing it and sending touches into
 * it. Scene sets up a frame with a landscape form, and the tests add controls whose order decides
 * both what is painted on top and who gets a finger. Drawing is checked by composing the form into
 * an image and reading single pixels. Touches enter through a TouchDispatcher in screen
 * coordinates and are read back from TouchLog as text in the control's own coordinates.
 */
#include <gtest/gtest.h>

#include "SessionFixture.h"
#include "osp/Controls.h"
#include "ui/Compositor.h"
#include "ui/TouchDispatcher.h"

using namespace Osp::Graphics;
using namespace Osp::Ui;
using namespace Osp::Ui::Controls;

namespace {

// One listener serves several controls, so a line holds the event, the control's class and the
// point, and the order of lines shows the order of delivery.
struct TouchLog : ITouchEventListener {
  void Record(const char* what, const Control& c, const Point& p) {
    events.push_back(std::string(what) + " " + c.GetClassName() + " " + std::to_string(p.x) + "," + std::to_string(p.y));
  }
  void OnTouchPressed(const Control& c, const Point& p, const TouchEventInfo&) override { Record("pressed", c, p); }
  void OnTouchLongPressed(const Control& c, const Point& p, const TouchEventInfo&) override { Record("long", c, p); }
  void OnTouchReleased(const Control& c, const Point& p, const TouchEventInfo&) override { Record("released", c, p); }
  void OnTouchMoved(const Control& c, const Point& p, const TouchEventInfo&) override { Record("moved", c, p); }
  void OnTouchDoublePressed(const Control& c, const Point& p, const TouchEventInfo&) override { Record("double", c, p); }
  void OnTouchFocusIn(const Control& c, const Point& p, const TouchEventInfo&) override { Record("in", c, p); }
  void OnTouchFocusOut(const Control& c, const Point& p, const TouchEventInfo&) override { Record("out", c, p); }
  std::vector<std::string> events;
};

// A landscape form in a frame, the way the application builds it.
struct Scene {
  // The form must be in the frame before it can be made the current one.
  Scene() {
    frame.Construct();
    form = new Form();
    form->Construct(FORM_STYLE_NORMAL);
    form->SetOrientation(ORIENTATION_LANDSCAPE);
    form->SetBackgroundColor(Color::COLOR_WHITE);
    frame.AddControl(*form);
    frame.SetCurrentForm(*form);
  }
  // Without a parent the control goes onto the form. It is added before the caller constructs it,
  // and the returned pointer keeps its own type so that the caller can do so.
  template <typename T>
  T* Add(T* control, Container* parent = nullptr) {
    (parent ? parent : form)->AddControl(*control);
    return control;
  }
  Frame frame;
  Form* form;
};

const std::uint8_t* At(const osp::av::Image& image, int x, int y) { return image.Pixel(x, y); }

}  // namespace

using ControlsTest = SessionTest;

TEST_F(ControlsTest, NewControlsAreShownAndLandscapeFormsAre400By240) {
  Label label;
  EXPECT_TRUE(label.GetShowState());
  Form form;
  form.Construct(FORM_STYLE_NORMAL);
  EXPECT_EQ(form.GetBounds(), Rectangle(0, 0, 240, 400));
  form.SetOrientation(ORIENTATION_LANDSCAPE);
  EXPECT_EQ(form.GetBounds(), Rectangle(0, 0, 400, 240));
}

TEST_F(ControlsTest, AddingAFormToTheFrameInitialisesItBeforeAddControlReturns) {
  // Counts how often it is initialised: once by the first AddControl, and not again by the refused
  // second one.
  struct Probe : Form {
    result OnInitializing() override {
      ++initialised;
      return E_SUCCESS;
    }
    int initialised = 0;
  };
  Frame frame;
  frame.Construct();
  auto* probe = new Probe();
  probe->Construct(FORM_STYLE_NORMAL);
  ASSERT_EQ(frame.AddControl(*probe), E_SUCCESS);
  EXPECT_EQ(probe->initialised, 1);
  EXPECT_NE(frame.AddControl(*probe), E_SUCCESS) << "a control has one parent";
  EXPECT_EQ(probe->initialised, 1);
}

TEST_F(ControlsTest, LaterControlsAreDrawnAboveEarlierOnes) {
  Scene scene;
  auto* bottom = scene.Add(new Panel());
  // The panel spans x from 40 to 360 and the label the upper 120 rows. So (200, 60) lies in both,
  // (200, 200) only in the panel, and (10, 200) in neither.
  bottom->Construct(Rectangle(40, 0, 320, 240));
  bottom->SetBackgroundColor(Color(0, 255, 0));
  auto* top = scene.Add(new Label());
  top->Construct(Rectangle(0, 0, 400, 120), "");
  top->SetBackgroundColor(Color(255, 0, 0));
  auto* glass = scene.Add(new Panel());
  glass->Construct(Rectangle(0, 0, 400, 240));
  // The last value, 0, makes it fully transparent. It lies over everything, so any paint from it
  // would show at every point tested.
  glass->SetBackgroundColor(Color(255, 0, 255, 0));

  osp::av::Image screen;
  osp::ui::ComposeForm(*scene.form, screen);
  ASSERT_EQ(screen.width, 400);
  ASSERT_EQ(screen.height, 240);
  EXPECT_EQ(At(screen, 200, 60)[0], 255) << "the label covers the panel";
  EXPECT_EQ(At(screen, 200, 200)[1], 255) << "the panel shows below the label";
  EXPECT_EQ(At(screen, 10, 200)[0], 255) << "the form's white at the side";
  EXPECT_EQ(At(screen, 10, 200)[1], 255);
  EXPECT_EQ(At(screen, 10, 200)[2], 255) << "the transparent panel adds nothing";

  top->SetShowState(false);
  osp::ui::ComposeForm(*scene.form, screen);
  EXPECT_EQ(At(screen, 200, 60)[0], 0) << "a hidden control is not drawn";
  EXPECT_EQ(At(screen, 200, 60)[1], 255);
  // With the label hidden, only the transparent panel is left above, and that does not count as
  // covering.
  EXPECT_FALSE(osp::ui::IsCovered(*bottom));
  top->SetShowState(true);
  // The label must grow first: its 120 rows would leave the lower half of the panel in view.
  top->SetBounds(Rectangle(0, 0, 400, 240));
  EXPECT_TRUE(osp::ui::IsCovered(*bottom)) << "an opaque label over all of it";
}

TEST_F(ControlsTest, TouchesGoToTheTopmostShownControlWithAListener) {
  Scene scene;
  TouchLog log;
  auto* lower = scene.Add(new Panel());
  lower->Construct(Rectangle(40, 0, 320, 240));
  lower->AddTouchEventListener(log);
  auto* quiet = scene.Add(new Label());  // no listener: touches pass it by
  quiet->Construct(Rectangle(0, 0, 400, 240), "");
  auto* upper = scene.Add(new Panel());
  upper->Construct(Rectangle(100, 50, 100, 100));
  upper->AddTouchEventListener(log);

  osp::ui::TouchDispatcher touches(Loop(), scene.frame);
  // The upper panel starts at (100, 50), so (150, 60) on the screen reaches it as (50, 10).
  touches.Down(150, 60);
  // Becomes (150, 10) in a panel 100 wide, hence a move followed by a focus-out, and the release
  // goes to the same panel.
  touches.Move(250, 60);  // leaves the panel: it keeps the finger
  touches.Up(250, 60);
  touches.Down(300, 200);
  touches.Up(300, 200);
  // Once it is hidden, the same screen point falls through to the lower panel, which starts at x
  // 40, and arrives as (110, 60).
  upper->SetShowState(false);
  touches.Down(150, 60);
  touches.Up(150, 60);
  // The lower panel begins at x 40, so x 10 misses it and nothing is logged.
  touches.Down(10, 10);  // only the listener-less label and the form are here
  touches.Up(10, 10);
  EXPECT_EQ(log.events, (std::vector<std::string>{"pressed Panel 50,10", "moved Panel 150,10", "out Panel 150,10",
                                                  "released Panel 150,10", "pressed Panel 260,200",
                                                  "released Panel 260,200", "pressed Panel 110,60",
                                                  "released Panel 110,60"}));
}

TEST_F(ControlsTest, HoldingIsALongPressAndTwoQuickPressesADoublePress) {
  Scene scene;
  TouchLog log;
  auto* panel = scene.Add(new Panel());
  panel->Construct(Rectangle(0, 0, 400, 240));
  panel->AddTouchEventListener(log);
  osp::ui::TouchDispatcher touches(Loop(), scene.frame);
  using namespace std::chrono_literals;
  Loop().PostAt(0s, [&] { touches.Down(5, 5); });
  Loop().PostAt(1s, [&] { touches.Up(5, 5); });
  // Comes 200 ms after the release, soon enough to be a double press, which is reported after the
  // ordinary press. It is held for only 100 ms, so no long press follows.
  Loop().PostAt(1200ms, [&] { touches.Down(5, 5); });
  Loop().PostAt(1300ms, [&] { touches.Up(5, 5); });
  // No Quit is scheduled here; the test relies on Run returning once no timers are left.
  Loop().Run();
  EXPECT_EQ(log.events, (std::vector<std::string>{"pressed Panel 5,5", "long Panel 5,5", "released Panel 5,5",
                                                  "pressed Panel 5,5", "double Panel 5,5", "released Panel 5,5"}));
}
