#include "av/PngWriter.h"

#include "av/AtomicFile.h"
#include "StillEncoder.h"
#include "av/DisplayName.h"

namespace osp::av {
namespace {

bool IsOpaque(const Image& image) {
  for (std::size_t i = 3; i < image.rgba.size(); i += 4)
    if (image.rgba[i] != 255) return false;
  return true;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> EncodePng(const Image& image, std::string& error) {
  // Deflate's fastest level on rows taken as differences from the row above,
  // and no alpha channel where every pixel is opaque (it reads back as
  // opaque): under half the time of the default level, and smaller files, on
  // the screen's pictures; a headless run's snapshots were nearly half of its
  // time. The file stays lossless, so the pictures are the same.
  return EncodeStill(image,
                     {.codec = AV_CODEC_ID_PNG,
                      .pixelFormat = IsOpaque(image) ? AV_PIX_FMT_RGB24 : AV_PIX_FMT_RGBA,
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
