#include "av/VideoWriter.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <vector>

#include "av/AtomicFile.h"
#include "FfmpegError.h"
#include "FrameConversion.h"
#include "GrowingFile.h"
#include "av/OrderedJobs.h"
#include "av/DisplayName.h"

namespace osp::av {
namespace {

constexpr AVRational kVideoTimeBase = {1, 1000};
constexpr int kMaxSide = 4096;
// MPEG-4 Visual quantiser: small enough to keep cartoon edges clean.
constexpr int kMpeg4Quality = 3;
constexpr std::int64_t kAudioBitRate = 96'000;
// How long a clip's only frame is shown, on the millisecond time base.
constexpr std::int64_t kLoneFrameMs = 40;
// x264's threads. A fixed count keeps its output the same from run to run;
// one, since a second buys a headless recording a little wall time for
// more CPU time than it saves, and a background writer runs beside the run
// anyway.
constexpr int kH264Threads = 1;
// Jobs waiting for each of a background writer's threads: enough to ride
// out a burst of pictures, few enough to bound memory (about 12 MB of
// 400 x 240 pictures, and 5 MB of them converted).
constexpr std::size_t kQueuedJobs = 32;
// Samples handed to a background writer's sound thread at a time.
constexpr std::size_t kSoundStretch = VideoWriter::kAudioRate / 4;
// A live file's are shorter: a fragment goes to the file only once the
// sound, too, has passed its end.
constexpr std::size_t kLiveSoundStretch = VideoWriter::kAudioRate / 10;
// Silent sound frames the encoder is given in a row before it is given no
// more of them: by then its window and its look ahead hold nothing but
// silence, and the packet it made for the last of them stands for every
// silent frame that follows.
constexpr int kSilenceBeforeCopies = 3;
// A live file's fragments: a key frame opens the next one once this much of
// the pictures' time has passed, so a writer that dies loses about this much.
constexpr AVRational kLiveFragment = {1, 1};

// `to` made a copy of `from` with data of its own. In the background the
// packets written go to the writer's other thread: one sharing its data with
// the packet kept for silence would leave the last of them to be freed on
// whichever thread lets go last.
bool CopyPacket(AVPacket* to, const AVPacket* from) {
  av_packet_unref(to);
  if (av_new_packet(to, from->size) < 0) return false;
  if (from->size > 0) std::memcpy(to->data, from->data, static_cast<std::size_t>(from->size));
  if (av_packet_copy_props(to, from) < 0) {
    av_packet_unref(to);
    return false;
  }
  return true;
}

}  // namespace

struct VideoWriter::State {
  std::string name;
  VideoWriterOptions options;
  AVRational timeBase = kVideoTimeBase;
  TemporaryFile file;
  // A live file, and where its header ends: cut back to no more than that,
  // it holds nothing to play.
  std::unique_ptr<GrowingFile> live;
  std::int64_t headerEnd = 0;
  OutputFormatPtr format;
  CodecContextPtr video;
  CodecContextPtr audio;
  AVStream* videoStream = nullptr;
  AVStream* audioStream = nullptr;
  FramePtr videoFrame = MakeFrame();
  FramePtr audioFrame = MakeFrame();
  PacketPtr packet = MakePacket();
  PacketPtr soundPacket = MakePacket();
  // The newest video packet is held back until the next one, so that the
  // last one can be given a duration: without it the muxer would give the
  // last frame none and players would drop it.
  PacketPtr heldVideo = MakePacket();
  bool holding = false;
  SwsPtr scaler;
  std::vector<std::int16_t> audioQueue;
  std::int64_t audioSamplesSent = 0;
  // Where the next sound packet starts, in samples, counted from the
  // encoder's first packet on: the packets follow each other without gaps,
  // those copied in for silence too.
  std::optional<std::int64_t> nextSoundPts;
  // Silent frames given to the encoder in a row, and the packet it made
  // once they filled all it looks at.
  int silentFramesFed = 0;
  PacketPtr silentPacket = MakePacket();
  bool haveSilentPacket = false;

