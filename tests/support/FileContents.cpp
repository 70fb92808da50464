/*
 * Reads test files back as bytes: Contents goes through one folder without descending and passes
 * each entry's path to Slurp, whose binary mode keeps line endings unchanged on platforms that
 * translate them.
 */
#include "FileContents.h"

#include <fstream>
#include <sstream>

namespace mimlow::test {

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::map<std::string, std::string> Contents(const std::filesystem::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    files[entry.path().filename().string()] = Slurp(entry.path());
  }
  return files;
}

}  // namespace mimlow::test
