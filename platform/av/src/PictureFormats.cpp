/*
 * Compares the first bytes of a picture with a fixed table of signatures and hands back the FFmpeg
 * demuxer of the first row that matches. Both signatures of a row must match; a row that needs
 * only one leaves the second empty, which matches anything.
 */
#include "PictureFormats.h"

#include <algorithm>
#include <string_view>

namespace osp::av {
namespace {

using namespace std::string_view_literals;

struct Signature {
  std::size_t offset;
  std::string_view bytes;
};

struct PictureFormat {
  Signature first;
  Signature second;  // empty when one is enough
  const char* demuxer;
};

constexpr PictureFormat kPictureFormats[] = {
    {{0, "\xFF\xD8\xFF"sv}, {}, "jpeg_pipe"},
    {{0, "\x89PNG\r\n\x1A\n"sv}, {}, "png_pipe"},
    {{0, "GIF87a"sv}, {}, "gif"},
    {{0, "GIF89a"sv}, {}, "gif"},
    {{0, "BM"sv}, {}, "bmp_pipe"},
    {{0, "RIFF"sv}, {8, "WEBP"sv}, "webp_pipe"},
};

bool Matches(std::span<const std::uint8_t> head, const Signature& signature) {
  if (signature.bytes.empty()) return true;
  // A head too short to hold the signature is no match: WEBP at offset 8 needs 8 + 4 = 12 bytes.
  if (head.size() < signature.offset + signature.bytes.size()) return false;
  // Where char is signed, '\xFF' is -1 and would not equal 255 without the cast.
  return std::equal(signature.bytes.begin(), signature.bytes.end(),
                    head.begin() + static_cast<std::ptrdiff_t>(signature.offset),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

}  // namespace

const AVInputFormat* PictureDemuxerFor(std::span<const std::uint8_t> head, std::string& why) {
  for (const PictureFormat& format : kPictureFormats) {
    if (!Matches(head, format.first) || !Matches(head, format.second)) continue;
    const AVInputFormat* demuxer = av_find_input_format(format.demuxer);
    if (!demuxer) why = std::string("this FFmpeg cannot read ") + format.demuxer;
    return demuxer;
  }
  why = "not a JPEG, PNG, GIF, BMP or WebP picture";
  return nullptr;
}

}  // namespace osp::av
