#pragma once
// A file's name as messages show it: whole when it is short, otherwise its
// beginning and its end (where the file's own name is) around "...", so a
// path of thousands of characters still gives a readable line.

#include <filesystem>
#include <string>

namespace osp::av {

inline std::string DisplayName(const std::filesystem::path& path) {
  constexpr std::size_t kLongest = 120;
  constexpr std::size_t kHead = 40;
  const std::string name = path.string();
  if (name.size() <= kLongest) return name;
  return name.substr(0, kHead) + "..." + name.substr(name.size() - (kLongest - kHead - 3));
}

}  // namespace osp::av