  // Checked on the caller's thread before a frame is handed over.
  std::int64_t lastPts = -1;
  std::int64_t previousPts = -1;
  std::int64_t framesWritten = 0;
  std::int64_t lastKeyPts = -1;  // a live file's
  // In the background, sound gathered into longer stretches before it is
  // handed over: fewer wake-ups of the sound's thread.
  std::vector<std::int16_t> soundToHand;

  // The first failure spoils the file; in the background it is told by the
  // next call.
  std::mutex failureMutex;
  std::string failure;

  // In the background: the sound is encoded on one thread, the pictures
  // converted to the encoder's colours on another, and encoded, with every
  // packet written, on a third; the last two each take about half of a
  // picture's time, so the pictures go through twice as fast. A live file's
  // pictures are converted where they are encoded: each picture queued on
  // the way is one more that a crash would lose.
  std::unique_ptr<OrderedJobs> soundJobs;
  std::unique_ptr<OrderedJobs> convertJobs;
  std::unique_ptr<OrderedJobs> jobs;
  // Converted pictures the encoder is done with, for the next ones: a
  // picture's fresh memory would be fresh pages to fault in every time.
  std::mutex spareMutex;
  std::vector<FramePtr> spareFrames;

  ~State() {
    soundJobs.reset();  // these two hand packets and pictures to the last
    convertJobs.reset();
    jobs.reset();
    if (live) {
      if (live->WholeLength() <= headerEnd) live->Remove();
    } else if (format && format->pb) {
      avio_closep(&format->pb);
    }
  }

