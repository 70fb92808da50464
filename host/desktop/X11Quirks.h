// What the X11 side of SDL needs from us.
#pragma once

namespace mimlow::desktop {

// SDL wakes its own event wait by sending an event to the window over a
// second X connection. One sent just before the window closes can reach the
// server after the window is gone, and Xlib's default handler ends the
// process for that error when the connection closes. This ignores exactly
// that error and passes every other one on. Call it before SDL's video
// starts: SDL keeps the handler it found and puts it back when it stops.
void TolerateLateWakeups();

}  // namespace mimlow::desktop
