// The window's title: the name, and what the user should know just now.
#pragma once

#include <string>

namespace mimlow::desktop {

struct TitleState {
  bool recording = false;
  std::string notice;  // shown for a moment, such as where a screenshot went
};

std::string ComposeTitle(const TitleState& state);

}  // namespace mimlow::desktop
