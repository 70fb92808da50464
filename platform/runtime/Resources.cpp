#include "runtime/Resources.h"

#include <system_error>

namespace osp::runtime {

namespace fs = std::filesystem;

Resources::Resources(fs::path root) : root_(std::move(root)) {}

bool Resources::RootExists() const {
  std::error_code ec;
  return !root_.empty() && fs::is_directory(root_, ec);
}

namespace {

// True when `path` lies inside `root`, both already normalised.
bool IsInside(const fs::path& root, const fs::path& path) {
  auto r = root.begin();
  auto p = path.begin();
  for (; r != root.end(); ++r, ++p) {
    if (r->empty()) continue;  // a trailing separator
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

}  // namespace

std::optional<fs::path> Resources::Resolve(std::string_view name, result& error) const {
  constexpr std::string_view kPrefix = "/Res/";
  std::string_view relative = name;
  if (relative.starts_with(kPrefix)) {
    relative.remove_prefix(kPrefix.size());
  } else if (relative.starts_with('/')) {
    error = E_INVALID_ARG;
    return std::nullopt;
  }
  if (relative.empty() || relative.find('\0') != std::string_view::npos) {
    error = E_INVALID_ARG;
    return std::nullopt;
  }
  std::error_code ec;
  const fs::path root = fs::weakly_canonical(fs::absolute(root_, ec), ec);
  if (ec) {
    error = E_FILE_NOT_FOUND;
    return std::nullopt;
  }
  const fs::path lexical = (root / fs::path(relative)).lexically_normal();
  // Symbolic links inside the folder must not lead out of it either.
  const fs::path real = fs::weakly_canonical(lexical, ec);
  if (ec || !IsInside(root, lexical) || !IsInside(root, real)) {
    error = E_ILLEGAL_ACCESS;
    return std::nullopt;
  }
  error = E_SUCCESS;
  // Paths may name this screen's resolution folder; a resource folder that
  // has none keeps those files at its top.
  constexpr std::string_view kScreenFolder = "240x400/";
  if (relative.starts_with(kScreenFolder) && !fs::exists(real, ec) &&
      !fs::exists(root / kScreenFolder.substr(0, kScreenFolder.size() - 1), ec)) {
    return Resolve(std::string(kPrefix) + std::string(relative.substr(kScreenFolder.size())), error);
  }
  return real;
}

std::string Resources::Refusal(result error) const {
  if (error == E_ILLEGAL_ACCESS) return "it lies outside the resource folder " + root_.string();
  return "not a resource path";
}

}  // namespace osp::runtime
