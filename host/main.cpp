// The launcher: reads the command line, sets up a backend, loads the
// application library from beside itself and runs it.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "AppLibrary.h"
#include "Options.h"
#include "DesktopBackend.h"
#include "headless/HeadlessRun.h"

namespace {

bool DisplayIsSet() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

// Options that only the headless backend knows choose it.
bool AsksForHeadless(const mimlow::Options& o) { return o.headless || o.script || o.mic || o.speaker || o.screen || o.echo; }

// A headless run has no window to apply the window's options to.
void WarnOfWindowOptions(const mimlow::Options& o) {
  if (o.windowOptions.empty()) return;
  std::string names;
  for (const std::string& name : o.windowOptions) names += (names.empty() ? "" : ", ") + name;
  std::fprintf(stderr, "mimlow: warning: %s ignored: %s a window, and this run is headless%s\n", names.c_str(),
               o.windowOptions.size() == 1 ? "it is for" : "they are for", DisplayIsSet() ? "" : " (no display is set)");
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that goes away (a pipe, a FIFO) makes a write fail, which is
  // reported and ends the run with its files finished, instead of killing it.
  std::signal(SIGPIPE, SIG_IGN);
  int exitCode = 0;
  auto options = mimlow::ParseOptions(argc, argv, exitCode);
  if (!options) return exitCode;
  if (options->listAudioDevices) return mimlow::desktop::ListAudioDevices();

  mimlow::AppLibrary library;
  std::string error;
  if (!library.Load(error)) {
    std::fprintf(stderr, "mimlow: %s\n", error.c_str());
    return 1;
  }

  if (options->none && !DisplayIsSet()) return mimlow::headless::RunDemo(*options, library.Entry());
  if (!AsksForHeadless(*options) && DisplayIsSet()) return mimlow::desktop::RunDesktop(*options, library.Entry());
  WarnOfWindowOptions(*options);
  return mimlow::headless::RunHeadless(*options, library.Entry());
}
