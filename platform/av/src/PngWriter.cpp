#include "av/PngWriter.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "av/AtomicFile.h"
#include "av/DisplayName.h"
#include "Limits.h"

namespace osp::av {
namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint8_t kColourRgb = 2;
constexpr std::uint8_t kColourRgba = 6;
constexpr std::uint8_t kFilterUp = 2;

// Every pixel's four bytes taken together, so that the loop runs on whole
// vectors of pixels.
bool IsOpaque(const Image& image) {
  std::uint32_t all = 0xFFFFFFFF;
  for (std::size_t i = 0; i + 4 <= image.rgba.size(); i += 4) {
    std::uint32_t pixel;
    std::memcpy(&pixel, image.rgba.data() + i, 4);
    all &= pixel;
  }
  std::uint8_t bytes[4];
  std::memcpy(bytes, &all, 4);
  return bytes[3] == 255;
}

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A chunk whose data is already at the end of `out`, from `start` on, after
// room left for its length and type.
void CloseChunk(std::vector<std::uint8_t>& out, std::size_t start, const char (&type)[5]) {
  const auto length = static_cast<std::uint32_t>(out.size() - start - 8);
  for (int i = 0; i < 4; ++i) {
    out[start + i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
    out[start + 4 + i] = static_cast<std::uint8_t>(type[i]);
  }
  PutBigEndian(out, libdeflate_crc32(0, out.data() + start + 4, length + 4));
}

std::size_t OpenChunk(std::vector<std::uint8_t>& out) {
  const std::size_t start = out.size();
  out.resize(start + 8);
  return start;
}

// Each row led by its filter type and taken as its difference from the row
// above (the first from zeros), without alpha where `channels` is 3.
void FilterRows(const Image& image, std::size_t channels, std::vector<std::uint8_t>& rows) {
  const auto width = static_cast<std::size_t>(image.width);
  const auto height = static_cast<std::size_t>(image.height);
  const std::size_t rowBytes = 1 + width * channels;
  rows.resize(rowBytes * height);
  for (std::size_t y = 0; y < height; ++y) {
    std::uint8_t* to = rows.data() + y * rowBytes;
    *to++ = kFilterUp;
    const std::uint8_t* from = image.Pixel(0, static_cast<int>(y));
    if (y == 0) {
      for (std::size_t x = 0; x < width; ++x) std::copy_n(from + 4 * x, channels, to + channels * x);
      continue;
    }
    const std::uint8_t* above = from - image.Stride();
    if (channels == 4) {
      for (std::size_t i = 0; i < width * 4; ++i) to[i] = static_cast<std::uint8_t>(from[i] - above[i]);
      continue;
    }
    for (std::size_t x = 0; x < width; ++x) {
      for (std::size_t c = 0; c < 3; ++c)
        to[3 * x + c] = static_cast<std::uint8_t>(from[4 * x + c] - above[4 * x + c]);
    }
  }
}

}  // namespace

void PngEncoder::FreeCompressor::operator()(libdeflate_compressor* compressor) const {
  libdeflate_free_compressor(compressor);
}

PngEncoder::PngEncoder() = default;
PngEncoder::~PngEncoder() = default;

std::optional<std::vector<std::uint8_t>> PngEncoder::Encode(const Image& image, std::string& error) {
  if (!image.IsValid()) {
    error = "cannot encode an empty or inconsistent picture (" + std::to_string(image.width) + " x " +
            std::to_string(image.height) + ", " + std::to_string(image.rgba.size()) + " bytes)";
    return std::nullopt;
  }
  if (!PictureSizeAllowed(image.width, image.height)) {
    error = "picture size " + std::to_string(image.width) + " x " + std::to_string(image.height) + " is out of range";
    return std::nullopt;
  }
  // No alpha channel where every pixel is opaque (it reads back as opaque),
  // rows taken as differences from the row above, and libdeflate's fastest
  // level: on the screen's pictures, half the time of zlib's fastest, and
  // smaller files. Lossless either way.
  const bool opaque = IsOpaque(image);
  FilterRows(image, opaque ? 3 : 4, rows_);

  if (!compressor_) compressor_.reset(libdeflate_alloc_compressor(1));
  if (!compressor_) {
    error = "out of memory";
    return std::nullopt;
  }
  deflated_.resize(libdeflate_zlib_compress_bound(compressor_.get(), rows_.size()));
  const std::size_t written =
      libdeflate_zlib_compress(compressor_.get(), rows_.data(), rows_.size(), deflated_.data(), deflated_.size());
  if (written == 0) {
    error = "cannot compress the picture";
    return std::nullopt;
  }

  // The file in memory of its own size: the signature, IHDR, IDAT and IEND.
  std::vector<std::uint8_t> out;
  out.reserve(kSignature.size() + (8 + 13 + 4) + (8 + written + 4) + (8 + 4));
  out.assign(kSignature.begin(), kSignature.end());
  std::size_t chunk = OpenChunk(out);
  PutBigEndian(out, static_cast<std::uint32_t>(image.width));
  PutBigEndian(out, static_cast<std::uint32_t>(image.height));
  out.insert(out.end(), {8, opaque ? kColourRgb : kColourRgba, 0, 0, 0});  // depth, colour, deflate, filters, no interlace
  CloseChunk(out, chunk, "IHDR");
  chunk = OpenChunk(out);
  out.insert(out.end(), deflated_.begin(), deflated_.begin() + static_cast<std::ptrdiff_t>(written));
  CloseChunk(out, chunk, "IDAT");
  CloseChunk(out, OpenChunk(out), "IEND");
  return out;
}

std::optional<std::vector<std::uint8_t>> EncodePng(const Image& image, std::string& error) {
  return PngEncoder().Encode(image, error);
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
