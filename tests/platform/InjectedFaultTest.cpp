// A fault injected under an operation's name fails exactly the call the
// trace shows under that name, and only the next one.
#include <gtest/gtest.h>

#include <functional>

#include "SessionFixture.h"
#include "osp/Controls.h"
#include "osp/PowerManager.h"
#include "osp/SystemTime.h"
#include "osp/Timer.h"

using namespace Osp::Graphics;
using namespace Osp::Ui;
using namespace Osp::Ui::Controls;

namespace {

// Supplies the listeners that two of the calls need, and ignores what it is told.
struct Quiet : Osp::Base::Runtime::ITimerEventListener, Osp::System::IScreenEventListener {
  void OnTimerExpired(Osp::Base::Runtime::Timer&) override {}
  void OnScreenOn() override {}
  void OnScreenOff() override {}
};

struct Case {
  const char* operation;
  std::function<result()> call;  // on objects of its own, made afresh
};

// Global, so it outlives any registration the calls make with it.
Quiet quiet;

// The operation must be spelled exactly as the trace writes it, since the same text both selects
// the fault and is searched for in the trace line.
const Case kCases[] = {
    {"Form::Construct", [] { return Form().Construct(FORM_STYLE_NORMAL); }},
    {"Form::SetOrientation", [] { return Form().SetOrientation(ORIENTATION_LANDSCAPE); }},
    {"Label::Construct", [] { return Label().Construct(Rectangle(0, 0, 10, 10), L"x"); }},
    {"Label::SetShowState", [] { return Label().SetShowState(false); }},
    {"Label::SetBackgroundColor", [] { return Label().SetBackgroundColor(Color::COLOR_WHITE); }},
    {"Panel::Construct", [] { return Panel().Construct(Rectangle(0, 0, 10, 10)); }},
    {"Panel::SetBounds", [] { return Panel().SetBounds(Rectangle(0, 0, 10, 10)); }},
    {"OverlayPanel::Construct", [] { return OverlayPanel().Construct(Rectangle(0, 0, 10, 10)); }},
    {"Timer::Construct", [] { return Osp::Base::Runtime::Timer().Construct(quiet); }},
    {"SystemTime::GetTicks",
     [] {
       long long ticks = 0;
       return Osp::System::SystemTime::GetTicks(ticks);
     }},
    {"PowerManager::SetScreenEventListener", [] { return Osp::System::PowerManager::SetScreenEventListener(quiet); }},
};

// SessionTest is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class InjectedFault : public SessionTest, public ::testing::WithParamInterface<Case> {};

// The fault is set before the call, which must return it and leave it as the last line of the
// trace. A repeat of the call must then no longer see it.
TEST_P(InjectedFault, FailsTheNextCallTracedUnderItsNameOnly) {
  const Case& c = GetParam();
  session_.GetFaults().FailNext(c.operation, E_SYSTEM);
  EXPECT_EQ(c.call(), E_SYSTEM);
  // Must stop the test here, because back() on an empty list is undefined.
  ASSERT_FALSE(TraceLines().empty());
  const std::string traced = TraceLines().back();
  // The word before the name and the bracket after it pin the whole name down, so a line for
  // OverlayPanel::Construct does not pass for Panel::Construct.
  EXPECT_NE(traced.find(std::string(" call ") + c.operation + "("), std::string::npos) << traced;
  EXPECT_TRUE(traced.ends_with(" = " + std::to_string(E_SYSTEM))) << traced;
  // The second call need not succeed, it just may not report the injected code again.
  EXPECT_NE(c.call(), E_SYSTEM) << "the fault is used up";
}

INSTANTIATE_TEST_SUITE_P(EachOperation, InjectedFault, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                           // Test names may not contain colons, so Form::Construct becomes
                           // FormConstruct. The operations must stay distinct for the names to be
                           // unique.
                           std::string name = info.param.operation;
                           std::erase(name, ':');
                           return name;
                         });

}  // namespace
