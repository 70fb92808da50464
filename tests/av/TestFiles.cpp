/*
 * Gives each test its own folder and moves whole files between disk and memory. Failed reads and
 * writes throw, so a broken fixture stops the test instead of passing on partial data.
 */
#include "TestFiles.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace osp::av::test {

ScratchDir::ScratchDir() {
  // The process id keeps test programs running side by side apart, and the counter does the same
  // for objects within one process.
  static std::atomic<int> counter{0};
  path_ = std::filesystem::temp_directory_path() /
          ("mimlow-av-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  // Process ids are reused, so a run that ended without cleaning up may have left a folder of this
  // name.
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir() {
  // The overload with an error code does not report file system errors by throwing, which in a
  // destructor would end the program.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> ScratchDir::List() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_))
    names.push_back(entry.path().filename().string());
  // Directory iteration has no set order, and tests compare the whole list.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  // Stream buffer iterators take every byte as it is, whereas formatted reading would skip white
  // space.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
  WriteBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::vector<std::uint8_t> Prefix(const std::vector<std::uint8_t>& bytes, std::size_t count) {
  return {bytes.begin(),
          bytes.begin() + static_cast<std::ptrdiff_t>(std::min(count, bytes.size()))};
}

std::vector<std::uint8_t> Garbage(std::size_t count, std::uint32_t seed) {
  std::vector<std::uint8_t> bytes(count);
  // The + 1 keeps seed 0 from giving a zero state, which would yield nothing but zeros.
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<std::uint8_t>(x >> 24);
  }
  return bytes;
}

}  // namespace osp::av::test
