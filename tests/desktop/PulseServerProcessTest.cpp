/*
 * Feeds PulseSocketPath a table of PULSE_SERVER and XDG_RUNTIME_DIR values and compares the socket
 * path, or the lack of one, with each row's.
 */
#include "PulseServerProcess.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace mimlow::desktop {
namespace {

// A non-empty PULSE_SERVER decides alone: "tcp:remote:4713" gives nothing although a runtime
// folder is there. Unset and empty both fall back to the folder, which "relative" shows must be
// absolute.
TEST(PulseServerProcess, TheSocketIsTheServersFirstLocalAddressOrTheRuntimeFolders) {
  struct Case {
    const char* pulseServer;  // PULSE_SERVER
    const char* runtimeDir;   // XDG_RUNTIME_DIR
    std::optional<std::string> socket;
  } cases[] = {
      {"unix:/tmp/a/native", "/run/user/1", "/tmp/a/native"},
      {"/tmp/a/native", nullptr, "/tmp/a/native"},
      {"{0123abcd}unix:/tmp/a/native", nullptr, "/tmp/a/native"},
      {"unix:/tmp/a/native tcp:remote", nullptr, "/tmp/a/native"},
      {nullptr, "/run/user/1", "/run/user/1/pulse/native"},
      {"", "/run/user/1", "/run/user/1/pulse/native"},
      // Not on this machine, or not said where: not told.
      {"tcp:remote:4713", "/run/user/1", std::nullopt},
      {"remote", "/run/user/1", std::nullopt},
      {"{0123abcd", nullptr, std::nullopt},
      {nullptr, nullptr, std::nullopt},
      {nullptr, "relative", std::nullopt},
  };
  for (const Case& c : cases) {
    // A std::string cannot be built from a null pointer, so null is traced as "unset".
    SCOPED_TRACE(std::string(c.pulseServer ? c.pulseServer : "unset") + ", " + (c.runtimeDir ? c.runtimeDir : "unset"));
    EXPECT_EQ(PulseSocketPath(c.pulseServer, c.runtimeDir), c.socket);
  }
}

}  // namespace
}  // namespace mimlow::desktop
