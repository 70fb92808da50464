// All of the tool's encoding and decoding through FFmpeg.
#include <cstring>
#include <fstream>
#include <functional>

#include "atomic_file.h"
#include "ffmpeg_handles.h"
#include "media_files.h"

namespace mimlow::art {
namespace {

using namespace ff;

// Fixed quantiser scales: 2 is near-transparent, higher is smaller files.
constexpr int kStillQuality = 2;
constexpr int kKeyFrameQuality = 4;    // the first and last frames meet the still picture
constexpr int kMotionFrameQuality = 11;
constexpr int kAudioBitRate = 32000;

// FFmpeg reports failure as a negative number, so zero and positive results pass.
void check(int result, const std::string& what) {
  if (result < 0) throw MediaError(what + ": " + error_text(result));
}

// Passes a valid pointer straight through, so an allocation can be checked inside the expression
// that hands it to its owning handle.
template <typename T>
T* require(T* pointer, const std::string& what) {
  if (pointer == nullptr) throw MediaError(what);
  return pointer;
}

// The setup callback runs between allocation and avcodec_open2, because size, format, rate and
// flags must be in place before the encoder opens. A failure at any step throws, and the handle
// frees the context.
CodecContext open_encoder(const char* name, const std::function<void(AVCodecContext*)>& setup) {
  const AVCodec* codec = require(avcodec_find_encoder_by_name(name), std::string("FFmpeg lacks the encoder ") + name);
  CodecContext context(require(avcodec_alloc_context3(codec), "out of memory"));
  context->thread_count = 1;  // threads would change the output
  context->flags |= AV_CODEC_FLAG_BITEXACT;
  setup(context.get());
  check(avcodec_open2(context.get(), codec, nullptr), std::string("cannot open the encoder ") + name);
  return context;
}

Frame picture_frame(AVPixelFormat format, int width, int height) {
  Frame frame(require(av_frame_alloc(), "out of memory"));
  frame->format = format;
  frame->width = width;
  frame->height = height;
  // Format, width and height must be set before this call, which derives the plane sizes from
  // them. Alignment 0 lets FFmpeg choose a suitable one.
  check(av_frame_get_buffer(frame.get(), 0), "cannot allocate a picture");
  return frame;
}

// Source and target have the same size, so this changes only the pixel format and the chroma
// resolution. The accurate rounding and bitexact flags keep the result repeatable.
Scaler scaler(int width, int height, AVPixelFormat from, AVPixelFormat to) {
  return Scaler(require(sws_getContext(width, height, from, width, height, to,
                                       SWS_BICUBIC | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr),
                        "cannot convert between these picture formats"));
}

void convert_from_rgb(SwsContext* sws, const RgbImage& image, AVFrame* frame) {
  // The encoder may still hold a reference to the buffer from the previous call. This gives the
  // frame a buffer of its own before the pixels are overwritten.
  check(av_frame_make_writable(frame), "cannot write a picture");
  const std::uint8_t* source[1] = {image.pixels.data()};
  // RGB rows are packed without padding, so a 320 pixel wide picture has a stride of 960 bytes.
  const int stride[1] = {image.width * 3};
  sws_scale(sws, source, stride, 0, image.height, frame->data, frame->linesize);
}

// Sends one frame (or the end, with nullptr) and hands on every packet.
void encode(AVCodecContext* encoder, const AVFrame* frame, AVPacket* packet,
            const std::function<void(AVPacket*)>& take) {
  check(avcodec_send_frame(encoder, frame), "cannot encode");
  while (true) {
    const int result = avcodec_receive_packet(encoder, packet);
    // EAGAIN means the encoder wants another frame before it gives more, and EOF means it is fully
    // drained. Both end this call normally; other negative results throw.
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return;
    check(result, "cannot encode");
    take(packet);
    // Leaves the packet blank for the next round, whether or not the callback has already moved
    // its contents away.
    av_packet_unref(packet);
  }
}

// Sets up the container, then the encoders, then the streams, and only then opens the file and
// writes the header. Both streams are then fed in time order, drained, and closed with the
// trailer. The frame list must not be empty and fps must be positive, which write_clip checks
// before calling.
void encode_clip(const Clip& clip, const std::filesystem::path& file) {
  const int width = clip.frames.front().width;
  const int height = clip.frames.front().height;
  AVFormatContext* raw = nullptr;
  check(avformat_alloc_output_context2(&raw, nullptr, "3gp", file.c_str()), "cannot set up a 3GP file");
  OutputFormat out(raw);
  out->flags |= AVFMT_FLAG_BITEXACT;
  // Some containers keep codec headers in the file header instead of in the packets. The encoders
  // must know this before they open, so the container is set up first.
  const bool global_header = (out->oformat->flags & AVFMT_GLOBALHEADER) != 0;

  CodecContext video = open_encoder("mpeg4", [&](AVCodecContext* c) {
    c->width = width;
    c->height = height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is one frame, so the frame index serves directly as the timestamp.
    c->time_base = {1, clip.fps};
    c->framerate = {clip.fps, 1};
    c->sample_aspect_ratio = {1, 1};
    c->gop_size = 600;  // only the forced key frames
    // Without B-frames the packets come out in display order.
    c->max_b_frames = 0;
    c->flags |= AV_CODEC_FLAG_QSCALE;
    // With the QSCALE flag the quantiser is fixed and expressed in lambda units, hence the factor.
    // Each picture sets its own quality again in the loop below.
    c->global_quality = FF_QP2LAMBDA * kKeyFrameQuality;
    // Rate-distortion decisions and four motion vectors per block buy
    // smaller files at the same quantiser.
    c->flags |= AV_CODEC_FLAG_4MV;
    av_opt_set(c->priv_data, "mbd", "rd", 0);
    av_opt_set_int(c->priv_data, "trellis", 1, 0);
    if (global_header) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  });
  AVStream* video_stream = require(avformat_new_stream(out.get(), nullptr), "out of memory");
  // Copied after the encoder has opened, because opening it fills in the extra data that the
  // container header needs.
  check(avcodec_parameters_from_context(video_stream->codecpar, video.get()), "cannot describe the video");
  // This is only a wish: writing the header may replace it with a time base that suits the
  // container.
  video_stream->time_base = video->time_base;

  CodecContext audio;
  AVStream* audio_stream = nullptr;
  if (clip.sound) {
    audio = open_encoder("aac", [&](AVCodecContext* c) {
      c->sample_fmt = AV_SAMPLE_FMT_FLTP;
      c->sample_rate = clip.sound->sample_rate;
      // The macro is a brace initialiser, so it needs a named variable before its address can be
      // taken.
      const AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
      av_channel_layout_copy(&c->ch_layout, &mono);
      c->bit_rate = kAudioBitRate;
      c->time_base = {1, clip.sound->sample_rate};
      if (global_header) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    });
    audio_stream = require(avformat_new_stream(out.get(), nullptr), "out of memory");
    check(avcodec_parameters_from_context(audio_stream->codecpar, audio.get()), "cannot describe the sound");
    audio_stream->time_base = audio->time_base;
  }

  check(avio_open(&out->pb, file.c_str(), AVIO_FLAG_WRITE), "cannot create " + file.string());
  check(avformat_write_header(out.get(), nullptr), "cannot write the 3GP header");

  Packet packet(require(av_packet_alloc(), "out of memory"));
  // Builds the packet callback for one stream. The inner lambda copies the encoder and stream
  // pointers, since the parameters of the outer one are gone by the time it runs.
  auto writer = [&](AVCodecContext* encoder, AVStream* stream) {
    return [&out, encoder, stream](AVPacket* p) {
      // One tick is one frame here, so this must happen before the rescaling. It gives the last
      // picture a length too, as no later timestamp follows to imply one.
      if (p->duration == 0 && encoder->codec_type == AVMEDIA_TYPE_VIDEO) p->duration = 1;
      // The stream's time base is read when the packet arrives, after the header has settled it.
      // Reading it earlier could give wrong times.
      av_packet_rescale_ts(p, encoder->time_base, stream->time_base);
      p->stream_index = stream->index;
      // The muxer takes over the packet's reference and may hold the packet back until it can
      // order both streams by time.
      check(av_interleaved_write_frame(out.get(), p), "cannot write a packet");
    };
  };
  const auto write_video = writer(video.get(), video_stream);
  const auto write_audio = clip.sound ? writer(audio.get(), audio_stream) : std::function<void(AVPacket*)>{};

  Frame picture = picture_frame(AV_PIX_FMT_YUV420P, width, height);
  Scaler to_yuv = scaler(width, height, AV_PIX_FMT_RGB24, AV_PIX_FMT_YUV420P);
  const std::int64_t frame_count = static_cast<std::int64_t>(clip.frames.size());
  const std::int64_t sample_count = clip.sound ? static_cast<std::int64_t>(clip.sound->samples.size()) : 0;
  // Without sound the sample count is 0, so every turn goes to the video and this 1 has no effect.
  const std::int64_t rate = clip.sound ? clip.sound->sample_rate : 1;
  std::int64_t next_frame = 0, next_sample = 0;
  // Feed whichever stream is behind in time, so the file interleaves evenly.
  while (next_frame < frame_count || next_sample < sample_count) {
    // Compares next_frame / fps with next_sample / rate, cross-multiplied to stay in whole
    // numbers. At 15 fps and 48000 Hz with 1024-sample chunks, frame 0 goes first. Frame 1 then
    // waits while 48000 > next_sample * 15, so four chunks (4096 samples, 61440) go before it.
    // When one stream has run out, the other gets all the turns.
    const bool video_turn =
        next_frame < frame_count && (next_sample >= sample_count || next_frame * rate <= next_sample * clip.fps);
    if (video_turn) {
      const RgbImage& image = clip.frames[static_cast<std::size_t>(next_frame)];
      // The scaler and the encoder were set up for the first frame's size, so a different one
      // would make sws_scale read the wrong pixels.
      if (image.width != width || image.height != height) throw MediaError("clip frames differ in size");
      convert_from_rgb(to_yuv.get(), image, picture.get());
      picture->pts = next_frame;
      // The last frame is a key frame too, so that it is as sharp as the first.
      const bool key = next_frame == 0 || next_frame == frame_count - 1;
      // The same picture object is reused, so the type must be reset to NONE after a key frame, or
      // the following frames would be forced to be key frames as well.
      picture->pict_type = key ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
      picture->quality = FF_QP2LAMBDA * (key ? kKeyFrameQuality : kMotionFrameQuality);
      encode(video.get(), picture.get(), packet.get(), write_video);
      ++next_frame;
    } else {
      // The encoder takes frame_size samples at a time and accepts a shorter chunk only at the
      // end. With a frame size of 1024, 2500 samples go as 1024, 1024 and 452.
      const int count = static_cast<int>(std::min<std::int64_t>(audio->frame_size, sample_count - next_sample));
      Frame chunk(require(av_frame_alloc(), "out of memory"));
      chunk->format = AV_SAMPLE_FMT_FLTP;
      chunk->nb_samples = count;
      chunk->sample_rate = audio->sample_rate;
      check(av_channel_layout_copy(&chunk->ch_layout, &audio->ch_layout), "out of memory");
      check(av_frame_get_buffer(chunk.get(), 0), "cannot allocate sound");
      // The format is planar float with one channel, so all the samples belong in the first plane.
      std::memcpy(chunk->data[0], clip.sound->samples.data() + next_sample, sizeof(float) * static_cast<std::size_t>(count));
      // The audio time base is 1 / sample_rate, so the sample index is the timestamp.
      chunk->pts = next_sample;
      encode(audio.get(), chunk.get(), packet.get(), write_audio);
      next_sample += count;
    }
  }
  // Encoders can hold packets back. Both must be drained before the trailer, which closes the
  // index of the file.
  encode(video.get(), nullptr, packet.get(), write_video);
  if (audio) encode(audio.get(), nullptr, packet.get(), write_audio);
  check(av_write_trailer(out.get()), "cannot finish the 3GP file");
  // Closed here rather than left to the deleter, which drops the result, so that an error in the
  // last write is still reported.
  check(avio_closep(&out->pb), "cannot close " + file.string());
}

struct Decoded {
  int frames = 0;
  RgbImage first, last;
};

// Takes size and format from the frame itself, so it works for whatever pixel format the decoder
// delivers.
RgbImage frame_to_rgb(const AVFrame* frame) {
  Scaler to_rgb = scaler(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), AV_PIX_FMT_RGB24);
  RgbImage image(frame->width, frame->height);
  std::uint8_t* target[1] = {image.pixels.data()};
  const int stride[1] = {image.width * 3};
  sws_scale(to_rgb.get(), frame->data, frame->linesize, 0, frame->height, target, stride);
  return image;
}

// Reads the input to its end and decodes one stream, counting the frames and keeping only the
// first and last pictures. Packets of other streams are dropped.
Decoded decode_video(AVFormatContext* in, int index) {
  const AVCodecParameters* parameters = in->streams[index]->codecpar;
  const AVCodec* codec = require(avcodec_find_decoder(parameters->codec_id), "no decoder for the video");
  CodecContext decoder(require(avcodec_alloc_context3(codec), "out of memory"));
  check(avcodec_parameters_to_context(decoder.get(), parameters), "bad video parameters");
  decoder->thread_count = 1;
  check(avcodec_open2(decoder.get(), codec, nullptr), "cannot open the video decoder");

  Decoded decoded;
  Packet packet(require(av_packet_alloc(), "out of memory"));
  Frame frame(require(av_frame_alloc(), "out of memory"));
  auto receive = [&] {
    while (true) {
      const int result = avcodec_receive_frame(decoder.get(), frame.get());
      if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return;
      check(result, "cannot decode the video");
      // The decoder cannot tell which frame will be the last, so each one is converted and
      // replaces the one before. With a single frame, first and last are equal.
      decoded.last = frame_to_rgb(frame.get());
      if (decoded.frames++ == 0) decoded.first = decoded.last;
      av_frame_unref(frame.get());
    }
  };
  while (true) {
    const int result = av_read_frame(in, packet.get());
    if (result == AVERROR_EOF) break;
    check(result, "cannot read the file");
    if (packet->stream_index == index) {
      check(avcodec_send_packet(decoder.get(), packet.get()), "cannot decode the video");
      // Taking out all finished frames after each packet leaves the decoder ready to accept the
      // next one.
      receive();
    }
    av_packet_unref(packet.get());
  }
  // A null packet marks the end and releases the frames that the decoder still holds. Without it
  // the count could fall short and last could be too early a picture.
  check(avcodec_send_packet(decoder.get(), nullptr), "cannot decode the video");
  receive();
  return decoded;
}

}  // namespace

