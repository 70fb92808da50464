// The sound files a headless run hears, each decoded once however many
// `say` lines name it: two paths to one file (a "./", a link) share one copy.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace mimlow::headless {

class SoundFiles {
 public:
  using Samples = std::shared_ptr<const std::vector<std::uint8_t>>;

  // The file's samples at the microphone's rate, decoded now unless this file
  // was already; null with the decoder's message when it cannot be read. The
  // decoder's warning, if any, comes with the decoding only, so once a file.
  Samples Load(const std::filesystem::path& file, std::string& error, std::string* warning = nullptr);
  // What Load gave for this very path; null when it was not loaded.
  Samples Find(const std::filesystem::path& file) const;

 private:
  std::map<std::filesystem::path, Samples> byPath_;
  std::map<std::pair<dev_t, ino_t>, Samples> byFile_;
};

}  // namespace mimlow::headless
