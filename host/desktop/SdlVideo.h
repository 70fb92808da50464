// SDL's video subsystem, set up for a small always-on window.
#pragma once

#include <string>

namespace mimlow::desktop {

class SdlVideo {
 public:
  SdlVideo();
  ~SdlVideo();
  SdlVideo(const SdlVideo&) = delete;
  SdlVideo& operator=(const SdlVideo&) = delete;
  bool Ok() const { return ok_; }
  const std::string& Error() const { return error_; }

 private:
  bool ok_;
  std::string error_;
};

}  // namespace mimlow::desktop
