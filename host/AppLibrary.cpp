#include "AppLibrary.h"

#include <dlfcn.h>

#include <system_error>

namespace mimlow {

namespace fs = std::filesystem;

fs::path InstallPrefix() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return (exe.parent_path() / MIMLOW_BIN_TO_PREFIX).lexically_normal();
}

fs::path DataDir() { return InstallPrefix() / MIMLOW_DATA_DIR; }

AppLibrary::~AppLibrary() {
  // The application's objects outlive its run inside the platform, so its
  // code stays mapped until the process ends.
}

bool AppLibrary::Load(std::string& error) {
  // An absolute path: never the working directory or a search path.
  const fs::path path = InstallPrefix() / MIMLOW_APP_LIBRARY;
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* why = dlerror();
    error = "cannot load the application " + path.string() + ": " + (why ? why : "unknown error");
    return false;
  }
  entry_ = reinterpret_cast<OspMainFunction>(dlsym(handle_, "OspMain"));
  if (!entry_) {
    error = path.string() + " has no OspMain";
    return false;
  }
  return true;
}

}  // namespace mimlow
