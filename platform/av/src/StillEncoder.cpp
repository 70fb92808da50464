/*
 * Encodes one picture in a single pass: its size is checked, an encoder is set up from the
 * settings, the pixels are put in a frame, and the one packet that comes back is returned as the
 * file's bytes. The encoder, frame and packet live for one call only, so nothing carries over
 * between pictures.
 */
#include "StillEncoder.h"

#include <algorithm>

#include "FfmpegError.h"
#include "FrameConversion.h"
#include "Limits.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace osp::av {
namespace {

// RGBA pictures are taken as they are, or without their alpha, by copying
// the bytes: a scaler made for one picture costs more than the copy.
bool FillFrame(const Image& image, AVFrame& frame, std::string& error) {
  const bool withAlpha = frame.format == AV_PIX_FMT_RGBA;
  if (!withAlpha && frame.format != AV_PIX_FMT_RGB24) {
    SwsPtr scaler;
    return ImageToFrame(image, scaler, frame, error);
  }
  const auto width = static_cast<std::size_t>(image.width);
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* from = image.Pixel(0, y);
    // Rows are found through linesize, which may be larger than the pixels need because FFmpeg
    // pads rows for alignment.
    std::uint8_t* to = frame.data[0] + static_cast<std::ptrdiff_t>(y) * frame.linesize[0];
    if (withAlpha) {
      std::copy_n(from, width * 4, to);
    } else {
      for (std::size_t x = 0; x < width; ++x, from += 4, to += 3) {
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
      }
    }
  }
  return true;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> EncodeStill(const Image& image,
                                                     const StillSettings& settings,
                                                     std::string& error) {
  SilenceFfmpegLog();
  if (!image.IsValid()) {
    error = "cannot encode an empty or inconsistent picture (" + std::to_string(image.width) +
            " x " + std::to_string(image.height) + ", " + std::to_string(image.rgba.size()) +
            " bytes)";
    return std::nullopt;
  }
  if (!PictureSizeAllowed(image.width, image.height)) {
    error = "picture size " + std::to_string(image.width) + " x " + std::to_string(image.height) +
            " is out of range";
    return std::nullopt;
  }
  const AVCodec* codec = avcodec_find_encoder(settings.codec);
  if (!codec) {
    error = std::string("no ") + avcodec_get_name(settings.codec) + " encoder available";
    return std::nullopt;
  }
  CodecContextPtr encoder(avcodec_alloc_context3(codec));
  FramePtr frame = MakeFrame();
  PacketPtr packet = MakePacket();
  if (!encoder || !frame || !packet) {
    error = "out of memory";
    return std::nullopt;
  }
  encoder->width = image.width;
  encoder->height = image.height;
  encoder->pix_fmt = settings.pixelFormat;
  // The encoder must have a time base to open, though a lone picture has no timing; its only
  // timestamp is the 0 set below.
  encoder->time_base = {1, 25};
  encoder->thread_count = 1;
  encoder->flags |= AV_CODEC_FLAG_BITEXACT;
  if (settings.pixelFormat == AV_PIX_FMT_YUVJ420P || settings.pixelFormat == AV_PIX_FMT_YUVJ444P)
    encoder->color_range = AVCOL_RANGE_JPEG;
  if (settings.quality > 0) {
    // The flag asks for a fixed quantiser, which global_quality gives in lambda units:
    // FF_QP2LAMBDA is 118, so quality 3 becomes 354.
    encoder->flags |= AV_CODEC_FLAG_QSCALE;
    encoder->global_quality = FF_QP2LAMBDA * settings.quality;
  }
  encoder->compression_level = settings.compressionLevel;
  // Private options have to be set before the encoder is opened. A negative result means that it
  // lacks "pred" or refuses this value.
  if (settings.prediction && av_opt_set(encoder->priv_data, "pred", settings.prediction, 0) < 0) {
    error = std::string("the ") + codec->name + " encoder has no prediction " + settings.prediction;
    return std::nullopt;
  }
  int ret = avcodec_open2(encoder.get(), codec, nullptr);
  if (ret < 0) {
    error = std::string("cannot open the ") + codec->name + " encoder (" + ErrorText(ret) + ")";
    return std::nullopt;
  }
  frame->format = settings.pixelFormat;
  frame->width = image.width;
  frame->height = image.height;
  // The format and size set above decide how much is allocated; 0 lets FFmpeg choose the row
  // alignment.
  ret = av_frame_get_buffer(frame.get(), 0);
  if (ret < 0) {
    error = "out of memory (" + ErrorText(ret) + ")";
    return std::nullopt;
  }
  if (!FillFrame(image, *frame, error)) return std::nullopt;
  // In fixed-quantiser mode FFmpeg's MPEG-family encoders, MJPEG among them, read the quality from
  // the frame, so it is repeated here.
  if (settings.quality > 0) frame->quality = encoder->global_quality;
  frame->pts = 0;
  ret = avcodec_send_frame(encoder.get(), frame.get());
  // The null frame starts draining, so an encoder that holds pictures back gives up its packet now
  // instead of answering EAGAIN.
  if (ret >= 0) ret = avcodec_send_frame(encoder.get(), nullptr);
  if (ret >= 0) ret = avcodec_receive_packet(encoder.get(), packet.get());
  if (ret < 0) {
    error =
        std::string("cannot encode the picture as ") + codec->name + " (" + ErrorText(ret) + ")";
    return std::nullopt;
  }
  // The bytes are copied because the packet is freed on return.
  return std::vector<std::uint8_t>(packet->data, packet->data + packet->size);
}

}  // namespace osp::av
