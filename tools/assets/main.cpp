// mimlow-assets: draws the cow and writes the application's still picture,
// clips and icon, or checks files written before.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "asset_check.h"
#include "asset_generator.h"
#include "media_files.h"

namespace {

constexpr const char* kUsage =
    "usage: mimlow-assets --out ROOT        write ROOT/res/... and ROOT/data/icons/..., then check them\n"
    "       mimlow-assets --check RES       check the still picture and clips in the folder RES\n"
    "       mimlow-assets --preview DIR [N] write PNG pictures of every Nth frame (default 5) to DIR\n";

// Prints the failures to stderr and turns the list into an exit status: 0 when it is empty,
// otherwise 1.
int report(const std::vector<std::string>& failures, const std::string& what) {
  for (const std::string& failure : failures) std::fprintf(stderr, "mimlow-assets: %s\n", failure.c_str());
  if (!failures.empty()) {
    std::fprintf(stderr, "mimlow-assets: %s: %zu problem(s)\n", what.c_str(), failures.size());
    return 1;
  }
  std::printf("mimlow-assets: %s: all good\n", what.c_str());
  return 0;
}

// Picks the mode from the first argument and the exact number of arguments. Anything that does not
// fit prints the usage and gives 2, which keeps a wrong call apart from a failed check, which
// gives 1.
int run(const std::vector<std::string>& args) {
  using namespace mimlow::art;
  if (args.size() == 2 && args[0] == "--out") {
    const std::filesystem::path root = args[1];
    // The drawing is checked first, so a bad one stops the run before any asset is generated.
    if (report(check_drawing(), "drawing") != 0) return 1;
    generate_assets(root);
    return report(check_resources(root / "res"), (root / "res").string());
  }
  if (args.size() == 2 && args[0] == "--check") return report(check_resources(args[1]), args[1]);
  if ((args.size() == 2 || args.size() == 3) && args[0] == "--preview") {
    // A step that is not a number makes std::stoi throw, which ends in main's handler like the
    // error below.
    const int step = args.size() == 3 ? std::stoi(args[2]) : 5;
    if (step <= 0) throw std::invalid_argument("the frame step must be positive");
    write_preview(args[1], step);
    return 0;
  }
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // Skips the program name, so args[0] is the option.
    return run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mimlow-assets: %s\n", e.what());
    return 1;
  }
}
