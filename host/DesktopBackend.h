// The desktop backend, loaded from its fixed place beside the launcher when
// a window is wanted. Each call says why it failed when the backend cannot be
// loaded, and returns the launcher's exit status.
#pragma once

#include "AppLibrary.h"
#include "Options.h"

namespace mimlow::desktop {

int RunDesktop(const Options& options, OspMainFunction entry);
int ListAudioDevices();

}  // namespace mimlow::desktop
