/*
 * Ties the program's playback and capture streams to the page, naming each stream by its id.
 * Written samples count in queued_ until they are heard: Rendered adds them to unheard_ too, and
 * Heard, called at once or by a timer, takes them off both before telling the consumer.
 */
#include "WebStreams.h"

#include <algorithm>

#include "PageBridge.h"
#include "WebHost.h"
#include "runtime/SampleTime.h"

namespace mimlow::web {

WebPlaybackStream::WebPlaybackStream(WebHost& host, osp::runtime::PlaybackConsumer& consumer, int id)
    : host_(host), consumer_(consumer), id_(id), latency_(host.outputLatency_), heard_(host.poster_->Share()) {
  page::OpenSpeaker(id_);
}

WebPlaybackStream::~WebPlaybackStream() {
  page::CloseSpeaker(id_);
  // Another stream may have taken the host's place by now, and must then stay there.
  if (host_.playback_ == this) host_.playback_ = nullptr;
}

void WebPlaybackStream::Write(std::span<const std::int16_t> samples) {
  queued_ += samples.size();
  page::WriteSpeaker(id_, samples);
}

void WebPlaybackStream::Rendered(std::size_t samples, std::size_t latency) {
  // The page never reports more than it was given; a stale count must not
  // wrap the queue around all the same.
  samples = std::min(samples, queued_ - unheard_);
  // With 1000 queued and 400 of them unheard, a report of 800 counts as 600; one cut to nothing
  // leaves latency_ alone.
  if (samples == 0) return;
  unheard_ += samples;
  latency_ = latency;
  if (latency == 0) {
    Heard(samples);
    return;
  }
  const auto due = host_.clock_.Now() + osp::runtime::DurationOf(static_cast<std::int64_t>(latency), osp::runtime::kSpeakerRate);
  heard_.PostAt(due, [this, samples] { Heard(samples); });
}

void WebPlaybackStream::Heard(std::size_t samples) {
  queued_ -= samples;
  unheard_ -= samples;
  consumer_.OnPlayed(samples);
}

WebCaptureStream::WebCaptureStream(WebHost& host, osp::runtime::CaptureConsumer& consumer, int id)
    : host_(host), consumer_(consumer), id_(id) {
  page::OpenMicrophone(id_);
}

WebCaptureStream::~WebCaptureStream() {
  page::CloseMicrophone(id_);
  if (host_.capture_ == this) host_.capture_ = nullptr;
}

}  // namespace mimlow::web
