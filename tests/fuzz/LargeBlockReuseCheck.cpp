// Shows that the fuzz targets' reuse of large blocks keeps AddressSanitizer's
// findings. Each case but "reuse" must end in a report; CTest checks which.
//   large_block_reuse_check reuse|use-after-free|overflow|double-free|leak
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

constexpr std::size_t kKiB = 1024;

char* Allocate(std::size_t size) {
  void* block = nullptr;
  if (posix_memalign(&block, 64, size) != 0) {
    std::fprintf(stderr, "allocation of %zu bytes failed\n", size);
    std::exit(1);
  }
  return static_cast<char*>(block);
}

int Reuse() {
  char* first = Allocate(600 * kKiB);
  std::memset(first, 1, 600 * kKiB);
  free(first);
  char* again = Allocate(500 * kKiB);  // fits the idle block
  std::memset(again, 2, 500 * kKiB);
  char* fresh = Allocate(600 * kKiB);  // the idle block is taken
  std::memset(fresh, 3, 600 * kKiB);
  bool ok = again == first && fresh != first;
  free(again);
  free(fresh);
  char* small = Allocate(200 * kKiB);  // too small to take 600 KiB
  ok = ok && small != first && small != fresh;
  free(small);
  if (!ok) std::fprintf(stderr, "the idle blocks were not handed out as expected\n");
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc == 2 ? argv[1] : "";
  if (mode == "reuse") return Reuse();
  volatile char* block = Allocate(300 * kKiB);
  if (mode == "use-after-free") {
    free(const_cast<char*>(block));
    block[10] = 1;
  } else if (mode == "overflow") {
    free(const_cast<char*>(block));
    block = Allocate(200 * kKiB);  // the same block, with 100 KiB to spare
    block[200 * kKiB] = 1;
  } else if (mode == "double-free") {
    free(const_cast<char*>(block));
    free(const_cast<char*>(block));
  } else if (mode == "leak") {
    block = nullptr;
  } else {
    std::fprintf(stderr, "usage: %s reuse|use-after-free|overflow|double-free|leak\n", argv[0]);
    return 2;
  }
  return 0;
}
