#include "ServerScaledScreen.h"

#include <SDL_syswm.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#endif

#include "runtime/Host.h"

namespace mimlow::desktop {

namespace {
constexpr int kW = osp::runtime::kScreenWidth;
constexpr int kH = osp::runtime::kScreenHeight;
}  // namespace

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

bool failed = false;
int NoteFailure(Display*, XErrorEvent*) {
  failed = true;
  return 0;
}

// Where a colour channel's eight bits sit in a pixel of the visual, or -1
// when the channel is not eight bits.
int ShiftOf(unsigned long mask) {
  if (mask == 0) return -1;
  const int shift = std::countr_zero(mask);
  return (mask >> shift) == 0xff ? shift : -1;
}

}  // namespace

// Pictures go over in turn from a few buffers of shared memory: the server
// reads one while the next is written, and the program waits for the server
// (a round trip) once for every few pictures rather than for each.
constexpr int kSharedBuffers = 3;

struct ServerScaledScreen::Server {
  struct Buffer {
    XImage* image = nullptr;
    XShmSegmentInfo shm{};
    // The request that last put the picture from this buffer: until the
    // server has carried it out, the memory is still being read.
    unsigned long lastPut = 0;
  };

  Display* display = nullptr;
  ::Window window = 0;
  Pixmap pixmap = 0;
  GC gc = nullptr;
  Picture source = 0;
  Picture target = 0;
  Buffer buffers[kSharedBuffers];
  int buffersMade = 0;  // one without shared memory
  int next = 0;         // the buffer the next picture goes into
  bool shared = false;
  int red = 0, green = 0, blue = 0;  // channel shifts
  int factor = 0;                    // of the source's scaling
  Size barsFor;                      // the drawable the bars were drawn for

  ~Server() {
    for (int i = 0; i < buffersMade; ++i) {
      Buffer& buffer = buffers[i];
      if (shared) {
        XShmDetach(display, &buffer.shm);
        XSync(display, False);
        shmdt(buffer.shm.shmaddr);
        buffer.image->data = nullptr;
      }
      XDestroyImage(buffer.image);
    }
    if (target) XRenderFreePicture(display, target);
    if (source) XRenderFreePicture(display, source);
    if (gc) XFreeGC(display, gc);
    if (pixmap) XFreePixmap(display, pixmap);
    XFlush(display);
  }

  // Shared memory when the server can reach ours (not over a network).
  bool ShareImages(Visual* visual, int depth) {
    if (!XShmQueryExtension(display)) return false;
    shared = true;
    while (buffersMade < kSharedBuffers) {
      if (!ShareImage(buffers[buffersMade], visual, depth)) break;
      ++buffersMade;
    }
    if (buffersMade > 0) return true;
    shared = false;
    return false;
  }

  bool ShareImage(Buffer& buffer, Visual* visual, int depth) {
    XShmSegmentInfo& shm = buffer.shm;
    buffer.image = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &shm, kW, kH);
    if (!buffer.image) return false;
    shm.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(buffer.image->bytes_per_line) * kH, IPC_CREAT | 0600);
    if (shm.shmid < 0) return DropImage(buffer);
    shm.shmaddr = buffer.image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
    if (shm.shmaddr == reinterpret_cast<char*>(-1)) {
      shmctl(shm.shmid, IPC_RMID, nullptr);
      buffer.image->data = nullptr;
      return DropImage(buffer);
    }
    shm.readOnly = False;
    failed = false;
    auto* before = XSetErrorHandler(&NoteFailure);
    XShmAttach(display, &shm);
    XSync(display, False);
    XSetErrorHandler(before);
    // Gone once both sides let go of it.
    shmctl(shm.shmid, IPC_RMID, nullptr);
    if (failed) {
      shmdt(shm.shmaddr);
      buffer.image->data = nullptr;
      return DropImage(buffer);
    }
    return true;
  }

  static bool DropImage(Buffer& buffer) {
    XDestroyImage(buffer.image);
    buffer.image = nullptr;
    return false;
  }
};

