/*
 * Decodes the first picture of a file or a block of memory into an RGBA image. Both entry points
 * open a MediaInput whose demuxer is picked from the leading bytes, then share one routine that
 * finds the video stream, feeds its packets to a decoder until a frame comes out, and converts
 * that frame. Size is checked before decoding, where the header gives it, and again on the frame.
 * Truncated or damaged pictures are refused rather than returned in part, and each failure leaves
 * a message in error.
 */
#include "av/PictureDecoder.h"

#include <algorithm>

#include "FfmpegError.h"
#include "FrameConversion.h"
#include "JpegMarkers.h"
#include "Limits.h"
#include "MediaInput.h"
#include "PictureFormats.h"
#include "StreamDecoder.h"

namespace osp::av {
namespace {

std::string SizeText(int width, int height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

std::string TooLarge(const std::string& name, int width, int height) {
  // The pixel limit is shown in whole millions: 67108864 reads as 67 million.
  return name + ": the picture is too large (" + SizeText(width, height) + "; at most " +
         std::to_string(kMaxPictureSide) + " pixels a side and " + std::to_string(kMaxPicturePixels / 1'000'000) +
         " million pixels in all)";
}

// The size a picture's header claims, for a message when the decoder
// refuses it; 0 x 0 when it is not known.
JpegSize ClaimedSize(AVCodecID codec, const AVPacket& packet) {
  const std::span<const std::uint8_t> data(packet.data, static_cast<std::size_t>(packet.size));
  if (codec == AV_CODEC_ID_MJPEG) return JpegFrameSize(data);
  // A PNG has 8 signature bytes, 4 of length and then IHDR at 12, so width sits at 16, height at
  // 20, and 24 bytes are enough.
  if (codec == AV_CODEC_ID_PNG && data.size() >= 24 && std::equal(data.begin() + 12, data.begin() + 16, "IHDR")) {
    auto be32 = [&](std::size_t at) {
      const std::uint32_t v = std::uint32_t{data[at]} << 24 | data[at + 1] << 16 | data[at + 2] << 8 | data[at + 3];
      // Capped so that a huge value cannot turn negative as an int: FF FF FF FF becomes
      // 2147483647, which still counts as too large.
      return static_cast<int>(std::min<std::uint32_t>(v, 0x7FFFFFFF));
    };
    return {be32(16), be32(20)};
  }
  return {};
}

std::optional<Image> DecodeFirstPicture(MediaInput& input, std::string& error) {
  AVFormatContext* format = input.format();
  const std::string& name = input.name();
  int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index < 0) {
    error = name + " is not a picture (it holds no image)";
    return std::nullopt;
  }
  const AVStream* stream = format->streams[index];
  const AVCodecParameters* params = stream->codecpar;
  // 0 x 0 means the size is not known yet and passes; the frame is checked later. A single zero
  // side, as in 0 x 100, is refused here as out of range.
  if ((params->width != 0 || params->height != 0) &&
      !PictureSizeAllowed(params->width, params->height)) {
    error = params->width > 0 && params->height > 0 ? TooLarge(name, params->width, params->height)
                                                     : name + ": picture size " + SizeText(params->width, params->height) + " is out of range";
    return std::nullopt;
  }
  CodecContextPtr decoder = OpenStreamDecoder(stream, name, error);
  if (!decoder) return std::nullopt;

  PacketPtr packet = MakePacket();
  FramePtr frame = MakeFrame();
  if (!packet || !frame) {
    error = name + ": out of memory";
    return std::nullopt;
  }
  bool flushed = false;
  JpegSize claimed;
  // A decoder refuses a picture over its size limit as invalid data; say why.
  auto CannotDecode = [&](int ret) {
    // The claimed size stays 0 x 0 until a packet has been read, and for codecs ClaimedSize does
    // not know; the decoder's own error is reported then.
    if (claimed.width > 0 && claimed.height > 0 && !PictureSizeAllowed(claimed.width, claimed.height))
      return TooLarge(name, claimed.width, claimed.height);
    return name + ": cannot decode the picture (" + ErrorText(ret) + ")";
  };
  // Asks for a frame first and reads a packet only when the decoder wants more input, so the loop
  // ends at the first complete frame.
  for (;;) {
    int ret = avcodec_receive_frame(decoder.get(), frame.get());
    if (ret >= 0) break;
    if (ret == AVERROR_EOF) {
      error = name + ": the picture is truncated (no complete image in it)";
      return std::nullopt;
    }
    if (ret != AVERROR(EAGAIN)) {
      error = CannotDecode(ret);
      return std::nullopt;
    }
    if (flushed) {  // cannot happen with a conforming decoder, but never spin
      error = name + ": the picture is truncated (no complete image in it)";
      return std::nullopt;
    }
    ret = av_read_frame(format, packet.get());
    if (ret == AVERROR_EOF) {
      // A null packet starts draining: a decoder that holds a frame back gives it up on the next
      // receive, and otherwise reports end of file.
      avcodec_send_packet(decoder.get(), nullptr);
      flushed = true;
      continue;
    }
    if (ret < 0) {
      error = name + ": cannot read the picture (" + ErrorText(ret) + ")";
      return std::nullopt;
    }
    if (packet->stream_index != index) {
      av_packet_unref(packet.get());
      continue;
    }
    // FFmpeg's JPEG decoder fills in a cut-off picture with grey rather
    // than failing, so look for the end marker ourselves.
    if (params->codec_id == AV_CODEC_ID_MJPEG &&
        !JpegHasEndMarker({packet->data, static_cast<std::size_t>(packet->size)})) {
      error = name + ": the picture is truncated (the JPEG data ends early)";
      return std::nullopt;
    }
    // Must come before the unref below, which lets go of the bytes it reads.
    claimed = ClaimedSize(params->codec_id, *packet);
    ret = avcodec_send_packet(decoder.get(), packet.get());
    av_packet_unref(packet.get());
    if (ret < 0 && ret != AVERROR(EAGAIN)) {
      error = CannotDecode(ret);
      return std::nullopt;
    }
  }
  // A decoder can hand over a frame despite errors in the data, so success alone does not prove
  // the picture whole.
  if (frame->decode_error_flags != 0 || (frame->flags & AV_FRAME_FLAG_CORRUPT)) {
    error = name + ": the picture is damaged";
    return std::nullopt;
  }
  // The decoded size may differ from the header's, or be the first one known.
  if (!PictureSizeAllowed(frame->width, frame->height)) {
    error = name + ": picture size " + SizeText(frame->width, frame->height) + " is out of range";
    return std::nullopt;
  }
  SwsPtr scaler;
  Image image;
  if (!FrameToImage(*frame, scaler, image, error)) {
    error = name + ": " + error;
    return std::nullopt;
  }
  return image;
}

}  // namespace

std::optional<Image> DecodePicture(const std::filesystem::path& path, std::string& error) {
  MediaInput input(&PictureDemuxerFor);
  if (!input.OpenFile(path, error)) return std::nullopt;
  return DecodeFirstPicture(input, error);
}

std::optional<Image> DecodePictureBytes(std::span<const std::uint8_t> bytes, std::string& error) {
  MediaInput input(&PictureDemuxerFor);
  // The bytes are only borrowed during this call; the returned image holds its own pixels.
  if (!input.OpenBytes(bytes, error)) return std::nullopt;
  return DecodeFirstPicture(input, error);
}

}  // namespace osp::av
