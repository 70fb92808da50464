/*
 * Runs the application through its entry point and checks the records that OspMain logs, the
 * argument list it passes to Application::Execute and the code it returns. Failures are injected
 * into Execute; the returned code is then the low 16 bits of the result, or 1 when those bits are
 * zero.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "AppRun.h"

using namespace mimlow::test;
using ::testing::ElementsAre;

namespace {

// Other parts of the application log too, so records are picked by OspMain's signature, with the
// times removed to allow exact comparison.
std::vector<std::string> EntryRecords(const AppRun& app) {
  std::vector<std::string> records;
  for (const std::string& line : Untimed(app.Log())) {
    if (line.find("int OspMain(int, char**)") != std::string::npos) records.push_back(line);
  }
  return records;
}

}  // namespace

TEST(Entry, ASuccessfulRunLogsStartAndFinishAndReturnsZero) {
  AppRun app({.duration = 1});
  EXPECT_EQ(app.Run({"mimlow", "--", "a"}), 0);
  EXPECT_THAT(EntryRecords(app), ElementsAre("INFO int OspMain(int, char**) (17) > Application started.",
                                             "INFO int OspMain(int, char**) (33) > Application finished."));
  EXPECT_GE(Find(app.Trace(), "call Application::Execute(factory, IList(3), 1) = 0"), 0)
      << "every argument is in the list";
}

TEST(Entry, ACountOfZeroStillRunsTheApplication) {
  AppRun app({.duration = 1});
  EXPECT_EQ(app.Run({}), 0);
  EXPECT_GE(Find(app.Trace(), "call Application::Execute(factory, IList(0), 1) = 0"), 0);
}

TEST(Entry, AFailedRunLogsTheFailureAndReturnsANonZeroCode) {
  struct Case {
    result code;
    int expected;
  };
  // For example, 0x8000ABCD keeps its low half and gives 0xABCD.
  const Case cases[] = {
      {E_FAILURE, 0x0001},
      {0x8000ABCDu, 0xABCD},
      {0x0001FFFFu, 0xFFFF},
      // Low 16 bits all zero: still a failure, never 0.
      {0x00010000u, 1},
      {0x80000000u, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // A new application for each row keeps one row's log and fault out of the next.
    AppRun app({.duration = 1});
    app.Faults().FailNext("Application::Execute", c.code);
    EXPECT_EQ(app.Run(), c.expected);
    const auto records = EntryRecords(app);
    // The finish record follows the failure record, so a failed run logs three lines.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0], "INFO int OspMain(int, char**) (17) > Application started.");
    EXPECT_EQ(records[1], std::string("EXCEPTION int OspMain(int, char**) (26) > Application execution failed-[") +
                              GetErrorMessage(c.code) + "].");
    EXPECT_EQ(records[2], "INFO int OspMain(int, char**) (33) > Application finished.");
  }
}
