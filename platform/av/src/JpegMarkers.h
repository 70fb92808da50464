#pragma once
// A minimal walk over JPEG marker segments. Private to the media layer.

#include <cstdint>
#include <span>

namespace osp::av {

// True when a JPEG image's data runs to its end-of-image marker: the
// segments before the first scan are skipped by their lengths (so markers
// inside an embedded thumbnail do not count), and the end marker must follow
// the scan data.
bool JpegHasEndMarker(std::span<const std::uint8_t> data);

// The width and height a JPEG image's frame header gives; 0 x 0 when none
// is found before the first scan.
struct JpegSize {
  int width = 0;
  int height = 0;
};
JpegSize JpegFrameSize(std::span<const std::uint8_t> data);

}  // namespace osp::av
