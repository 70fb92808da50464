// Keeps two runs from writing the same output file at once: each output is
// locked for the run, through a lock file of its own in the user's runtime
// folder (so nothing appears beside the outputs), and a second run that
// names a locked file is refused.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "OutputChecks.h"

namespace mimlow {

class OutputLocks {
 public:
  OutputLocks() = default;
  ~OutputLocks();  // releases every lock
  OutputLocks(const OutputLocks&) = delete;
  OutputLocks& operator=(const OutputLocks&) = delete;

  // False, with a message naming the file, when another run holds one of
  // them. Devices and FIFOs are not locked.
  bool Lock(const std::vector<OutputFile>& outputs, std::string& error);

 private:
  struct Held {
    std::filesystem::path lockFile;
    int fd;
  };
  std::vector<Held> held_;
};

}  // namespace mimlow
