/*
 * Turns an image into PNG bytes through EncodeStill and can write them out with
 * WriteFileAtomically; encoding comes first, so a picture that cannot be encoded leaves the path
 * untouched.
 */
#include "av/PngWriter.h"

#include "av/AtomicFile.h"
#include "StillEncoder.h"
#include "av/DisplayName.h"

namespace osp::av {

std::optional<std::vector<std::uint8_t>> EncodePng(const Image& image, std::string& error) {
  return EncodeStill(image, {.codec = AV_CODEC_ID_PNG, .pixelFormat = AV_PIX_FMT_RGBA}, error);
}

bool WritePng(const Image& image, const std::filesystem::path& path, std::string& error) {
  auto bytes = EncodePng(image, error);
  if (!bytes) {
    error = "cannot write " + DisplayName(path) + ": " + error;
    return false;
  }
  return WriteFileAtomically(path, *bytes, error);
}

}  // namespace osp::av