  bool Fail(const std::string& message, std::string& error) {
    std::lock_guard lock(failureMutex);
    if (failure.empty()) failure = name + ": " + message;
    error = failure;
    return false;
  }
  bool Failed(std::string& error) {
    std::lock_guard lock(failureMutex);
    if (failure.empty()) return false;
    error = failure;
    return true;
  }
  bool OpenVideo(int width, int height, std::string& error);
  // `shared` holds the picture for a background writer, which then takes no
  // copy; without one, the picture is copied when it is kept.
  bool Write(const Image& rgba, std::shared_ptr<const Image> shared, std::chrono::nanoseconds pts, bool key,
             std::string& error);
  void Encode(const Image& rgba, std::int64_t ticks, bool key, int quality);
  void Convert(const Image& rgba, std::int64_t ticks, bool key, int quality);
  bool Convert(const Image& rgba, AVFrame& frame, std::int64_t ticks, bool key, int quality, std::string& error);
  bool FinishSound(std::string& error);
  void HandSound();
  void Finish(std::int64_t lastDuration);
  bool OpenAudio(std::string& error);
  bool Send(AVCodecContext* encoder, AVStream* stream, const AVFrame* frame, std::string& error);
  bool EncodeAudio(bool final, std::string& error);
  bool PassSound(AVPacket* sound, AVRational timeBase, std::string& error);
  bool Mux(AVPacket* p, AVRational timeBase, std::string& error);
  bool WriteFailed(int ret, const char* what, std::string& error);
  bool WriteHeld(std::string& error);
};

bool VideoWriter::State::OpenVideo(int width, int height, std::string& error) {
  const AVCodec* encoder = nullptr;
  if (options.codec == VideoCodec::H264) encoder = avcodec_find_encoder_by_name("libx264");
  if (!encoder) encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  if (!encoder) return Fail("no video encoder available", error);
  video.reset(avcodec_alloc_context3(encoder));
  if (!video) return Fail("out of memory", error);
  video->width = width;
  video->height = height;
  video->pix_fmt = AV_PIX_FMT_YUV420P;
  if (options.frameRate > 0) {
    timeBase = {1, options.frameRate};
    video->framerate = {options.frameRate, 1};
  }
  video->time_base = timeBase;
  video->color_range = AVCOL_RANGE_MPEG;
  video->colorspace = AVCOL_SPC_SMPTE170M;
  video->color_primaries = AVCOL_PRI_SMPTE170M;
  video->color_trc = AVCOL_TRC_SMPTE170M;
  // A fixed thread count and bit-exact mode: identical input gives
  // identical files. A live file's encoder works alone: each of x264's
  // threads holds a picture back, which a file cut off would lack.
  video->thread_count = encoder->id == AV_CODEC_ID_H264 && !options.live ? kH264Threads : 1;
  video->flags |= AV_CODEC_FLAG_BITEXACT;
  if (format->oformat->flags & AVFMT_GLOBALHEADER) video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* encoderOptions = nullptr;
  if (options.keyFramesOnRequest && encoder->id == AV_CODEC_ID_MPEG4) {
    // Neither an interval nor a change of scene starts a key frame.
    video->gop_size = std::numeric_limits<int>::max();
    av_dict_set(&encoderOptions, "sc_threshold", "1000000000", 0);
  }
  if (encoder->id == AV_CODEC_ID_MPEG4) {
    video->flags |= AV_CODEC_FLAG_QSCALE;
    video->global_quality = FF_QP2LAMBDA * (options.keyFrameQuality > 0 ? options.keyFrameQuality : kMpeg4Quality);
    if (options.motionQuality > 0) {
      // With a coarse quantiser between key frames, rate-distortion choices
      // and four motion vectors a block buy smaller files at the same one.
      video->flags |= AV_CODEC_FLAG_4MV;
      av_dict_set(&encoderOptions, "mbd", "rd", 0);
      av_dict_set(&encoderOptions, "trellis", "1", 0);
    }
  }
  if (encoder->id == AV_CODEC_ID_H264) {
    // Flat colours and sharp outlines on a small screen: the fastest search,
    // tuned for animation, with a finer quality than the default, keeps each
    // frame above 40 dB of the picture it was given (4:2:0) in a fraction of
    // the default's time; the file is larger, which a screen recording can
    // afford. No B-frames: with the fastest search's fixed pattern, a frame
    // a millisecond after the previous one went missing.
    av_dict_set(&encoderOptions, "preset", "ultrafast", 0);
    av_dict_set(&encoderOptions, "tune", "animation", 0);
    av_dict_set(&encoderOptions, "crf", "18", 0);
    av_dict_set(&encoderOptions, "x264-params", "bframes=0", 0);
  }
  int ret = avcodec_open2(video.get(), encoder, &encoderOptions);
  av_dict_free(&encoderOptions);
  if (ret < 0)
    return Fail(
        std::string("cannot open the ") + encoder->name + " encoder (" + ErrorText(ret) + ")",
        error);
  videoStream = avformat_new_stream(format.get(), nullptr);
  if (!videoStream) return Fail("out of memory", error);
  videoStream->time_base = video->time_base;
  ret = avcodec_parameters_from_context(videoStream->codecpar, video.get());
  if (ret < 0) return Fail("cannot set up the video track (" + ErrorText(ret) + ")", error);

  videoFrame->format = video->pix_fmt;
  videoFrame->width = width;
  videoFrame->height = height;
  ret = av_frame_get_buffer(videoFrame.get(), 0);
  if (ret < 0) return Fail("out of memory (" + ErrorText(ret) + ")", error);
  return true;
}

bool VideoWriter::State::OpenAudio(std::string& error) {
  const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_AAC);
  if (!encoder) return Fail("no AAC encoder available", error);
  audio.reset(avcodec_alloc_context3(encoder));
  if (!audio) return Fail("out of memory", error);
  audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
  audio->sample_rate = kAudioRate;
  AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
  av_channel_layout_copy(&audio->ch_layout, &mono);
  audio->bit_rate = options.audioBitRate > 0 ? options.audioBitRate : kAudioBitRate;
  audio->time_base = {1, kAudioRate};
  audio->thread_count = 1;
  audio->flags |= AV_CODEC_FLAG_BITEXACT;
  if (format->oformat->flags & AVFMT_GLOBALHEADER) audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* encoderOptions = nullptr;
  if (options.quickSound) av_dict_set(&encoderOptions, "aac_coder", "fast", 0);
  int ret = avcodec_open2(audio.get(), encoder, &encoderOptions);
  av_dict_free(&encoderOptions);
  if (ret < 0) return Fail("cannot open the AAC encoder (" + ErrorText(ret) + ")", error);
  audioStream = avformat_new_stream(format.get(), nullptr);
  if (!audioStream) return Fail("out of memory", error);
  audioStream->time_base = audio->time_base;
  ret = avcodec_parameters_from_context(audioStream->codecpar, audio.get());
  if (ret < 0) return Fail("cannot set up the sound track (" + ErrorText(ret) + ")", error);
  return true;
}

