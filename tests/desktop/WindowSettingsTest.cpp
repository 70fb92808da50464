/*
 * Checks that window settings survive a save and a load, and that a load keeps just the entries it
 * can read. One file in a temporary folder serves the whole test, and the order matters: the first
 * save makes the folder that the hand-written texts are later put into.
 */
#include "WindowSettings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace mimlow::desktop {
namespace {

namespace fs = std::filesystem;

TEST(WindowSettings, WhatIsSavedIsLoadedAndWhatIsNotUnderstoodIsLeftOut) {
  const fs::path folder = fs::temp_directory_path() / ("mimlow-settings-" + std::to_string(getpid()));
  fs::remove_all(folder);
  const fs::path file = folder / "mimlow" / "window.conf";
  EXPECT_EQ(LoadWindowSettings(file), WindowSettings{}) << "no file yet";

  std::string error;
  ASSERT_TRUE(SaveWindowSettings(file, {3, true, 4, true}, error)) << error;
  EXPECT_EQ(LoadWindowSettings(file), (WindowSettings{3, true, 4, true}));
  // Saved over the first settings: the scale of 3 must be gone, and a volume of 0 must load as 0,
  // not as absent.
  ASSERT_TRUE(SaveWindowSettings(file, {std::nullopt, false, 0, false}, error)) << error;
  EXPECT_EQ(LoadWindowSettings(file), (WindowSettings{std::nullopt, false, 0, false}));

  // Entries are judged singly, so a bad one leaves its field empty or as an earlier line set it:
  // "muted=maybe" does not undo "muted=true". A last line without a newline still counts.
  struct Case {
    const char* text;
    WindowSettings expected;
  } cases[] = {
      {"scale=2\nfullscreen=false\n", {2, false, std::nullopt, std::nullopt}},
      {"scale=0\n", {}},
      {"scale=17\n", {}},
      {"scale=2x\nfullscreen=yes\n", {}},
      {"# a comment\nwidth=3\n\nscale=16", {16, std::nullopt, std::nullopt, std::nullopt}},
      {"\x01\x02garbage", {}},
      {"volume=10\nmuted=false\n", {std::nullopt, std::nullopt, 10, false}},
      {"volume=-1\nmuted=1\n", {}},
      {"volume=11\n", {}},
      {"muted=true\nmuted=maybe\n", {std::nullopt, std::nullopt, std::nullopt, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // load below.
    std::ofstream(file, std::ios::trunc) << c.text;
    EXPECT_EQ(LoadWindowSettings(file), c.expected);
  }

  // A folder where the file should be: the old state stays, and it says why.
  EXPECT_FALSE(SaveWindowSettings(folder / "mimlow", {1, false, 5, false}, error));
  EXPECT_FALSE(error.empty());
  fs::remove_all(folder);
}

}  // namespace
}  // namespace mimlow::desktop
