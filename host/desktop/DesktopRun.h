// Runs the application in a window, as the command line asks.
#pragma once

#include "AppLibrary.h"
#include "Options.h"

namespace mimlow::desktop {

// The launcher's exit status: 1 when no window can be opened.
int RunDesktop(const Options& options, OspMainFunction entry);
// Prints the names --mic-device and --speaker-device accept.
int ListAudioDevices();

}  // namespace mimlow::desktop
