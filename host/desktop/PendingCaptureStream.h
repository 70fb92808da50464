// The microphone while its device cannot be opened: it hears nothing, and
// each Retry tries the device again; once it opens, this is that device's
// stream. A failed open is so looked for again as a lost device is, and the
// application, which asked once, listens as soon as the device is there.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "runtime/Host.h"

namespace mimlow::desktop {

class PendingCaptureStream final : public osp::runtime::CaptureStream {
 public:
  using Opener = std::function<std::unique_ptr<osp::runtime::CaptureStream>(std::string& error)>;
  using Gone = std::function<void(PendingCaptureStream&)>;
  // `gone` runs when the stream is closed, opened or not.
  PendingCaptureStream(Opener open, Gone gone);
  ~PendingCaptureStream() override;
  PendingCaptureStream(const PendingCaptureStream&) = delete;
  PendingCaptureStream& operator=(const PendingCaptureStream&) = delete;

  // Tries to open the device unless it is open; true once it is.
  bool Retry(std::string& error);

 private:
  Opener open_;
  Gone gone_;
  std::unique_ptr<osp::runtime::CaptureStream> device_;
};

}  // namespace mimlow::desktop
