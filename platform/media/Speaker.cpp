#include "media/Speaker.h"

#include <algorithm>
#include <limits>

#include "osp/Log.h"
#include "runtime/PacedOutput.h"

namespace osp::media {

Speaker::Speaker(runtime::Host& host, runtime::EventLoop& loop)
    : host_(host),
      loop_(loop),
      lead_(host.GetClock().IsRealTime() ? kRealTimeLead : kVirtualLead),
      clock_(host.GetClock().IsRealTime()),
      later_(loop) {}

Speaker::~Speaker() = default;

void Speaker::Add(SpeakerSource& source) {
  if (std::find(sources_.begin(), sources_.end(), &source) == sources_.end()) sources_.push_back(&source);
  Refill();
}

void Speaker::Remove(SpeakerSource& source) {
  sources_.erase(std::remove(sources_.begin(), sources_.end(), &source), sources_.end());
  CloseIfDone();
}

void Speaker::Cut(SpeakerSource& source) {
  sources_.erase(std::remove(sources_.begin(), sources_.end(), &source), sources_.end());
  if (stream_ && sources_.empty()) {
    const std::size_t dropped = stream_->Drop();
    if (dropped > 0) {
      written_ -= dropped;
      const runtime::Time now = host_.GetClock().Now();
      clock_.Silenced(std::max(now, HeardAt(written_)));
    }
  }
  CloseIfDone();
}

void Speaker::Open() {
  if (stream_) return;
  std::string error;
  stream_ = host_.OpenPlayback(*this, error);
  if (!stream_) {
    // Reported once until a speaker comes back; meanwhile the sources play
    // at the speaker's pace, unheard.
    if (!openFailed_) AppLog("[Error] no speaker, playing into nothing: %s", error.c_str());
    openFailed_ = true;
    stream_ = std::make_unique<runtime::PacedOutput>(loop_, *this);
  } else {
    openFailed_ = false;
  }
  clock_.Played(host_.GetClock().Now(), played_);
}

void Speaker::Refill() {
  if (sources_.empty()) return;
  Open();
  const std::size_t queued = stream_->Queued();
  if (queued >= lead_) return;
  std::size_t count = lead_ - queued;
  // Wait for a source that has more to come rather than play silence where
  // its samples belong.
  for (const SpeakerSource* source : sources_) {
    if (source->Waiting()) count = std::min(count, source->Available());
  }
  if (count == 0) return;
  mix_.assign(count, 0);
  for (SpeakerSource* source : sources_) {
    const std::size_t n = std::min(count, source->Available());
    if (n > 0) source->MixInto(std::span(mix_).first(n));
  }
  block_.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    block_[i] = static_cast<std::int16_t>(std::clamp<std::int32_t>(mix_[i], std::numeric_limits<std::int16_t>::min(),
                                                                    std::numeric_limits<std::int16_t>::max()));
  }
  const std::size_t silence = stream_->SilenceAhead();
  stream_->Write(block_);
  // Only sound is heard: a clip's silent start, or silence mixed where a
  // source had nothing, leaves the microphone open.
  const auto sound = [](std::int16_t s) { return s != 0; };
  const auto firstSound = std::find_if(block_.begin(), block_.end(), sound);
  if (firstSound != block_.end()) {
    const auto lastSound = std::find_if(block_.rbegin(), block_.rend(), sound).base();
    clock_.Sounding(host_.GetClock().Now(), written_ + static_cast<std::uint64_t>(firstSound - block_.begin()),
                    written_ + static_cast<std::uint64_t>(lastSound - block_.begin()), silence);
  }
  written_ += count;
}

runtime::Time Speaker::HeardAt(std::uint64_t place) const {
  return clock_.HeardAt(host_.GetClock().Now(), place, stream_ ? stream_->SilenceAhead() : 0);
}

void Speaker::WhenPlayed(std::uint64_t end, std::function<void()> done) {
  playedWatches_.push_back({end, std::move(done)});
  RunPlayedWatches();
}

void Speaker::RunPlayedWatches() {
  // On the real clock the next chunk must come while the output still has
  // samples to take, and it takes them ahead of playing them. The virtual
  // clock's output reports the moment a watched sample has played and the
  // loop answers at that same moment, so a chunk ends as it is heard.
  const bool realTime = host_.GetClock().IsRealTime();
  const std::uint64_t margin =
      realTime ? largestTake_ + (stream_ ? stream_->TakenAhead() : 0) + kRealTimeAnswer : 0;
  auto due = playedWatches_.begin();
  while (due != playedWatches_.end() && due->end <= played_ + margin) ++due;
  if (!realTime && stream_ && due != playedWatches_.end()) {
    stream_->ReportWhenPlayed(static_cast<std::size_t>(due->end - played_));
  }
  if (due == playedWatches_.begin()) return;
  std::vector<PlayedWatch> ready(std::make_move_iterator(playedWatches_.begin()), std::make_move_iterator(due));
  playedWatches_.erase(playedWatches_.begin(), due);
  for (PlayedWatch& watch : ready) loop_.Post(std::move(watch.done));
}

void Speaker::OnPlayed(std::size_t samples) {
  played_ += samples;
  clock_.Played(host_.GetClock().Now(), played_);
  largestTake_ = std::max(largestTake_, samples);
  RunPlayedWatches();
  const std::vector<SpeakerSource*> sources = sources_;
  for (SpeakerSource* source : sources) source->OnPlayed(played_);
  Refill();
  CloseIfDone();
}

void Speaker::OnPlaybackLost(const std::string& reason) {
  AppLog("[Error] speaker lost: %s", reason.c_str());
  // Written samples that never played count as played, so that what waits
  // on the output does not wait for ever.
  CountWrittenAsPlayed(host_.GetClock().Now());
  stream_.reset();  // the stream is the caller; it is not touched after this
  const std::vector<SpeakerSource*> sources = sources_;
  for (SpeakerSource* source : sources) source->OnOutputLost();
  // The sources go on, through the next output to be found or into nothing.
  // From a later task: the host is still inside its report of the loss.
  later_.Post([this] { Refill(); });
}

void Speaker::Hush() {
  if (!stream_) return;
  // Dropped samples count as played, so that what waits on them does not
  // wait for ever.
  const runtime::Time now = host_.GetClock().Now();
  CountWrittenAsPlayed(now);
  clock_.Silenced(now);
  stream_.reset();
  TellOutputChanged();
  Refill();
}

void Speaker::OnDeviceAdded() {
  if (!stream_ || !openFailed_) return;
  std::string error;
  auto output = host_.OpenPlayback(*this, error);
  if (!output) return;
  AppLog("speaker back");
  openFailed_ = false;
  // What went into nothing counts as played, as after a loss.
  CountWrittenAsPlayed(host_.GetClock().Now());
  stream_ = std::move(output);
  TellOutputChanged();
  Refill();
}

void Speaker::CountWrittenAsPlayed(runtime::Time now) {
  played_ = written_;
  clock_.Played(now, played_);
  RunPlayedWatches();
}

void Speaker::TellOutputChanged() {
  // A copy: a source may leave the speaker when told.
  const std::vector<SpeakerSource*> sources = sources_;
  for (SpeakerSource* source : sources) source->OnOutputChanged();
}

void Speaker::CloseIfDone() {
  // What was written still plays out after its source has gone.
  if (stream_ && sources_.empty() && stream_->Queued() == 0) stream_.reset();
}

}  // namespace osp::media
