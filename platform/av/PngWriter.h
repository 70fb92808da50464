#pragma once
// Encoding RGBA pictures as PNG (lossless, alpha kept). WritePng replaces the
// target only once the whole file is on disk, so a failure or crash never
// leaves a half-written picture behind.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "av/Image.h"

struct libdeflate_compressor;

namespace osp::av {

// Encodes picture after picture, keeping its compressor and working memory
// from one to the next: a fresh encoder's half a megabyte is new pages for
// the kernel to hand out every time.
class PngEncoder {
 public:
  PngEncoder();
  ~PngEncoder();
  PngEncoder(const PngEncoder&) = delete;
  PngEncoder& operator=(const PngEncoder&) = delete;

  std::optional<std::vector<std::uint8_t>> Encode(const Image& image, std::string& error);

 private:
  struct FreeCompressor {
    void operator()(libdeflate_compressor* compressor) const;
  };
  std::unique_ptr<libdeflate_compressor, FreeCompressor> compressor_;
  std::vector<std::uint8_t> rows_;
  std::vector<std::uint8_t> deflated_;
};

std::optional<std::vector<std::uint8_t>> EncodePng(const Image& image, std::string& error);

bool WritePng(const Image& image, const std::filesystem::path& path, std::string& error);

}  // namespace osp::av
