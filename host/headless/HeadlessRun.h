// Runs the application on the headless backend, as the command line asks.
#pragma once

#include "AppLibrary.h"
#include "Options.h"

namespace mimlow::headless {

// The launcher's exit status.
int RunHeadless(const Options& options, OspMainFunction entry);
// The bundled demo, writing its files to a new folder that it names.
int RunDemo(const Options& options, OspMainFunction entry);

}  // namespace mimlow::headless
