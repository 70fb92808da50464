/*
 * Checks how a resource path becomes a file below one root folder, and which error comes back when
 * it may not. The fixture builds a small tree with a folder outside the root and a link leading
 * there, so that a refusal can be told from a file that is merely absent. Each test makes its own
 * resolver on that tree.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "runtime/Resources.h"

namespace fs = std::filesystem;
using osp::runtime::Resources;

class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::temp_directory_path() / ("mimlow-resources-" + std::to_string(::getpid()));
    fs::create_directories(base_ / "res/Video");
    fs::create_directories(base_ / "outside");
    std::ofstream(base_ / "res/static.jpg") << "x";
    std::ofstream(base_ / "outside/secret") << "x";
    // A path through this link looks as if it stays inside, so only following the link shows that
    // it leaves.
    fs::create_symlink(base_ / "outside", base_ / "res/escape");
  }
  void TearDown() override { fs::remove_all(base_); }
  fs::path base_;
};

TEST_F(ResourcesTest, NamesAndResPathsResolveInsideTheFolder) {
  Resources resources(base_ / "res");
  // Starts as a failure so that the check for E_SUCCESS proves Resolve has set it.
  result error = E_FAILURE;
  EXPECT_EQ(resources.Resolve("static.jpg", error), fs::canonical(base_ / "res/static.jpg"));
  EXPECT_EQ(error, E_SUCCESS);
  // This file is never created, and canonical throws for a missing path, so only the root is made
  // canonical here. Resolve has to accept names of files that do not exist.
  EXPECT_EQ(resources.Resolve("/Res/Video/horn.avi.3GP", error), fs::canonical(base_ / "res") / "Video/horn.avi.3GP");
  EXPECT_EQ(resources.Resolve("/Res/240x400/../static.jpg", error), fs::canonical(base_ / "res/static.jpg"))
      << "staying inside is fine";
}

TEST_F(ResourcesTest, TheScreenSizeFolderIsTheResourceFolderUnlessItHasOne) {
  Resources resources(base_ / "res");
  result error = E_FAILURE;
  const fs::path root = fs::canonical(base_ / "res");
  EXPECT_EQ(resources.Resolve("/Res/240x400/Video/horn.avi.3GP", error), root / "Video/horn.avi.3GP");
  EXPECT_EQ(error, E_SUCCESS);
  // The folder is made while the same resolver is in use, and the next call already finds it, so
  // the choice cannot be fixed at construction.
  fs::create_directories(base_ / "res/240x400/Video");
  EXPECT_EQ(resources.Resolve("/Res/240x400/Video/horn.avi.3GP", error), root / "240x400/Video/horn.avi.3GP");
  EXPECT_FALSE(resources.Resolve("/Res/240x400/../../outside/secret", error));
  EXPECT_EQ(error, E_ILLEGAL_ACCESS);
}

TEST_F(ResourcesTest, PathsThatLeaveTheFolderAreRefused) {
  Resources resources(base_ / "res");
  struct Case {
    const char* path;
    result expected;
  };
  // Paths that climb or link out of the root give E_ILLEGAL_ACCESS. An absolute path not under
  // /Res, an empty one, or /Res/ with no name after it gives E_INVALID_ARG.
  for (const Case c : {Case{"../outside/secret", E_ILLEGAL_ACCESS}, Case{"/Res/../outside/secret", E_ILLEGAL_ACCESS},
                       Case{"/Res/../../etc/passwd", E_ILLEGAL_ACCESS}, Case{"escape/secret", E_ILLEGAL_ACCESS},
                       Case{"/etc/passwd", E_INVALID_ARG}, Case{"", E_INVALID_ARG}, Case{"/Res/", E_INVALID_ARG}}) {
    SCOPED_TRACE(c.path);
    result error = E_SUCCESS;
    EXPECT_FALSE(resources.Resolve(c.path, error));
    EXPECT_EQ(error, c.expected);
  }
}

TEST_F(ResourcesTest, AMissingFolderIsReported) {
  EXPECT_FALSE(Resources(base_ / "nothing-here").RootExists());
  EXPECT_TRUE(Resources(base_ / "res").RootExists());
}
