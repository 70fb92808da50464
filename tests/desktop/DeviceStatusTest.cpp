// What the window's title says while the microphone or speaker is missing.
#include "DeviceStatus.h"

#include <gtest/gtest.h>

namespace mimlow::desktop {
namespace {

TEST(DeviceStatus, TheTitleNamesWhatIsMissingUntilItIsBack) {
  std::vector<std::string> titles;
  DeviceStatus status([&](const std::string& t) { titles.push_back(t); });
  status.Missing(Direction::Capture, "none");
  status.Missing(Direction::Capture, "still none");  // no new title, no new line
  status.Missing(Direction::Playback, "none");
  status.Present(Direction::Capture);
  status.Present(Direction::Playback);
  status.Present(Direction::Playback);
  EXPECT_EQ(titles, (std::vector<std::string>{"Mimlow (no microphone)", "Mimlow (no microphone, no speaker)",
                                              "Mimlow (no speaker)", "Mimlow"}));
}

}  // namespace
}  // namespace mimlow::desktop