// Feeds one frame (or null, to drain) and writes every packet that comes out.
bool VideoWriter::State::Send(AVCodecContext* encoder, AVStream* stream, const AVFrame* frame,
                              std::string& error) {
  int ret = avcodec_send_frame(encoder, frame);
  if (ret < 0) return Fail("cannot encode (" + ErrorText(ret) + ")", error);
  AVPacket* out = stream == videoStream ? packet.get() : soundPacket.get();
  for (;;) {
    ret = avcodec_receive_packet(encoder, out);
    if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return true;
    if (ret < 0) return Fail("cannot encode (" + ErrorText(ret) + ")", error);
    out->stream_index = stream->index;
    if (stream == videoStream) {
      if (holding && !WriteHeld(error)) return false;
      av_packet_move_ref(heldVideo.get(), out);
      holding = true;
      continue;
    }
    if (silentFramesFed >= kSilenceBeforeCopies) {
      if (!CopyPacket(silentPacket.get(), out)) return Fail("out of memory", error);
      haveSilentPacket = true;
    }
    if (!PassSound(out, encoder->time_base, error)) return false;
  }
}

// Gives a sound packet its place after the one before, and writes it (in
// the background, on the thread that writes the pictures' packets).
bool VideoWriter::State::PassSound(AVPacket* sound, AVRational timeBase, std::string& error) {
  if (!nextSoundPts) nextSoundPts = sound->pts;
  sound->pts = sound->dts = *nextSoundPts;
  *nextSoundPts += sound->duration;
  if (!options.inBackground) return Mux(sound, timeBase, error);
  std::shared_ptr<AVPacket> copy(av_packet_alloc(), [](AVPacket* p) { av_packet_free(&p); });
  if (!copy) return Fail("out of memory", error);
  av_packet_move_ref(copy.get(), sound);
  jobs->Add([this, copy, timeBase] {
    std::string ignored;
    if (!Failed(ignored)) Mux(copy.get(), timeBase, ignored);
  });
  return true;
}

bool VideoWriter::State::Mux(AVPacket* p, AVRational timeBase, std::string& error) {
  av_packet_rescale_ts(p, timeBase, format->streams[p->stream_index]->time_base);
  int ret = av_interleaved_write_frame(format.get(), p);
  if (ret < 0) return WriteFailed(ret, "cannot write", error);
  // Whatever the muxer wrote is whole fragments: it gathers each in memory.
  if (live) live->MarkWhole();
  // Buffered writes report a failure (a full disk) here, not through ret.
  if (format->pb->error < 0) return WriteFailed(format->pb->error, "cannot write", error);
  return true;
}

bool VideoWriter::State::WriteFailed(int ret, const char* what, std::string& error) {
  if (live) live->CutToWhole();
  return Fail(std::string(what) + " (" + ErrorText(ret) + ")", error);
}

bool VideoWriter::State::WriteHeld(std::string& error) {
  holding = false;
  return Mux(heldVideo.get(), video->time_base, error);
}

