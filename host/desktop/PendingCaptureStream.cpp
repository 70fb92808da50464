/*
 * Opens a stream on demand and keeps it, so later retries change nothing.
 */
#include "PendingCaptureStream.h"

namespace mimlow::desktop {

PendingCaptureStream::PendingCaptureStream(Opener open, Gone gone)
    : open_(std::move(open)), gone_(std::move(gone)) {}

PendingCaptureStream::~PendingCaptureStream() {
  // Released first, so gone_ runs with the device's stream destroyed.
  device_.reset();
  if (gone_) gone_(*this);
}

bool PendingCaptureStream::Retry(std::string& error) {
  if (!device_) device_ = open_(error);
  return device_ != nullptr;
}

}  // namespace mimlow::desktop
