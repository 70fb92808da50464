// The desktop backend's door, for the launcher that loads it: only a window
// needs SDL and its libraries, so a headless run never maps them.
#include "DesktopRun.h"

extern "C" __attribute__((visibility("default"))) int MimlowRunDesktop(const mimlow::Options* options,
                                                                       mimlow::OspMainFunction entry) {
  return mimlow::desktop::RunDesktop(*options, entry);
}

extern "C" __attribute__((visibility("default"))) int MimlowListAudioDevices() {
  return mimlow::desktop::ListAudioDevices();
}