// Encodes the queued samples in whole encoder frames; with final, also the
// short remainder.
bool VideoWriter::State::EncodeAudio(bool final, std::string& error) {
  const int frameSize = audio->frame_size > 0 ? audio->frame_size : 1024;
  std::size_t used = 0;
  while (audioQueue.size() - used >= static_cast<std::size_t>(frameSize) ||
         (final && used < audioQueue.size())) {
    int count = static_cast<int>(std::min<std::size_t>(frameSize, audioQueue.size() - used));
    if (count < frameSize && !(audio->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME)) {
      audioQueue.resize(used + frameSize, 0);  // pad the last frame with silence
      count = frameSize;
    }
    // Most of a recording is often silence, which costs the encoder as much
    // as sound: past the first few frames of it, the packet it made for
    // silence is written again in place of each further silent frame. The
    // encoder is not told of them, and hears the sound that follows as if
    // straight after the silence it was given, which sounds the same.
    const auto first = audioQueue.begin() + static_cast<std::ptrdiff_t>(used);
    const bool silent = std::all_of(first, first + count, [](std::int16_t v) { return v == 0; });
    if (!silent) {
      silentFramesFed = 0;
      haveSilentPacket = false;
    } else if (count == frameSize && haveSilentPacket) {
      audioSamplesSent += count;
      used += static_cast<std::size_t>(count);
      if (!CopyPacket(soundPacket.get(), silentPacket.get())) return Fail("out of memory", error);
      soundPacket->duration = frameSize;
      if (!PassSound(soundPacket.get(), audio->time_base, error)) return false;
      continue;
    }
    av_frame_unref(audioFrame.get());
    audioFrame->format = audio->sample_fmt;
    audioFrame->nb_samples = count;
    audioFrame->sample_rate = kAudioRate;
    av_channel_layout_copy(&audioFrame->ch_layout, &audio->ch_layout);
    int ret = av_frame_get_buffer(audioFrame.get(), 0);
    if (ret < 0) return Fail("out of memory (" + ErrorText(ret) + ")", error);
    auto* out = reinterpret_cast<float*>(audioFrame->data[0]);
    for (int i = 0; i < count; ++i) out[i] = static_cast<float>(audioQueue[used + i]) / 32768.0f;
    audioFrame->pts = audioSamplesSent;
    audioSamplesSent += count;
    used += static_cast<std::size_t>(count);
    if (silent) ++silentFramesFed;
    if (!Send(audio.get(), audioStream, audioFrame.get(), error)) return false;
  }
  audioQueue.erase(audioQueue.begin(), audioQueue.begin() + static_cast<std::ptrdiff_t>(used));
  return true;
}

// Defined here because destroying state_ needs the complete State.
VideoWriter::VideoWriter() = default;
VideoWriter::~VideoWriter() = default;

bool VideoWriter::Open(const std::filesystem::path& path, int width, int height,
                       std::string& error) {
  return Open(path, width, height, VideoWriterOptions{}, error);
}

