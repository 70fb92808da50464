// The still picture as the application loads it: a file in the session's
// resource folder, read through AppResource::GetBitmapN.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "FuzzLimits.h"
#include "HeadlessHost.h"
#include "graphics/BitmapInternals.h"
#include "osp/Application.h"
#include "osp/Graphics.h"
#include "runtime/Session.h"

namespace {

// Refusals are logged per input; keeping them would grow without end.
class DiscardSink final : public osp::runtime::LineSink {
 public:
  void WriteLine(std::string_view) override {}
};

// The folder is in memory where /dev/shm exists, since the file is rewritten for each input. The
// process id in the name keeps fuzzers running side by side out of each other's files.
std::filesystem::path ResourceFolder() {
  std::error_code ec;
  std::filesystem::path base = "/dev/shm";
  if (!std::filesystem::is_directory(base, ec)) base = std::filesystem::temp_directory_path();
  auto dir = base / ("mimlow-fuzz-picture-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

// The session is given the folder and the address of the log, so both are declared before it:
// members are built in this order and destroyed in reverse.
struct Platform {
  Platform()
      : folder(ResourceFolder()),
        host(mimlow::headless::HeadlessConfig{}),
        session(host, {folder, &log, nullptr}) {}
  ~Platform() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  std::filesystem::path folder;
  DiscardSink log;
  mimlow::headless::HeadlessHost host;
  osp::runtime::Session session;
  Osp::App::AppResource resources;
};

// Built on the first input and kept for the later ones, so an input costs only a file write and a
// load.
Platform& GetPlatform() {
  static Platform platform;
  return platform;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  mimlow::fuzz::CapFfmpegAllocations();
  Platform& platform = GetPlatform();
  {
    std::FILE* file = std::fopen((platform.folder / "static.jpg").c_str(), "wb");
    if (!file) return 0;
    const bool written = std::fwrite(data, 1, size, file) == size;
    // Buffered bytes may reach the file only at fclose, so its result counts too. It is called
    // first so that a short write still closes the file.
    if (std::fclose(file) != 0 || !written) return 0;
  }
  std::unique_ptr<Osp::Graphics::Bitmap> bitmap(platform.resources.GetBitmapN("static.jpg"));
  if (bitmap && (!bitmap->GetInternals().image || !bitmap->GetInternals().image->IsValid())) __builtin_trap();
  return 0;
}
