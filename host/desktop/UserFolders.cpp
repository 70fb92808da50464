/*
 * Finds the user's folders by trying sources in order and taking the first that gives a usable
 * path. UserFolder asks user-dirs.dirs first; finding that file itself goes through BaseFolder and
 * HomeFolder, which look at the environment and then fall back.
 */
#include "UserFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

namespace mimlow::desktop {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> AbsoluteFrom(const char* variable) {
  const char* value = std::getenv(variable);
  // A relative or empty value counts as unset.
  if (!value || *value != '/') return std::nullopt;
  return fs::path(value);
}

// A line of user-dirs.dirs: XDG_PICTURES_DIR="$HOME/Pictures" or an absolute
// path in quotes; nothing else is allowed there.
std::optional<fs::path> FromUserDirs(const std::string& key) {
  std::ifstream file(BaseFolder("XDG_CONFIG_HOME", ".config") / "user-dirs.dirs");
  std::string line;
  while (std::getline(file, line)) {
    // The length test makes sure the final quote is not the opening one, as in a line that ends
    // right after the equals sign and one quote.
    if (!line.starts_with(key + "=\"") || line.size() < key.size() + 3 || line.back() != '"') continue;
    std::string value = line.substr(key.size() + 2, line.size() - key.size() - 3);
    // For "$HOME/Pictures" the rest is "/Pictures"; relative_path drops its leading slash, since
    // joining an absolute path would replace the home folder.
    if (value.starts_with("$HOME")) return HomeFolder() / fs::path(value.substr(5)).relative_path();
    if (value.starts_with("/")) return fs::path(value);
  }
  return std::nullopt;
}

}  // namespace

fs::path HomeFolder() {
  if (auto home = AbsoluteFrom("HOME")) return *home;
  if (const passwd* user = getpwuid(getuid()); user && user->pw_dir) return user->pw_dir;
  return "/";
}

fs::path BaseFolder(const char* variable, std::string_view fallback) {
  if (auto set = AbsoluteFrom(variable)) return *set;
  return HomeFolder() / fallback;
}

fs::path UserFolder(std::string_view name, std::string_view usual) {
  const std::string key = "XDG_" + std::string(name) + "_DIR";
  if (auto configured = FromUserDirs(key)) return *configured;
  if (auto set = AbsoluteFrom(key.c_str())) return *set;
  std::error_code ec;
  const fs::path home = HomeFolder();
  if (fs::is_directory(home / usual, ec)) return home / usual;
  return home;
}

}  // namespace mimlow::desktop