bool VideoWriter::Open(const std::filesystem::path& path, int width, int height,
                       const VideoWriterOptions& options, std::string& error) {
  SilenceFfmpegLog();
  state_.reset();
  auto state = std::make_unique<State>();
  state->name = DisplayName(path);
  state->options = options;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || width % 2 != 0 ||
      height % 2 != 0)
    return state->Fail("video size " + std::to_string(width) + " x " + std::to_string(height) +
                           " is not supported (even sides up to " + std::to_string(kMaxSide) + ")",
                       error);
  if (options.frameRate < 0 || options.keyFrameQuality < 0 || options.keyFrameQuality > 31 ||
      options.motionQuality < 0 || options.motionQuality > 31 || options.audioBitRate < 0)
    return state->Fail("unsupported writer options (frame rate " + std::to_string(options.frameRate) +
                           ", quantisers " + std::to_string(options.keyFrameQuality) + " and " +
                           std::to_string(options.motionQuality) + ", sound bit rate " +
                           std::to_string(options.audioBitRate) + ")",
                       error);
  if (!state->videoFrame || !state->audioFrame || !state->packet || !state->soundPacket || !state->silentPacket ||
      !state->heldVideo)
    return state->Fail("out of memory", error);
  if (options.live && options.container != VideoContainer::Mp4)
    return state->Fail("only an MP4 file can be written live", error);
  if (options.live) {
    state->live = std::make_unique<GrowingFile>();
    if (!state->live->Create(path, error)) return false;
  } else if (!state->file.Create(path, error)) {
    return false;
  }

  // The file: prefix keeps FFmpeg from reading a protocol into a path with a colon.
  const std::string url = options.live ? std::string() : "file:" + state->file.Path().string();
  const char* muxer = options.container == VideoContainer::ThreeGp ? "3gp" : "mp4";
  AVFormatContext* raw = nullptr;
  int ret = avformat_alloc_output_context2(&raw, nullptr, muxer, url.c_str());
  if (ret < 0 || !raw)
    return state->Fail(
        std::string("cannot set up the ") + muxer + " writer (" + ErrorText(ret) + ")", error);
  state->format.reset(raw);
  state->format->flags |= AVFMT_FLAG_BITEXACT;
  // Each packet waits until every track has one past it, so the file holds
  // them in time order however far one track runs ahead of the other: in
  // the background, the sound arrives when its thread gets to it.
  state->format->max_interleave_delta = 0;
  if (!state->OpenVideo(width, height, error)) return false;
  if (options.withAudio && !state->OpenAudio(error)) return false;

  AVDictionary* muxerOptions = nullptr;
  if (options.live) {
    state->format->pb = state->live->Io();
    state->format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Fragments, each with its own index, which counts from the fragment's
    // own start as players on phones expect.
    // The index of the whole goes out with the first fragment, once it can
    // say that the sound starts after its encoder's delay, not before the
    // pictures.
    av_dict_set(&muxerOptions, "movflags", "+frag_keyframe+empty_moov+delay_moov+default_base_moof", 0);
  } else {
    ret = avio_open2(&state->format->pb, url.c_str(), AVIO_FLAG_WRITE, nullptr, nullptr);
    if (ret < 0) return state->Fail("cannot open for writing (" + ErrorText(ret) + ")", error);
    // Index first: players can start at once, and a cut-off copy still
    // shows its beginning.
    av_dict_set(&muxerOptions, "movflags", "+faststart", 0);
  }
  ret = avformat_write_header(state->format.get(), &muxerOptions);
  av_dict_free(&muxerOptions);
  if (ret >= 0 && options.live && !state->live->MarkWhole()) ret = state->format->pb->error;
  if (ret < 0) return state->Fail("cannot write the header (" + ErrorText(ret) + ")", error);
  if (options.live) state->headerEnd = state->live->WholeLength();
  if (options.inBackground) {
    state->jobs = std::make_unique<OrderedJobs>(kQueuedJobs);
    if (!options.live) state->convertJobs = std::make_unique<OrderedJobs>(kQueuedJobs);
    if (options.withAudio) state->soundJobs = std::make_unique<OrderedJobs>(kQueuedJobs);
  }
  state_ = std::move(state);
  return true;
}

