// What a file's name says of it.
#pragma once

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <string_view>

namespace mimlow {

// Whether the name ends in `extension` (".wav"), in any case: "TAKE.WAV" is
// a WAV file too.
inline bool HasExtension(const std::filesystem::path& file, std::string_view extension) {
  const std::string own = file.extension().string();
  return std::equal(own.begin(), own.end(), extension.begin(), extension.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

}  // namespace mimlow
