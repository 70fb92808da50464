#include "WindowTitle.h"

namespace mimlow::desktop {

// Plain ASCII between the parts: SDL drops a title it cannot convert when the
// locale is not UTF-8.
std::string ComposeTitle(const TitleState& state) {
  std::string title = state.name;
  if (state.recording) title += " - recording";
  if (!state.notice.empty()) title += " - " + state.notice;
  return title;
}

}  // namespace mimlow::desktop