bool VideoWriter::State::Write(const Image& rgba, std::shared_ptr<const Image> shared,
                               std::chrono::nanoseconds pts, bool key, std::string& error) {
  if (Failed(error)) return false;
  const std::int64_t ticks =
      options.frameRate > 0
          ? av_rescale_q_rnd(pts.count(), AVRational{1, 1'000'000'000}, timeBase, AV_ROUND_NEAR_INF)
          : std::chrono::duration_cast<std::chrono::milliseconds>(pts).count();
  if (pts.count() < 0 || ticks <= lastPts) {
    const std::string when = options.frameRate > 0 ? "frame " + std::to_string(ticks)
                                                   : "frame time " + std::to_string(ticks) + " ms";
    error = name + ": " + when + " is not after the previous frame";
    return false;
  }
  // A wrong picture does not spoil the file.
  if (!rgba.IsValid() || rgba.width != video->width || rgba.height != video->height) {
    error = name + ": picture is " + std::to_string(rgba.width) + " x " + std::to_string(rgba.height) +
            ", expected " + std::to_string(video->width) + " x " + std::to_string(video->height);
    return false;
  }
  if (live) {
    const std::int64_t fragment = av_rescale_q(1, kLiveFragment, timeBase);
    if (lastKeyPts < 0 || ticks - lastKeyPts >= fragment) key = true;
    if (key) lastKeyPts = ticks;
  }
  int quality = 0;
  if (options.keyFrameQuality > 0 || options.motionQuality > 0) {
    const int chosen = key || framesWritten == 0 ? options.keyFrameQuality : options.motionQuality;
    quality = chosen > 0 ? FF_QP2LAMBDA * chosen : video->global_quality;
  }
  previousPts = lastPts;
  lastPts = ticks;
  ++framesWritten;
  if (options.inBackground) {
    if (!shared) shared = std::make_shared<const Image>(rgba);
    if (convertJobs) {
      convertJobs->Add([this, shared = std::move(shared), ticks, key, quality] { Convert(*shared, ticks, key, quality); });
    } else {
      jobs->Add([this, shared = std::move(shared), ticks, key, quality] { Encode(*shared, ticks, key, quality); });
    }
  } else {
    Encode(rgba, ticks, key, quality);
  }
  return !Failed(error);
}

bool VideoWriter::State::Convert(const Image& rgba, AVFrame& frame, std::int64_t ticks, bool key, int quality,
                                 std::string& error) {
  int ret = av_frame_make_writable(&frame);
  if (ret < 0) return Fail("out of memory (" + ErrorText(ret) + ")", error);
  // A screen recording's pictures take the quicker conversion; the clips
  // the art is made into keep the one their files were made with.
  if (!ImageToFrame(rgba, scaler, frame, error, video->codec_id == AV_CODEC_ID_H264)) return Fail(error, error);
  frame.pts = ticks;
  frame.pict_type = key ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
  if (quality > 0) frame.quality = quality;
  return true;
}

void VideoWriter::State::Encode(const Image& rgba, std::int64_t ticks, bool key, int quality) {
  std::string error;
  if (Failed(error) || !Convert(rgba, *videoFrame, ticks, key, quality, error)) return;
  Send(video.get(), videoStream, videoFrame.get(), error);
}

// On the conversion's thread: the picture converted into a frame of its
// own, which goes on to the encoder's thread and comes back when encoded.
void VideoWriter::State::Convert(const Image& rgba, std::int64_t ticks, bool key, int quality) {
  std::string error;
  if (Failed(error)) return;
  FramePtr frame;
  {
    std::lock_guard lock(spareMutex);
    if (!spareFrames.empty()) {
      frame = std::move(spareFrames.back());
      spareFrames.pop_back();
    }
  }
  if (!frame) {
    frame = MakeFrame();
    if (!frame) {
      Fail("out of memory", error);
      return;
    }
    frame->format = videoFrame->format;
    frame->width = videoFrame->width;
    frame->height = videoFrame->height;
    const int ret = av_frame_get_buffer(frame.get(), 0);
    if (ret < 0) {
      Fail("out of memory (" + ErrorText(ret) + ")", error);
      return;
    }
  }
  if (!Convert(rgba, *frame, ticks, key, quality, error)) return;
  std::shared_ptr<FramePtr> converted = std::make_shared<FramePtr>(std::move(frame));
  jobs->Add([this, converted] {
    std::string ignored;
    if (Failed(ignored)) return;
    Send(video.get(), videoStream, converted->get(), ignored);
    std::lock_guard lock(spareMutex);
    spareFrames.push_back(std::move(*converted));
  });
}

bool VideoWriter::State::FinishSound(std::string& error) {
  return EncodeAudio(true, error) && Send(audio.get(), audioStream, nullptr, error);
}

// Drains the encoders and finishes the file; the last frame lasts
// `lastDuration` ticks.
void VideoWriter::State::Finish(std::int64_t lastDuration) {
  std::string error;
  if (Failed(error)) return;
  if (!Send(video.get(), videoStream, nullptr, error)) return;
  if (holding) {
    heldVideo->duration = lastDuration;
    if (!WriteHeld(error)) return;
  }
  // In the background the sound's thread has finished it already.
  if (audio && !options.inBackground && !FinishSound(error)) return;
  int ret = av_write_trailer(format.get());
  if (ret >= 0 && live && !live->MarkWhole()) ret = format->pb->error;
  if (ret < 0) {
    WriteFailed(ret, "cannot finish the file", error);
    return;
  }
  if (live) return;
  ret = avio_closep(&format->pb);
  if (ret < 0) {
    Fail("cannot finish the file (" + ErrorText(ret) + ")", error);
    return;
  }
  if (!file.Commit(error)) Fail(error, error);
}

bool VideoWriter::WriteFrame(const Image& rgba, std::chrono::nanoseconds pts, std::string& error) {
  if (!state_) {
    error = "the video writer is not open";
    return false;
  }
  return state_->Write(rgba, nullptr, pts, false, error);
}

bool VideoWriter::WriteFrame(std::shared_ptr<const Image> rgba, std::chrono::nanoseconds pts, std::string& error) {
  if (!state_) {
    error = "the video writer is not open";
    return false;
  }
  if (!rgba) {
    error = state_->name + ": no picture";
    return false;
  }
  const Image& pixels = *rgba;
  return state_->Write(pixels, std::move(rgba), pts, false, error);
}

bool VideoWriter::WriteKeyFrame(const Image& rgba, std::chrono::nanoseconds pts, std::string& error) {
  if (!state_) {
    error = "the video writer is not open";
    return false;
  }
  return state_->Write(rgba, nullptr, pts, true, error);
}

bool VideoWriter::WriteAudio(std::span<const std::int16_t> samples, std::string& error) {
  if (!state_) {
    error = "the video writer is not open";
    return false;
  }
  State& s = *state_;
  if (!s.audio) {
    error = s.name + ": opened without a sound track";
    return false;
  }
  if (s.Failed(error)) return false;
  if (s.options.inBackground) {
    s.soundToHand.insert(s.soundToHand.end(), samples.begin(), samples.end());
    if (s.soundToHand.size() >= (s.live ? kLiveSoundStretch : kSoundStretch)) s.HandSound();
  } else {
    s.audioQueue.insert(s.audioQueue.end(), samples.begin(), samples.end());
    s.EncodeAudio(false, error);
  }
  return !s.Failed(error);
}

void VideoWriter::State::HandSound() {
  soundJobs->Add([this, samples = std::move(soundToHand)] {
    std::string ignored;
    if (Failed(ignored)) return;
    audioQueue.insert(audioQueue.end(), samples.begin(), samples.end());
    EncodeAudio(false, ignored);
  });
  soundToHand.clear();
}

bool VideoWriter::Close(std::string& error) {
  if (!state_) {
    error = "the video writer is not open";
    return false;
  }
  std::unique_ptr<State> state = std::move(state_);
  State& s = *state;
  if (s.Failed(error)) return false;
  if (s.framesWritten == 0) return s.Fail("no frames were written", error);
  const std::int64_t lone = s.options.frameRate > 0 ? 1 : kLoneFrameMs;
  const std::int64_t lastDuration = s.previousPts >= 0 ? s.lastPts - s.previousPts : lone;
  if (s.options.inBackground) {
    if (s.audio) {
      s.HandSound();
      s.soundJobs->Add([&s] {
        std::string ignored;
        if (!s.Failed(ignored)) s.FinishSound(ignored);
      });
      s.soundJobs->Wait();
    }
    if (s.convertJobs) s.convertJobs->Wait();
    s.jobs->Add([&s, lastDuration] { s.Finish(lastDuration); });
    s.jobs->Wait();
  } else {
    s.Finish(lastDuration);
  }
  return !s.Failed(error);
}

std::string VideoWriter::EncoderName() const {
  return state_ && state_->video ? state_->video->codec->name : "";
}

}  // namespace osp::av