std::unique_ptr<ServerScaledScreen> ServerScaledScreen::Open(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  auto server = std::make_unique<Server>();
  server->display = info.info.x11.display;
  server->window = info.info.x11.window;
  Display* display = server->display;
  int event = 0, error = 0;
  if (!XRenderQueryExtension(display, &event, &error)) return nullptr;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, server->window, &attributes)) return nullptr;
  Visual* visual = attributes.visual;
  // SDL gives a DirectColor window a colour map that leaves every value as
  // it is, as TrueColor does.
  if ((visual->c_class != TrueColor && visual->c_class != DirectColor) ||
      (attributes.depth != 24 && attributes.depth != 32)) {
    return nullptr;
  }
  server->red = ShiftOf(visual->red_mask);
  server->green = ShiftOf(visual->green_mask);
  server->blue = ShiftOf(visual->blue_mask);
  if (server->red < 0 || server->green < 0 || server->blue < 0) return nullptr;
  XRenderPictFormat* format = XRenderFindVisualFormat(display, visual);
  if (!format) return nullptr;
  if (!server->ShareImages(visual, attributes.depth)) {
    XImage*& image = server->buffers[0].image;
    image = XCreateImage(display, visual, static_cast<unsigned>(attributes.depth), ZPixmap, 0, nullptr, kW, kH, 32, 0);
    if (!image) return nullptr;
    server->buffersMade = 1;
    image->data = static_cast<char*>(std::calloc(static_cast<size_t>(image->bytes_per_line), kH));
  }
  // Pixels are written as this machine's 32-bit words.
  const int order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
  for (int i = 0; i < server->buffersMade; ++i) {
    const XImage* image = server->buffers[i].image;
    if (image->bits_per_pixel != 32 || image->byte_order != order || !image->data) return nullptr;
  }
  server->pixmap = XCreatePixmap(display, server->window, kW, kH, static_cast<unsigned>(attributes.depth));
  server->gc = XCreateGC(display, server->pixmap, 0, nullptr);
  server->source = XRenderCreatePicture(display, server->pixmap, format, 0, nullptr);
  XRenderSetPictureFilter(display, server->source, FilterNearest, nullptr, 0);
  server->target = XRenderCreatePicture(display, server->window, format, 0, nullptr);
  return std::unique_ptr<ServerScaledScreen>(new ServerScaledScreen(std::move(server)));
}

void ServerScaledScreen::Upload(const osp::av::Image& screen) {
  Server& s = *server_;
  Server::Buffer& buffer = s.buffers[s.next];
  s.next = (s.next + 1) % s.buffersMade;
  if (s.shared && buffer.lastPut != 0 && LastKnownRequestProcessed(s.display) < buffer.lastPut) XSync(s.display, False);
  XImage* image = buffer.image;
  // Most displays, on a little-endian machine: a loop the compiler vectorises.
  const bool common = s.red == 16 && s.green == 8 && s.blue == 0 && std::endian::native == std::endian::little;
  for (int y = 0; y < kH; ++y) {
    const std::uint8_t* from = screen.Pixel(0, y);
    auto* to = reinterpret_cast<std::uint32_t*>(image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line);
    if (common) {
      for (int x = 0; x < kW; ++x) {
        std::uint32_t rgba;
        std::memcpy(&rgba, from + x * 4, 4);
        to[x] = 0xff000000u | (rgba & 0xffu) << 16 | (rgba & 0xff00u) | (rgba >> 16 & 0xffu);
      }
      continue;
    }
    for (int x = 0; x < kW; ++x, from += 4) {
      to[x] = 0xff000000u | static_cast<std::uint32_t>(from[0]) << s.red | static_cast<std::uint32_t>(from[1]) << s.green |
              static_cast<std::uint32_t>(from[2]) << s.blue;
    }
  }
  if (s.shared) {
    buffer.lastPut = NextRequest(s.display);
    XShmPutImage(s.display, s.pixmap, s.gc, image, 0, 0, 0, 0, kW, kH, False);
  } else {
    XPutImage(s.display, s.pixmap, s.gc, image, 0, 0, 0, 0, kW, kH);
  }
}

void ServerScaledScreen::Draw(const Placement& place, Size drawable, bool bars) {
  Server& s = *server_;
  if (place.factor != s.factor) {
    // The transform maps the window's pixels to the picture's.
    const XFixed inverse = XDoubleToFixed(1.0 / place.factor);
    XTransform scaling = {{{inverse, 0, 0}, {0, inverse, 0}, {0, 0, XDoubleToFixed(1)}}};
    XRenderSetPictureTransform(s.display, s.source, &scaling);
    s.factor = place.factor;
  }
  const int w = kW * place.factor, h = kH * place.factor;
  XRenderComposite(s.display, PictOpSrc, s.source, None, s.target, 0, 0, 0, 0, place.x, place.y,
                   static_cast<unsigned>(w), static_cast<unsigned>(h));
  if (bars || drawable != s.barsFor) {
    const XRenderColor black{0, 0, 0, 0xffff};
    auto fill = [&](int x, int y, int width, int height) {
      if (width > 0 && height > 0) {
        XRenderFillRectangle(s.display, PictOpSrc, s.target, &black, x, y, static_cast<unsigned>(width),
                             static_cast<unsigned>(height));
      }
    };
    fill(0, 0, drawable.width, place.y);
    fill(0, place.y + h, drawable.width, drawable.height - place.y - h);
    fill(0, place.y, place.x, h);
    fill(place.x + w, place.y, drawable.width - place.x - w, h);
    s.barsFor = drawable;
  }
  XFlush(s.display);
}

#else

struct ServerScaledScreen::Server {};
std::unique_ptr<ServerScaledScreen> ServerScaledScreen::Open(SDL_Window*) { return nullptr; }
void ServerScaledScreen::Upload(const osp::av::Image&) {}
void ServerScaledScreen::Draw(const Placement&, Size, bool) {}

#endif

ServerScaledScreen::ServerScaledScreen(std::unique_ptr<Server> server) : server_(std::move(server)) {}
ServerScaledScreen::~ServerScaledScreen() = default;

}  // namespace mimlow::desktop
