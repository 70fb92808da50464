/*
 * Checks which log lines count as warnings, and how the rotating file sink limits its files and
 * reports a folder it cannot make. The sink tests work on real paths and compare exact byte sizes.
 */
#include "DesktopLog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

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

std::string Read(const fs::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), {}};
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

TEST(RotatingFileSink, AFolderThatCannotBeMadeIsAnError) {
  // Folders cannot be created under /proc, even by root.
  RotatingFileSink sink("/proc/no-such-place/mimlow.log", 100);
  EXPECT_FALSE(sink.IsOpen());
  EXPECT_NE(sink.Error().find("/proc/no-such-place"), std::string::npos) << sink.Error();
}

}  // namespace
}  // namespace mimlow::desktop
