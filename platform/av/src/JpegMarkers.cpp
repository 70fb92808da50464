/*
 * Walks the marker segments of a JPEG held in memory, hopping from one to the next by the length
 * each carries, to tell whether the image is complete and what size its frame header states. Both
 * walks check the bounds before they read and give up at the first bytes that do not fit,
 * answering false or 0 x 0.
 */
#include "JpegMarkers.h"

namespace osp::av {
namespace {

constexpr std::uint8_t kStartOfImage = 0xD8;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kStartOfScan = 0xDA;

// These markers carry no length field, so the walks must go straight on to the next marker.
bool IsStandalone(std::uint8_t marker) {
  return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

}  // namespace

bool JpegHasEndMarker(std::span<const std::uint8_t> data) {
  if (data.size() < 4 || data[0] != 0xFF || data[1] != kStartOfImage) return false;
  std::size_t pos = 2;
  while (pos + 1 < data.size()) {
    if (data[pos] != 0xFF) return false;
    while (pos < data.size() && data[pos] == 0xFF) ++pos;  // fill bytes
    if (pos >= data.size()) return false;
    std::uint8_t marker = data[pos++];
    if (marker == kEndOfImage) return true;
    if (IsStandalone(marker)) continue;
    if (pos + 2 > data.size()) return false;
    std::size_t length = (std::size_t{data[pos]} << 8) | data[pos + 1];
    if (length < 2) return false;
    // The length counts its own two bytes, where pos still points, so adding it lands on the next
    // marker; one that runs past the end just ends the loop.
    pos += length;
    if (marker == kStartOfScan) {
      // Scan data never holds 0xFF 0xD9 (0xFF is stuffed), so the first one
      // after the scan header is the end of the image.
      for (std::size_t i = pos; i + 1 < data.size(); ++i)
        if (data[i] == 0xFF && data[i + 1] == kEndOfImage) return true;
      return false;
    }
  }
  return false;
}

JpegSize JpegFrameSize(std::span<const std::uint8_t> data) {
  if (data.size() < 4 || data[0] != 0xFF || data[1] != kStartOfImage) return {};
  std::size_t pos = 2;
  while (pos + 1 < data.size() && data[pos] == 0xFF) {
    while (pos < data.size() && data[pos] == 0xFF) ++pos;
    if (pos >= data.size()) return {};
    const std::uint8_t marker = data[pos++];
    if (IsStandalone(marker)) continue;
    if (marker == kStartOfScan || marker == kEndOfImage || pos + 2 > data.size()) return {};
    const std::size_t length = (std::size_t{data[pos]} << 8) | data[pos + 1];
    // Start-of-frame markers: C0 to CF but for C4 (tables), C8 and CC.
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    // From pos come two length bytes, one of precision, then height and width, high byte first: 02
    // D0 05 00 gives 1280 x 720.
    if (frame && length >= 7 && pos + 7 <= data.size()) {
      return {(data[pos + 5] << 8) | data[pos + 6], (data[pos + 3] << 8) | data[pos + 4]};
    }
    if (length < 2) return {};
    pos += length;
  }
  return {};
}

}  // namespace osp::av
