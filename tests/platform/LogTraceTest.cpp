/*
 * Checks the text that the log and the trace write. Log calls are posted to the session's loop,
 * and their lines are read back once the loop has run; trace arguments are turned into text
 * directly. The expected strings fix the format character by character, so a change in spacing or
 * quoting fails here.
 */
#include <gtest/gtest.h>

#include "SessionFixture.h"
#include "osp/Log.h"
#include "runtime/Trace.h"

using osp::runtime::TraceArgs;

using LogTest = SessionTest;

TEST_F(LogTest, RecordsCarryTimeLevelSignatureLineAndMessage) {
  // The record takes its time from the loop, so 12345 milliseconds must read 12.345.
  Loop().PostAt(std::chrono::milliseconds(12345), [] {
    __App_info("void FormMain::StartRecording()", 57, "StartRecording");
    __App_exception("int OspMain(int, char**)", 30, "Application execution failed-[%s].", "E_FAILURE");
    // The newline at the end is dropped, while the one inside the next message is written as a
    // backslash and an n. Either way a record stays on one line.
    __App_info("f()", 1, "[E_OUT_OF_MEMORY] __pAudioIn new failed..\n");
    __App_info("f()", 2, "two\nlines");
  });
  Loop().Run();
  EXPECT_EQ(log_.Lines(), (std::vector<std::string>{
                              "12.345 INFO void FormMain::StartRecording() (57) > StartRecording",
                              "12.345 EXCEPTION int OspMain(int, char**) (30) > Application execution failed-[E_FAILURE].",
                              "12.345 INFO f() (1) > [E_OUT_OF_MEMORY] __pAudioIn new failed..",
                              "12.345 INFO f() (2) > two\\nlines",
                          }));
}

TEST_F(LogTest, SignaturesReadTheSameFromEveryCompiler) {
  struct Case {
    const char* passed;
    const char* logged;
  };
  // Compilers differ over the space before a pointer or reference sign. The logged form joins the
  // sign to its type and keeps a space before a following const, while the asterisk of an operator
  // name stays as it is.
  const Case cases[] = {
      {"int OspMain(int, char **)", "int OspMain(int, char**)"},
      {"int OspMain(int, char**)", "int OspMain(int, char**)"},
      {"static Osp::App::Application *Mimlow::CreateInstance()", "static Osp::App::Application* Mimlow::CreateInstance()"},
      {"virtual void FormMain::OnAudioInBufferIsFilled(Osp::Base::ByteBuffer *)",
       "virtual void FormMain::OnAudioInBufferIsFilled(Osp::Base::ByteBuffer*)"},
      {"virtual void FormMain::OnTouchPressed(const Osp::Ui::Control &, const Osp::Graphics::Point &, const "
       "Osp::Ui::TouchEventInfo &)",
       "virtual void FormMain::OnTouchPressed(const Osp::Ui::Control&, const Osp::Graphics::Point&, const "
       "Osp::Ui::TouchEventInfo&)"},
      {"void f(std::vector<int> &&, const char *const *)", "void f(std::vector<int>&&, const char* const*)"},
      {"void FormMain::PlayVideo(Osp::Base::String)", "void FormMain::PlayVideo(Osp::Base::String)"},
      {"result operator*(int)", "result operator*(int)"},
  };
  Loop().Post([&] {
    for (const Case& c : cases) __App_info(c.passed, 1, "x");
  });
  Loop().Run();
  // Stops the test if the count differs, because the loop below indexes the lines by case number.
  ASSERT_EQ(log_.Lines().size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(log_.Lines()[i], std::string("0.000 INFO ") + cases[i].logged + " (1) > x");
  }
}

TEST(TraceArgs, WritesValuesAsTheTraceFormatSays) {
  Osp::Base::ByteBuffer buffer;
  buffer.Construct(32000);
  // Moves only the position, so the buffer's text starts with 5 while the other two numbers stay
  // at 32000.
  buffer.SetPosition(5);
  // Plain text is quoted and its inner quotes are escaped, whereas a Name is written bare.
  EXPECT_EQ(TraceArgs(7, true, "a \"b\"", Osp::Graphics::Rectangle(40, 0, 320, 240),
                      Osp::Graphics::Color(255, 0, 255, 0), &buffer, TraceArgs::Name{"Form"})
                .Text(),
            "7, true, \"a \\\"b\\\"\", (40,0,320,240), (255,0,255,0), ByteBuffer(5,32000,32000), Form");
}

