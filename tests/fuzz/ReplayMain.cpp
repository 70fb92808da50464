// Runs every file of the given folders (and any files given) once through
// LLVMFuzzerTestOneInput, so that builds without libFuzzer still replay the
// seed corpus and every input that once crashed or hung. An input that takes
// longer than MIMLOW_REPLAY_TIMEOUT seconds (default 30) counts as a hang.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace fs = std::filesystem;

namespace {

char currentInput[4096];

void ReportHang(int) {
  const char prefix[] = "replay: hang (timeout) on ";
  [[maybe_unused]] auto a = ::write(STDERR_FILENO, prefix, sizeof prefix - 1);
  [[maybe_unused]] auto b = ::write(STDERR_FILENO, currentInput, std::strlen(currentInput));
  [[maybe_unused]] auto c = ::write(STDERR_FILENO, "\n", 1);
  ::_exit(70);
}

// Hidden files (.gitkeep) and folders are not inputs.
bool IsInput(const fs::path& path) { return !path.filename().string().starts_with("."); }

void Collect(const fs::path& arg, std::vector<fs::path>& inputs) {
  std::error_code ec;
  if (fs::is_directory(arg, ec)) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(arg, ec))
      if (entry.is_regular_file() && IsInput(entry.path())) found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    inputs.insert(inputs.end(), found.begin(), found.end());
  } else if (fs::is_regular_file(arg, ec)) {
    inputs.push_back(arg);
  } else {
    std::fprintf(stderr, "replay: no file or folder %s\n", arg.c_str());
    std::exit(2);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) Collect(argv[i], inputs);

  unsigned timeout = 30;
  if (const char* text = std::getenv("MIMLOW_REPLAY_TIMEOUT"))
    timeout = static_cast<unsigned>(std::atoi(text));
  ::signal(SIGALRM, ReportHang);

  for (const fs::path& path : inputs) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    if (!in.eof() && in.fail()) {
      std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
      return 2;
    }
    std::snprintf(currentInput, sizeof currentInput, "%s", path.c_str());
    std::fprintf(stderr, "replay: %s (%zu bytes)\n", path.c_str(), bytes.size());
    ::alarm(timeout);
    // A copy of exactly the input's size, so that reads past its end show
    // under AddressSanitizer as they would under libFuzzer.
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    LLVMFuzzerTestOneInput(copy.get(), bytes.size());
    ::alarm(0);
  }
  std::printf("replay: %zu inputs ran without a crash or hang\n", inputs.size());
  return 0;
}
