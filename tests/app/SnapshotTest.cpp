// The script's snapshots are written while the run goes on; one that cannot
// be written ends the run, at the next snapshot, and fails its outputs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "AppRun.h"
#include "FileContents.h"
#include "SmallDisk.h"

using namespace mimlow::test;
namespace fs = std::filesystem;

namespace {

class SnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("mimlow-snapshot-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the script to its end or the first failure; the outputs' error.
  std::string RunScript(const std::string& text, std::vector<std::string>& log) {
    std::string error;
    auto script = mimlow::headless::ParseScript(text, "shots.script", dir_, error);
    EXPECT_TRUE(script) << error;
    if (!script) return error;
    AppRun app({.res = MIMLOW_SOURCE_DIR "/res", .duration = 20, .script = *script});
    EXPECT_EQ(app.Run(), 0);
    log = app.Log();
    error.clear();
    app.Host().CloseOutputs(error);
    return error;
  }
  fs::path dir_;
};

TEST_F(SnapshotTest, EveryOneIsWrittenByTheRunsEnd) {
  const fs::path a = dir_ / "a.png", b = dir_ / "b.png", again = dir_ / "again.png";
  std::vector<std::string> log;
  EXPECT_EQ(RunScript("1 snapshot " + a.string() + "\n2 snapshot " + b.string() + "\n2.5 snapshot " +
                          again.string() + "\n",
                      log),
            "");
  for (const fs::path& shot : {a, b, again}) EXPECT_TRUE(fs::is_regular_file(shot)) << shot;
  EXPECT_EQ(Slurp(again), Slurp(a)) << "the same picture, the same file";
  EXPECT_EQ(Find(log, "Application finished."), static_cast<int>(log.size()) - 1);
  EXPECT_EQ(log.back().substr(0, 6), "20.000");
}

// A full disk: the run goes on to the next snapshot whatever the timing,
// ends there, and says which snapshot failed; what came after is not written.
TEST_F(SnapshotTest, OneNotWrittenEndsTheRunAtTheNext) {
  SmallDisk disk(dir_ / "disk", 16 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << disk.WhyNot();
  std::vector<std::string> log;
  const std::string error = RunScript("1 snapshot " + (dir_ / "disk" / "full.png").string() + "\n5 snapshot " +
                                          (dir_ / "next.png").string() + "\n",
                                      log);
  EXPECT_NE(error.find("snapshot"), std::string::npos) << error;
  EXPECT_NE(error.find("full.png not written"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(dir_ / "disk" / "full.png"));
  EXPECT_FALSE(fs::exists(dir_ / "next.png"));
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.back().find("Application finished."), std::string::npos) << log.back();
  EXPECT_EQ(log.back().substr(0, 6), "5.000 ") << log.back();
}

// With no snapshot after it, the failure shows when the outputs are closed.
TEST_F(SnapshotTest, TheLastOneNotWrittenFailsTheOutputs) {
  SmallDisk disk(dir_ / "disk", 16 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << disk.WhyNot();
  std::vector<std::string> log;
  const std::string error = RunScript("1 snapshot " + (dir_ / "disk" / "full.png").string() + "\n", log);
  EXPECT_NE(error.find("full.png not written"), std::string::npos) << error;
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().substr(0, 6), "20.000") << log.back();
}

}  // namespace
