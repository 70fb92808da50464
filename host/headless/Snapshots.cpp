/*
 * Turns pictures into PNG files on a worker. Take waits for the job before it, compares the
 * picture with the few kept ones and queues a Write, which encodes a new picture or reuses the
 * bytes of a matching one. The caller touches error_ only after that wait, so it needs no lock.
 */
#include "Snapshots.h"

#include <algorithm>

#include "av/AtomicFile.h"
#include "av/DisplayName.h"

namespace mimlow::headless {
namespace {
// Snapshots waiting for the writer: a script that takes them faster than
// they are written waits rather than holding many pictures.
constexpr std::size_t kQueued = 4;
}  // namespace

bool Snapshots::Take(std::shared_ptr<const osp::runtime::ScreenPicture> shown, const std::filesystem::path& file,
                     std::string& error) {
  if (!Finish(error)) return false;
  const osp::av::Image& pixels = shown->Pixels();
  auto same = std::find_if(kept_.begin(), kept_.end(), [&](const Kept& kept) {
    return kept.shown == shown || kept.shown->Pixels().rgba == pixels.rgba;
  });
  const bool fresh = same == kept_.end();
  if (fresh) {
    // With four kept, a fifth distinct picture drops the oldest. A match does not move its entry
    // to the back.
    if (kept_.size() == kKept) kept_.pop_front();
    same = kept_.insert(kept_.end(), Kept{shown, std::make_shared<Encoded>()});
  }
  if (!jobs_) jobs_ = std::make_unique<osp::av::OrderedJobs>(kQueued);
  // The job shares ownership of picture and bytes, so dropping the kept entry cannot take them
  // away.
  jobs_->Add([this, shown = std::move(shown), encoded = same->encoded, fresh, file] {
    Write(*shown, *encoded, fresh, file);
  });
  return true;
}

void Snapshots::Write(const osp::runtime::ScreenPicture& shown, Encoded& encoded, bool fresh,
                      const std::filesystem::path& file) {
  // After a failure the remaining jobs do nothing, which keeps the first message.
  if (!error_.empty()) return;
  std::string error;
  if (fresh) {
    auto bytes = png_.Encode(shown.Pixels(), error);
    encoded.ok = bytes.has_value();
    if (bytes) encoded.file = std::move(*bytes);
  } else if (!encoded.ok) {
    error = "its picture could not be encoded";
  }
  if (!encoded.ok || !osp::av::WriteFileAtomically(file, encoded.file, error))
    error_ = "snapshot " + osp::av::DisplayName(file) + " not written: " + error;
}

bool Snapshots::Finish(std::string& error) {
  if (jobs_) jobs_->Wait();
  if (error_.empty()) return true;
  error = error_;
  return false;
}

}  // namespace mimlow::headless
