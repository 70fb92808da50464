// The window's title: the name, and what the user should know just now.
#pragma once

#include <string>

namespace mimlow::desktop {

struct TitleState {
  std::string name = "Mimlow";  // with what is missing: "Mimlow (no microphone)"
  bool recording = false;
  std::string notice;  // shown for a moment, such as where a screenshot went
};

std::string ComposeTitle(const TitleState& state);

}  // namespace mimlow::desktop
