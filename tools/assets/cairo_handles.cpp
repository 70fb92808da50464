/*
 * Creates cairo objects already wrapped in owning pointers. Cairo reports failure through an
 * object's status and not through a null pointer, so surfaces and contexts are checked before they
 * are returned.
 */
#include "cairo_handles.h"

#include <stdexcept>
#include <string>

namespace mimlow::art {

SurfacePtr make_surface(int width, int height) {
  SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error(std::string("cannot create a drawing surface: ") +
                             cairo_status_to_string(cairo_surface_status(surface.get())));
  }
  return surface;
}

ContextPtr make_context(cairo_surface_t* surface) {
  // Owned before the check, so a throw still releases it. The context holds its own reference to
  // the surface.
  ContextPtr cr(cairo_create(surface));
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error(std::string("cannot create a drawing context: ") +
                             cairo_status_to_string(cairo_status(cr.get())));
  }
  return cr;
}

// The gradient has no colour stops yet; the caller adds them.
PatternPtr make_linear(double x0, double y0, double x1, double y1) {
  return PatternPtr(cairo_pattern_create_linear(x0, y0, x1, y1));
}

PatternPtr make_radial(double cx0, double cy0, double r0, double cx1, double cy1, double r1) {
  return PatternPtr(cairo_pattern_create_radial(cx0, cy0, r0, cx1, cy1, r1));
}

}  // namespace mimlow::art
