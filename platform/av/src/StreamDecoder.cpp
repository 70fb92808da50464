/*
 * Finds, configures and opens a decoder for one stream, and returns the context, owned by the
 * caller. Each failing step puts a message starting with name into error and returns null; a
 * half-built context is freed by its smart pointer.
 */
#include "StreamDecoder.h"

#include "FfmpegError.h"
#include "Limits.h"

namespace osp::av {

CodecContextPtr OpenStreamDecoder(const AVStream* stream, const std::string& name,
                                  std::string& error) {
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) {
    error = name + ": no decoder for " + avcodec_get_name(stream->codecpar->codec_id);
    return nullptr;
  }
  CodecContextPtr context(avcodec_alloc_context3(codec));
  if (!context) {
    error = name + ": out of memory";
    return nullptr;
  }
  int ret = avcodec_parameters_to_context(context.get(), stream->codecpar);
  if (ret < 0) {
    error = name + ": bad codec parameters (" + ErrorText(ret) + ")";
    return nullptr;
  }
  // These settings must be in place before avcodec_open2; pkt_timebase tells the decoder the unit
  // of the packets' timestamps.
  context->pkt_timebase = stream->time_base;
  context->thread_count = 1;
  context->max_pixels = kMaxPicturePixels;
  // Report damaged data as errors instead of quietly concealing it.
  context->err_recognition |= AV_EF_EXPLODE;
  ret = avcodec_open2(context.get(), codec, nullptr);
  if (ret < 0) {
    error = name + ": cannot open the " + codec->name + " decoder (" + ErrorText(ret) + ")";
    return nullptr;
  }
  return context;
}

}  // namespace osp::av
