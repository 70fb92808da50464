// The headless script parser on arbitrary text.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "Script.h"

namespace {

// "say" files are checked for existence: give relative ones a folder that
// holds one, so the accepting path is reachable.
const std::filesystem::path& InputDir() {
  static const std::filesystem::path dir = [] {
    auto path = std::filesystem::temp_directory_path() / "mimlow-fuzz-script";
    std::filesystem::create_directories(path);
    std::ofstream(path / "a.wav") << "RIFF";
    return path;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto script = mimlow::headless::ParseScript(text, "fuzz.script", InputDir(), error);
  // Every refusal names the text and a line.
  if (!script && !error.starts_with("fuzz.script:")) __builtin_trap();
  return 0;
}
