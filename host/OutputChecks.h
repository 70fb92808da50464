// Checks every output file of a run before any is opened, so a start that
// is refused changes nothing and no output destroys an input.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace mimlow {

struct NamedFile {
  std::string role;  // how messages name it: "--speaker", "the snapshot at script line 4"
  std::filesystem::path path;
};

struct OutputFile {
  NamedFile file;
  // Log and trace lines may go to a device or a FIFO; the media files need
  // a regular file, whose header is completed at the end.
  bool mayBeStream = false;
  // Snapshots may be taken into one file again and again.
  bool snapshot = false;
};

// False, with a message, when an output names a folder, lies in a folder
// that is missing or not writable, is a device where a regular file is
// needed, or is the same file as an input, as a file in the resource folder,
// or as another output (files that exist are compared by device and inode;
// linked folders in the resource folder are followed).
bool CheckOutputs(const std::vector<OutputFile>& outputs, const std::vector<NamedFile>& inputs,
                  const std::filesystem::path& resourceFolder, std::string& error);

}  // namespace mimlow
