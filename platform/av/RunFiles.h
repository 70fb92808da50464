#pragma once
// Hidden files a run keeps beside one of its outputs (an unfinished file, or
// the earlier file set aside) carry the machine's name and the process id,
// so a later run can tell those of a process that is gone, and clear them up.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace osp::av {

// ".<name>.mimlow-<kind>-<host>-<pid>" beside target.
std::filesystem::path RunFileName(const std::filesystem::path& target, std::string_view kind);

// Such files of target's of this kind, with or without a suffix after the
// process id, whose process on this machine has ended.
std::vector<std::filesystem::path> RunFilesLeftBehind(const std::filesystem::path& target, std::string_view kind);

}  // namespace osp::av
