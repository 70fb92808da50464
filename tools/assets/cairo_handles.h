/*
 * Gives cairo's reference-counted objects owners that release them at the end of a scope. The
 * deleters let unique_ptr call the matching destroy function, and SavedState pairs save with
 * restore in the same way, also when an exception leaves the scope.
 */
#pragma once

#include <cairo.h>

#include <memory>

namespace mimlow::art {

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct PatternDeleter {
  void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};

using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;
using PatternPtr = std::unique_ptr<cairo_pattern_t, PatternDeleter>;

// An opaque-capable ARGB32 surface; throws std::runtime_error on failure.
SurfacePtr make_surface(int width, int height);
// Throws std::runtime_error on failure, like make_surface.
ContextPtr make_context(cairo_surface_t* surface);

PatternPtr make_linear(double x0, double y0, double x1, double y1);
PatternPtr make_radial(double cx0, double cy0, double r0, double cx1, double cy1, double r1);

// cairo_save/cairo_restore for one scope.
class SavedState {
 public:
  explicit SavedState(cairo_t* cr) : cr_(cr) { cairo_save(cr_); }
  ~SavedState() { cairo_restore(cr_); }
  SavedState(const SavedState&) = delete;
  SavedState& operator=(const SavedState&) = delete;

 private:
  // Not owned: the context must outlive this object, whose destructor still uses it.
  cairo_t* cr_;
};

}  // namespace mimlow::art
