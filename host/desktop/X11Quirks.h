// What the X11 side of SDL needs from us.
#pragma once

#include <SDL_rect.h>
#include <SDL_video.h>

#include <functional>

namespace mimlow::desktop {

// SDL wakes its own event wait by sending an event to the window over a
// second X connection. One sent just before the window closes can reach the
// server after the window is gone, and Xlib's default handler ends the
// process for that error when the connection closes. This ignores exactly
// that error and passes every other one on. Call it before SDL's video
// starts: SDL keeps the handler it found and puts it back when it stops.
void TolerateLateWakeups();

// Without a window manager nobody acts on SDL's request for full screen:
// the window keeps its place and size, while SDL draws for the display's
// size, so the picture lands shifted and cut and clicks follow it. This puts
// the window itself over `display` when it goes full screen and at `windowed`
// when it comes back. It does nothing under a window manager, and off X11.
void PlaceWithoutWindowManager(SDL_Window* window, bool fullscreen, const SDL_Rect& display, const SDL_Rect& windowed);

// The file descriptor of the X connection the window's events come in on,
// or -1 off X11.
int DisplayConnection(SDL_Window* window);
// Whether events have been read from that connection and wait in Xlib's
// queue for SDL (false off X11). Event thread only.
std::function<bool()> QueuedEvents(SDL_Window* window);

}  // namespace mimlow::desktop