void write_jpeg(const RgbImage& image, const std::filesystem::path& path) {
  CodecContext encoder = open_encoder("mjpeg", [&](AVCodecContext* c) {
    c->width = image.width;
    c->height = image.height;
    c->pix_fmt = AV_PIX_FMT_YUVJ444P;  // full chroma keeps the white margins pure
    c->color_range = AVCOL_RANGE_JPEG;
    c->time_base = {1, 1};
    c->flags |= AV_CODEC_FLAG_QSCALE;
    c->global_quality = FF_QP2LAMBDA * kStillQuality;
  });
  Frame picture = picture_frame(AV_PIX_FMT_YUVJ444P, image.width, image.height);
  Scaler to_yuv = scaler(image.width, image.height, AV_PIX_FMT_RGB24, AV_PIX_FMT_YUVJ444P);
  convert_from_rgb(to_yuv.get(), image, picture.get());
  picture->pts = 0;
  // With QSCALE the encoder goes by the quality of the frame, so the context's value is copied to
  // it.
  picture->quality = encoder->global_quality;
  Packet packet(require(av_packet_alloc(), "out of memory"));
  std::string bytes;
  // The packet is cleared after each callback, so its bytes have to be copied out here.
  auto keep = [&bytes](AVPacket* p) { bytes.append(reinterpret_cast<const char*>(p->data), static_cast<std::size_t>(p->size)); };
  encode(encoder.get(), picture.get(), packet.get(), keep);
  encode(encoder.get(), nullptr, packet.get(), keep);
  if (bytes.empty()) throw MediaError("the JPEG encoder gave nothing");
  write_atomically(path, [&bytes, &path](const std::filesystem::path& temporary) {
    std::ofstream file(temporary, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so the stream is tested only afterwards; a full disk may not
    // show before that. The message names the final path, not the temporary one.
    file.close();
    if (!file) throw MediaError("cannot write " + path.string());
  });
}

void write_clip(const Clip& clip, const std::filesystem::path& path) {
  // Both checks come before any file is touched. encode_clip takes the size from the first frame
  // and uses fps as the denominator of the time base.
  if (clip.frames.empty()) throw MediaError("a clip needs at least one frame");
  if (clip.fps <= 0) throw MediaError("a clip needs a positive frame rate");
  write_atomically(path, [&clip](const std::filesystem::path& temporary) { encode_clip(clip, temporary); });
}

// The level holds for the whole process. Failures still surface as MediaError, since check goes by
// the return codes and not by the log.
void quiet_media_library() { av_log_set_level(AV_LOG_FATAL); }

// Collects what the headers say, then decodes the whole video for the frame count and the end
// pictures. A missing audio or video stream is not an error: that part of the summary stays unset.
MediaSummary read_media(const std::filesystem::path& path) {
  AVFormatContext* raw = nullptr;
  check(avformat_open_input(&raw, path.c_str(), nullptr, nullptr), "cannot open " + path.string());
  InputFormat in(raw);
  check(avformat_find_stream_info(in.get(), nullptr), "cannot read the streams of " + path.string());

  MediaSummary summary;
  summary.container = in->iformat->name;
  if (const AVDictionaryEntry* brand = av_dict_get(in->metadata, "major_brand", nullptr, 0)) summary.brand = brand->value;
  // FFmpeg counts this duration in microseconds, so 2500000 becomes 2.5 seconds. When it is
  // unknown, the summary keeps its default.
  if (in->duration != AV_NOPTS_VALUE) summary.duration = static_cast<double>(in->duration) / AV_TIME_BASE;

  const int audio_index = av_find_best_stream(in.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (audio_index >= 0) {
    const AVCodecParameters* p = in->streams[audio_index]->codecpar;
    summary.audio = AudioSummary{avcodec_get_name(p->codec_id), p->ch_layout.nb_channels, p->sample_rate};
  }
  const int video_index = av_find_best_stream(in.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (video_index >= 0) {
    const AVStream* stream = in->streams[video_index];
    VideoSummary video;
    video.codec = avcodec_get_name(stream->codecpar->codec_id);
    video.width = stream->codecpar->width;
    video.height = stream->codecpar->height;
    // Prefers the average rate and falls back to FFmpeg's estimated base rate when the average is
    // unset. A zero denominator gives 0 fps instead of a division by zero.
    const AVRational rate = stream->avg_frame_rate.num != 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    video.fps = rate.den != 0 ? av_q2d(rate) : 0;
    // Uses up the packets of the input, so nothing that needs to read them may follow.
    Decoded decoded = decode_video(in.get(), video_index);
    video.frame_count = decoded.frames;
    video.first = std::move(decoded.first);
    video.last = std::move(decoded.last);
    summary.video = std::move(video);
  }
  return summary;
}

}  // namespace mimlow::art
