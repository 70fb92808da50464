// Which program serves the PulseAudio protocol that SDL's pulseaudio driver
// speaks: PulseAudio itself, or PipeWire's pulse server, which start a new
// stream differently and look the same through SDL. Told by the process at
// the other end of the server's socket, where it is local.
#pragma once

#include <optional>
#include <string>

namespace mimlow::desktop {

// The socket a client of the server connects to: the first address of
// `pulseServer` (PULSE_SERVER: "unix:PATH" or an absolute path; others,
// such as "tcp:HOST", are not local), or, when it is unset or empty, the
// "pulse/native" socket in `runtimeDir` (XDG_RUNTIME_DIR).
std::optional<std::string> PulseSocketPath(const char* pulseServer, const char* runtimeDir);

// True when the process serving that socket is PipeWire's ("pipewire" or
// "pipewire-pulse"); false for PulseAudio, and when it cannot be told.
bool PulseServerIsPipeWire();

}  // namespace mimlow::desktop
