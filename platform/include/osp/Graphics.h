// Value types of the graphics service: rectangles, points, colours, decoded
// pictures and pixel-buffer descriptions.
#pragma once

#include <memory>

#include "osp/Object.h"
#include "osp/Result.h"

namespace Osp::Graphics {

class Point {
 public:
  Point() = default;
  Point(int x, int y) : x(x), y(y) {}
  bool operator==(const Point&) const = default;
  int x = 0;
  int y = 0;
};

class Dimension {
 public:
  Dimension() = default;
  Dimension(int width, int height) : width(width), height(height) {}
  bool operator==(const Dimension&) const = default;
  int width = 0;
  int height = 0;
};

class Rectangle {
 public:
  Rectangle() = default;
  Rectangle(int x, int y, int width, int height) : x(x), y(y), width(width), height(height) {}
  bool Contains(const Point& p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
  bool operator==(const Rectangle&) const = default;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

class Color {
 public:
  Color() = default;
  Color(unsigned char r, unsigned char g, unsigned char b, unsigned char a = 255)
      : r_(r), g_(g), b_(b), a_(a) {}
  unsigned char GetRed() const { return r_; }
  unsigned char GetGreen() const { return g_; }
  unsigned char GetBlue() const { return b_; }
  unsigned char GetAlpha() const { return a_; }
  bool operator==(const Color&) const = default;

  static const Color COLOR_WHITE;
  static const Color COLOR_BLACK;

 private:
  unsigned char r_ = 0, g_ = 0, b_ = 0, a_ = 255;
};

// A decoded picture. The pixels are shared and never change, so copies are cheap.
class Bitmap : public Base::Object {
 public:
  Bitmap();
  ~Bitmap() override;
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;

  int GetWidth() const;
  int GetHeight() const;

  // Platform-side: what the platform keeps for the bitmap.
  struct Internals;
  Internals& GetInternals() const { return *internals_; }

 private:
  std::unique_ptr<Internals> internals_;
};

enum PixelFormat { PIXEL_FORMAT_RGB565 = 1, PIXEL_FORMAT_ARGB8888 = 2, PIXEL_FORMAT_R8G8B8A8 = 3 };

// Describes a pixel buffer. For an overlay panel, pPixels identifies the
// panel's render target; its holder resolves it through the platform.
class BufferInfo {
 public:
  int width = 0;
  int height = 0;
  int pitch = 0;
  int bitsPerPixel = 0;
  PixelFormat pixelFormat = PIXEL_FORMAT_R8G8B8A8;
  void* pPixels = nullptr;
};

}  // namespace Osp::Graphics
