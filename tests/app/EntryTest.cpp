/*
 * Checks the entry point's log records and its exit code, which is derived from the result of
 * Application::Execute. Each test runs the application for one virtual second; the failing runs
 * inject a result code into Execute beforehand.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "AppRun.h"
#include "SourceLines.h"

using namespace mimlow::test;
using ::testing::ElementsAre;

namespace {

constexpr const char* kEntry = "app/p16_MimlowEntry.cpp";
constexpr const char* kSignature = "int OspMain(int, char**)";

std::string Started() { return "INFO " + AppRecord(kSignature, kEntry, "Application started."); }
std::string Finished() { return "INFO " + AppRecord(kSignature, kEntry, "Application finished."); }

// Keeps the entry point's own records, in log order and without their times, so that a test can
// compare the complete list.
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
  EXPECT_THAT(EntryRecords(app), ElementsAre(Started(), Finished()));
  // The program name counts too: "mimlow", "--" and "a" make a list of 3.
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
  // The exit code is the low 16 bits of the result, so 0x8000ABCD gives 0xABCD. Where those bits
  // are zero, as in 0x80000000, it is 1.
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
    AppRun app({.duration = 1});
    app.Faults().FailNext("Application::Execute", c.code);
    EXPECT_EQ(app.Run(), c.expected);
    const auto records = EntryRecords(app);
    // A failed run still logs its finish, with the failure between start and finish.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0], Started());
    EXPECT_EQ(records[1], "EXCEPTION " + AppRecord(kSignature, kEntry,
                                                   std::string("Application execution failed-[") +
                                                       GetErrorMessage(c.code) + "].",
                                                   "\"Application execution failed-["));
    EXPECT_EQ(records[2], Finished());
  }
}
