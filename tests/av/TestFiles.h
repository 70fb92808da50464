#pragma once
// File fixtures for the media tests: a scratch folder per test and small
// byte-level functions for making broken copies of good files.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace osp::av::test {

// A fresh folder, removed with everything in it when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  // Names of the entries in the folder, sorted.
  std::vector<std::string> List() const;

 private:
  std::filesystem::path path_;
};

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
void WriteText(const std::filesystem::path& path, const std::string& text);

// The first count bytes (all of them if fewer).
std::vector<std::uint8_t> Prefix(const std::vector<std::uint8_t>& bytes, std::size_t count);
// Deterministic noise.
std::vector<std::uint8_t> Garbage(std::size_t count, std::uint32_t seed = 1);

}  // namespace osp::av::test
