// Which listed device a name given on the command line means, once SDL has
// renamed a device that came back.
#include <gtest/gtest.h>

#include "AudioDevices.h"

namespace mimlow::desktop {
namespace {

TEST(AudioDeviceName, IsFoundAgainWithOrWithoutTheNumberSdlAdds) {
  struct Case {
    const char* wanted;
    std::vector<std::string> listed;
    std::optional<std::string> found;
  };
  const Case cases[] = {
      {"VirtualMic", {"VirtualMic"}, "VirtualMic"},
      {"VirtualMic", {"Other", "VirtualMic (2)"}, "VirtualMic (2)"},
      {"VirtualMic (2)", {"VirtualMic"}, "VirtualMic"},
      {"VirtualMic (2)", {"VirtualMic (3)"}, "VirtualMic (3)"},
      // The exact name wins over a renamed one.
      {"USB Mic", {"USB Mic (2)", "USB Mic"}, "USB Mic"},
      // Only a number in brackets at the end is SDL's.
      {"Headset", {"Headset (USB)"}, std::nullopt},
      {"Headset (USB)", {"Headset (USB) (2)"}, "Headset (USB) (2)"},
      {"Mic", {"Mic 2", "Microphone"}, std::nullopt},
      {"Mic", {}, std::nullopt},
      {"(2)", {"(3)"}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wanted);
    EXPECT_EQ(MatchDeviceName(c.wanted, c.listed), c.found);
  }
}

}  // namespace
}  // namespace mimlow::desktop
