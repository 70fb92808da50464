/*
 * Checks which folder UserFolder and BaseFolder pick from user-dirs.dirs, the XDG variables and
 * what exists under HOME. The answers depend on the process environment, so the fixture points
 * HOME and XDG_CONFIG_HOME into a temporary tree before a test and restores the old values after
 * it. The tests add one source at a time and look at which one wins.
 */
#include "UserFolders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace mimlow::desktop {
namespace {

namespace fs = std::filesystem;

// A home and a configuration folder of the test's own; the variables are
// put back afterwards.
class UserFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("mimlow-folders-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "home");
    for (const char* name : kVariables) {
      // Copied before unsetenv, which may invalidate the pointer getenv returned.
      if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
      unsetenv(name);
    }
    setenv("HOME", (root_ / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
  }
  void TearDown() override {
    // saved_ lists only the variables that had a value, so the others must end up unset again.
    for (const char* name : kVariables) unsetenv(name);
    for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
    fs::remove_all(root_);
  }
  void WriteUserDirs(const std::string& line) {
    fs::create_directories(root_ / "config");
    // Replaces the whole file; the temporary stream closes at the end of the statement, so the
    // next lookup sees the text.
    std::ofstream(root_ / "config" / "user-dirs.dirs") << "# written by xdg-user-dirs-update\n" << line << "\n";
  }

  static constexpr const char* kVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_PICTURES_DIR"};
  fs::path root_;
  std::vector<std::pair<std::string, std::string>> saved_;
};

// Goes from the weakest source to the strongest, leaving earlier ones in place for the new one to
// beat.
TEST_F(UserFolders, PicturesFollowUserDirsThenTheVariableThenTheUsualFolderThenHome) {
  const fs::path home = root_ / "home";
  EXPECT_EQ(UserFolder("PICTURES", "Pictures"), home);
  fs::create_directories(home / "Pictures");
  EXPECT_EQ(UserFolder("PICTURES", "Pictures"), home / "Pictures");
  setenv("XDG_PICTURES_DIR", "/srv/shots", 1);
  EXPECT_EQ(UserFolder("PICTURES", "Pictures"), "/srv/shots");
  WriteUserDirs("XDG_PICTURES_DIR=\"$HOME/Bilder\"");
  EXPECT_EQ(UserFolder("PICTURES", "Pictures"), home / "Bilder");
  WriteUserDirs("XDG_PICTURES_DIR=\"/media/photos\"");
  EXPECT_EQ(UserFolder("PICTURES", "Pictures"), "/media/photos");
  // Lines user-dirs.dirs does not allow are passed over.
  WriteUserDirs("XDG_PICTURES_DIR=relative/path\nXDG_PICTURES_DIR=\"~/x\"");
  // One value has no quotes and the other starts with ~, so the variable set earlier decides
  // again.
  EXPECT_EQ(UserFolder("PICTURES", "Pictures"), "/srv/shots");
}

TEST_F(UserFolders, BaseFoldersTakeOnlyAbsolutePaths) {
  EXPECT_EQ(BaseFolder("XDG_STATE_HOME", ".local/state"), root_ / "home" / ".local/state");
  setenv("XDG_STATE_HOME", "relative", 1);
  EXPECT_EQ(BaseFolder("XDG_STATE_HOME", ".local/state"), root_ / "home" / ".local/state");
  setenv("XDG_STATE_HOME", "/var/tmp/state", 1);
  EXPECT_EQ(BaseFolder("XDG_STATE_HOME", ".local/state"), "/var/tmp/state");
}

}  // namespace
}  // namespace mimlow::desktop
