#include "DesktopLog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "RotatingFileSink.h"

namespace mimlow::desktop {
namespace {

namespace fs = std::filesystem;

// The tag counts where the message starts, not in its middle; the last two cases are too short to
// be records.
TEST(DesktopLog, WarningsAreExceptionRecordsAndErrorMessages) {
  struct Case {
    const char* line;
    bool warning;
  } cases[] = {
      {"1.000 EXCEPTION void FormMain::OnPlayerErrorOccurred() (120) > Player error", true},
      {"0.000 INFO AppResource::GetBitmapN() const (30) > [Error] picture \"static.jpg\" cannot be used", true},
      {"0.000 INFO void Speaker::Open() (37) > [Warning] played late", true},
      {"0.000 INFO int OspMain(int, char**) (17) > Application started.", false},
      {"0.000 INFO void FormMain::Log() (1) > said [Error] in the middle", false},
      {"", false},
      {"EXCEPTION", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsWarningRecord(c.line), c.warning) << c.line;
}

// Local time with its offset, whatever the zone.
TEST(DesktopLog, EachRunOpensWithItsDateTimeAndProcess) {
  struct Case {
    const char* zone;
    const char* expected;
  } cases[] = {
      {"UTC0", "[4242] mimlow started 2027-01-03 14:51:38.250 +0000 as process 4242"},
      {"CET-1", "[4242] mimlow started 2027-01-03 15:51:38.250 +0100 as process 4242"},
      {"EST5", "[4242] mimlow started 2027-01-03 09:51:38.250 -0500 as process 4242"},
  };
  const char* saved = std::getenv("TZ");
  const std::string before = saved ? saved : "";
  // 2027-01-03 14:51:38.250 UTC
  const auto when = std::chrono::system_clock::time_point(std::chrono::milliseconds(1'798'987'898'250));
  for (const Case& c : cases) {
    setenv("TZ", c.zone, 1);
    tzset();
    EXPECT_EQ(RunOpening(4242, when), c.expected);
  }
  if (saved) setenv("TZ", before.c_str(), 1); else unsetenv("TZ");
  tzset();
}

std::string Read(const fs::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The state folder's file, which windows share, carries the process; a file
// the command line names, and standard error, keep the plain records.
TEST(DesktopLog, OnlyTheSharedFileCarriesTheProcess) {
  const fs::path folder = fs::temp_directory_path() / ("mimlow-desktop-log-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const char* saved = std::getenv("XDG_STATE_HOME");
  const std::string before = saved ? saved : "";
  setenv("XDG_STATE_HOME", (folder / "state").c_str(), 1);
  const std::string record = "0.000 INFO int OspMain(int, char**) (17) > Application started.";
  std::string error;
  std::string warning;
  {
    auto shared = DesktopLog::Open(std::nullopt, false, error, warning);
    ASSERT_TRUE(shared) << error;
    EXPECT_EQ(warning, "");
    shared->WriteLine(record);
    auto named = DesktopLog::Open(folder / "named.log", false, error, warning);
    ASSERT_TRUE(named) << error;
    named->WriteLine(record);
    ASSERT_TRUE(named->File()->Finish(error)) << error;
  }
  if (saved) setenv("XDG_STATE_HOME", before.c_str(), 1); else unsetenv("XDG_STATE_HOME");
  const std::string pid = "[" + std::to_string(getpid()) + "] ";
  const std::string text = Read(folder / "state" / "mimlow" / "mimlow.log");
  EXPECT_TRUE(text.starts_with(pid + "mimlow started ")) << text;
  EXPECT_TRUE(text.ends_with(" as process " + std::to_string(getpid()) + "\n" + pid + record + "\n")) << text;
  EXPECT_EQ(Read(folder / "named.log"), record + "\n");
  fs::remove_all(folder);
}

TEST(RotatingFileSink, KeepsTheNewestRecordsWithinTwiceTheLimitAcrossRuns) {
  // The process id keeps runs at the same time apart.
  const fs::path folder = fs::temp_directory_path() / ("mimlow-rotating-" + std::to_string(getpid()));
  fs::remove_all(folder);
  const fs::path file = folder / "state" / "mimlow.log";
  const std::string record(19, 'x');  // 20 bytes a line
  {
    RotatingFileSink sink(file, 100);
    ASSERT_TRUE(sink.IsOpen()) << sink.Error();
    for (int i = 0; i < 4; ++i) sink.WriteLine(record);
  }
  // Four records of 20 bytes, read after the sink is destroyed.
  EXPECT_EQ(fs::file_size(file), 80u);
  {
    // A new run goes on in the same file until the limit, then starts anew.
    RotatingFileSink sink(file, 100);
    // The first record fills the file to 100 bytes. The next ten fill two more files of five
    // records each, every one replacing the older file in turn, so the twelfth record and "last"
    // remain in the current file.
    for (int i = 0; i < 13; ++i) sink.WriteLine(i == 12 ? "last" : record);
  }
  fs::path older = file;
  older += ".1";
  EXPECT_EQ(fs::file_size(older), 100u);
  EXPECT_EQ(Read(file), record + "\n" + "last\n");
  fs::remove_all(folder);
}

// Two windows write one file at once, each through its own descriptor as
// two processes do: records longer than any buffer still land whole, one
// line each.
TEST(RotatingFileSink, RecordsOfTwoWritersAtOnceNeverMix) {
  const fs::path folder = fs::temp_directory_path() / ("mimlow-shared-" + std::to_string(getpid()));
  fs::remove_all(folder);
  const fs::path file = folder / "mimlow.log";
  constexpr int kRecords = 300;
  {
    RotatingFileSink first(file, 1 << 30);
    RotatingFileSink second(file, 1 << 30);
    ASSERT_TRUE(first.IsOpen() && second.IsOpen());
    auto write = [](RotatingFileSink& sink, char mark) {
      for (int i = 0; i < kRecords; ++i) sink.WriteLine(std::string(20'000 + i, mark));
    };
    std::thread a(write, std::ref(first), 'a');
    std::thread b(write, std::ref(second), 'b');
    a.join();
    b.join();
  }
  std::ifstream in(file);
  int lines = 0;
  for (std::string line; std::getline(in, line); ++lines) {
    ASSERT_GE(line.size(), 20'000u);
    ASSERT_EQ(line.find_first_not_of(line[0]), std::string::npos) << "line " << lines << " mixes two records";
  }
  EXPECT_EQ(lines, 2 * kRecords);
  fs::remove_all(folder);
}

// The writer that finds the full file already moved aside by the other goes
// on in the new one: it neither keeps writing the old one nor moves the
// new one aside over it, so the newest records of both are kept.
TEST(RotatingFileSink, TwoWritersKeepTheNewestRecordsOfBoth) {
  const fs::path folder = fs::temp_directory_path() / ("mimlow-shared-rotation-" + std::to_string(getpid()));
  fs::remove_all(folder);
  const fs::path file = folder / "mimlow.log";
  fs::path older = file;
  older += ".1";
  std::vector<std::string> written;
  {
    RotatingFileSink first(file, 100);
    RotatingFileSink second(file, 100);
    for (int i = 0; i < 40; ++i) {
      char record[32];
      std::snprintf(record, sizeof record, "%c record %09d", i % 2 ? 'b' : 'a', i);  // 19 bytes a line
      written.push_back(record);
      (i % 2 ? second : first).WriteLine(record);
    }
  }
  const std::string kept = Read(older) + Read(file);
  std::string newest;
  for (std::size_t i = written.size() - 5; i < written.size(); ++i) newest += written[i] + "\n";
  EXPECT_NE(kept.find(newest), std::string::npos) << kept;
  // A file is moved aside by the record that takes it to the limit.
  EXPECT_LT(fs::file_size(file), 100u + 19);
  EXPECT_LT(fs::file_size(older), 100u + 19);
  fs::remove_all(folder);
}

TEST(RotatingFileSink, AFolderThatCannotBeMadeIsAnError) {
  // Folders cannot be created under /proc, even by root.
  RotatingFileSink sink("/proc/no-such-place/mimlow.log", 100);
  EXPECT_FALSE(sink.IsOpen());
  EXPECT_NE(sink.Error().find("/proc/no-such-place"), std::string::npos) << sink.Error();
}

}  // namespace
}  // namespace mimlow::desktop
