#include "OutputChecks.h"
#include "av/DisplayName.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <set>
#include <utility>
#include <system_error>

namespace mimlow {

namespace fs = std::filesystem;

namespace {

// Inode numbers repeat across file systems, so the device is part of the identity.
struct Identity {
  dev_t device;
  ino_t inode;
  bool operator==(const Identity&) const = default;
};

// stat follows symbolic links, so a link and its target have one identity. No value means the file
// is missing or cannot be reached.
std::optional<Identity> IdentityOf(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return Identity{info.st_dev, info.st_ino};
}

// Two names of one file: the same inode when it exists, the same place when
// it does not exist yet.
bool SameFile(const fs::path& a, const fs::path& b) {
  const auto ia = IdentityOf(a);
  const auto ib = IdentityOf(b);
  // When just one of the two exists they cannot be one file, so the paths are compared only when
  // neither does: ./a.wav and a.wav then resolve to the same place.
  if (ia || ib) return ia && ib && *ia == *ib;
  std::error_code ec;
  const fs::path ca = fs::weakly_canonical(fs::absolute(a, ec), ec);
  const fs::path cb = fs::weakly_canonical(fs::absolute(b, ec), ec);
  return !ec && ca == cb;
}

bool IsStream(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

bool CheckPlace(const OutputFile& output, std::string& error) {
  const fs::path& path = output.file.path;
  auto fail = [&](const std::string& why) {
    error = "cannot write " + osp::av::DisplayName(path) + " (" + output.file.role + "): " + why;
    return false;
  };
  // A path that ends in a slash has no file name.
  if (path.empty() || !path.has_filename()) return fail("not a file name");
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return fail("it is a folder");
    if (!S_ISREG(info.st_mode)) {
      if (output.mayBeStream) return true;  // written in place
      return fail("it is not a regular file");
    }
    // A log may be written in place (on the desktop), so it must be writable.
    if (output.mayBeStream && ::access(path.c_str(), W_OK) != 0) return fail(std::strerror(errno));
  }
  // A bare name such as a.wav has an empty parent, which stands for the current folder.
  const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return fail("no folder " + folder.string());
  // Making a new entry in a folder takes both write and search permission.
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return fail(std::strerror(errno));
  return true;
}

// Every file in the resource folder, which the run reads. Linked folders are
// followed, wherever they lead, each once: a link back up must not loop.
std::vector<NamedFile> ResourceFiles(const fs::path& folder) {
  std::vector<NamedFile> files;
  std::set<std::pair<dev_t, ino_t>> seen;
  if (const auto top = IdentityOf(folder)) seen.insert({top->device, top->inode});
  std::error_code ec;
  constexpr int kEnough = 10'000;  // a resource folder holds a handful of files
  constexpr auto kOptions =
      fs::directory_options::skip_permission_denied | fs::directory_options::follow_directory_symlink;
  for (auto it = fs::recursive_directory_iterator(folder, kOptions, ec);
       !ec && it != fs::recursive_directory_iterator() && files.size() < kEnough; it.increment(ec)) {
    if (it->is_directory(ec)) {
      const auto id = IdentityOf(it->path());
      if (!id || !seen.insert({id->device, id->inode}).second) it.disable_recursion_pending();
    } else if (it->is_regular_file(ec)) {
      files.push_back({"the resource folder's", it->path()});
    }
  }
  return files;
}

}  // namespace

bool CheckOutputs(const std::vector<OutputFile>& outputs, const std::vector<NamedFile>& inputs,
                  const fs::path& resourceFolder, std::string& error) {
  for (const OutputFile& output : outputs) {
    if (!CheckPlace(output, error)) return false;
  }
  std::vector<NamedFile> read = inputs;
  // The resource folder is walked only when there is an output to compare with it.
  if (!outputs.empty()) {
    const auto resources = ResourceFiles(resourceFolder);
    read.insert(read.end(), resources.begin(), resources.end());
  }
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const NamedFile& out = outputs[i].file;
    // Devices and FIFOs (a terminal, /dev/null) may take several outputs.
    if (IsStream(out.path)) continue;
    for (const NamedFile& in : read) {
      if (SameFile(out.path, in.path)) {
        error = out.role + " " + osp::av::DisplayName(out.path) + " is the same file as " + in.role + " " + osp::av::DisplayName(in.path) +
                ": an output may not overwrite an input";
        return false;
      }
    }
    // Looking back only at earlier outputs meets each pair once: with three outputs, 1 and 0, then
    // 2 and 0, then 2 and 1.
    for (std::size_t j = 0; j < i; ++j) {
      const NamedFile& other = outputs[j].file;
      if (outputs[i].snapshot && outputs[j].snapshot) continue;
      if (SameFile(out.path, other.path)) {
        error = out.role + " and " + other.role + " both name " + osp::av::DisplayName(out.path) +
                ": each output needs a file of its own";
        return false;
      }
    }
  }
  return true;
}

}  // namespace mimlow
