// Whole files as the tests read them back.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace mimlow::test {

// The file's bytes; empty when it cannot be read.
std::string Slurp(const std::filesystem::path& path);
// Every file of a folder by name, with its bytes.
std::map<std::string, std::string> Contents(const std::filesystem::path& dir);

}  // namespace mimlow::test
