/*
 * Writes the application icon into a theme folder as a PNG for each listed size and as one SVG,
 * creating the folders as needed. The PNGs are rendered separately at their own size rather than
 * scaled from one bitmap. The SVG is collected in memory and reaches the disk only after cairo has
 * reported success.
 */
#include "icon_set.h"

#include <cairo-svg.h>

#include <stdexcept>
#include <string>

#include "frame_renderer.h"
#include "png_output.h"

namespace mimlow::art {
namespace {

constexpr int kSvgSize = 256;

void write_svg(const std::filesystem::path& path) {
  std::string bytes;
  {
    // The stream writes into bytes, which is declared outside this block so that it outlives the
    // surface.
    SurfacePtr surface(cairo_svg_surface_create_for_stream(append_to_string(), &bytes, kSvgSize, kSvgSize));
    // Pixels, not points: icon themes and browsers read the size as given.
    cairo_svg_surface_set_document_unit(surface.get(), CAIRO_SVG_UNIT_PX);
    {
      auto cr = make_context(surface.get());
      draw_icon(cr.get(), kSvgSize);
    }
    // Finishing sends the rest of the document to the string. The status is read afterwards, so
    // that it covers those last writes too.
    cairo_surface_finish(surface.get());
    const cairo_status_t status = cairo_surface_status(surface.get());
    if (status != CAIRO_STATUS_SUCCESS) {
      throw std::runtime_error("cannot write " + path.string() + ": " + cairo_status_to_string(status));
    }
  }
  write_file(path, bytes);
}

}  // namespace

void write_icon_set(const std::filesystem::path& theme) {
  for (int size : kIconSizes) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    const std::filesystem::path folder = theme / name / "apps";
    std::filesystem::create_directories(folder);
    write_png(render_icon(size).get(), folder / "mimlow.png");
  }
  const std::filesystem::path scalable = theme / "scalable" / "apps";
  std::filesystem::create_directories(scalable);
  write_svg(scalable / "mimlow.svg");
}

}  // namespace mimlow::art
