#include "av/PngWriter.h"

#include "av/AtomicFile.h"
#include "StillEncoder.h"
#include "av/DisplayName.h"

namespace osp::av {

std::optional<std::vector<std::uint8_t>> EncodePng(const Image& image, std::string& error) {
  // Deflate's fastest level on rows taken as differences from the row above:
  // half the time of the default level and no more than a few percent larger
  // on the screen's pictures (a headless run's snapshots were nearly half of
  // its time). The file stays lossless, so the pictures are the same.
  return EncodeStill(image,
                     {.codec = AV_CODEC_ID_PNG,
                      .pixelFormat = AV_PIX_FMT_RGBA,
                      .compressionLevel = 1,
                      .prediction = "up"},
                     error);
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
