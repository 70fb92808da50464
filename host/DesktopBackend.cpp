#include "DesktopBackend.h"

#include <dlfcn.h>

#include <cstdio>
#include <string>

namespace mimlow::desktop {

namespace {

// The named function of the backend, or null after saying why.
void* BackendFunction(const char* name) {
  // An absolute path: never the working directory or a search path.
  const auto path = InstallPrefix() / MIMLOW_DESKTOP_LIBRARY;
  // Kept loaded: the run's objects live until the process ends.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    std::fprintf(stderr, "mimlow: cannot load the desktop backend %s: %s\n", path.c_str(), why ? why : "unknown error");
    return nullptr;
  }
  void* function = dlsym(handle, name);
  if (!function) std::fprintf(stderr, "mimlow: %s has no %s\n", path.c_str(), name);
  return function;
}

}  // namespace

int RunDesktop(const Options& options, OspMainFunction entry) {
  auto* run = reinterpret_cast<int (*)(const Options*, OspMainFunction)>(BackendFunction("MimlowRunDesktop"));
  return run ? run(&options, entry) : 1;
}

int ListAudioDevices() {
  auto* list = reinterpret_cast<int (*)()>(BackendFunction("MimlowListAudioDevices"));
  return list ? list() : 1;
}

}  // namespace mimlow::desktop
