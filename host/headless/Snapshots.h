// The script's snapshots: each picture encoded as PNG and written in its
// file's place on a thread of its own, so that the run goes on meanwhile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "av/OrderedJobs.h"
#include "av/PngWriter.h"
#include "runtime/Host.h"

namespace mimlow::headless {

class Snapshots {
 public:
  // Hands over the picture shown now, composed here (on the caller's
  // thread), for `file`. False with the reason when an earlier snapshot
  // failed: a failure shows at the next snapshot or at Finish, never in
  // between, so that a run ends at the same time whatever the timing.
  bool Take(std::shared_ptr<const osp::runtime::ScreenPicture> shown, const std::filesystem::path& file,
            std::string& error);
  // Waits until every snapshot is written; false with the first failure.
  bool Finish(std::string& error);

 private:
  struct Encoded {
    std::vector<std::uint8_t> file;
    bool ok = false;
  };
  void Write(const osp::runtime::ScreenPicture& shown, Encoded& encoded, bool fresh,
             const std::filesystem::path& file);

  // The last few snapshots' pictures and files, the newest last: a snapshot
  // of the same pixels as one of them (the still picture again, say) is
  // that file again, not encoded anew. The files are the writer's thread's
  // alone; the pictures, the caller's.
  struct Kept {
    std::shared_ptr<const osp::runtime::ScreenPicture> shown;
    std::shared_ptr<Encoded> encoded;
  };
  static constexpr std::size_t kKept = 4;
  std::deque<Kept> kept_;
  osp::av::PngEncoder png_;  // the writer's thread's
  std::string error_;        // the writer's first failure, read once it is idle
  // Last: its thread goes first, before what its jobs use. Started by the
  // first snapshot: most runs take none.
  std::unique_ptr<osp::av::OrderedJobs> jobs_;
};

}  // namespace mimlow::headless
