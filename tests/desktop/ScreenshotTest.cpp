/*
 * Checks screenshot naming against a real temporary folder, since the name chosen depends on which
 * files already exist there; the process id keeps parallel runs apart.
 */
#include "Screenshot.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace mimlow::desktop {
namespace {

namespace fs = std::filesystem;

TEST(Screenshot, NamesCarryTheTimeAndNeverReplaceAFile) {
  const fs::path folder = fs::temp_directory_path() / ("mimlow-shot-" + std::to_string(getpid()));
  fs::create_directories(folder);
  std::tm t{};
  t.tm_year = 2024 - 1900;
  // Months count from 0 in std::tm, so 2 is March and prints as 03.
  t.tm_mon = 2;
  t.tm_mday = 9;
  t.tm_hour = 7;
  t.tm_min = 5;
  t.tm_sec = 3;
  EXPECT_EQ(ScreenshotPath(folder, t), folder / "mimlow-20240309-070503.png");
  // The unnamed stream creates an empty file and closes it at once.
  std::ofstream(folder / "mimlow-20240309-070503.png");
  EXPECT_EQ(ScreenshotPath(folder, t), folder / "mimlow-20240309-070503-2.png");
  std::ofstream(folder / "mimlow-20240309-070503-2.png");
  EXPECT_EQ(ScreenshotPath(folder, t), folder / "mimlow-20240309-070503-3.png");
  fs::remove_all(folder);
}

}  // namespace
}  // namespace mimlow::desktop
