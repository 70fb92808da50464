#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "frame_renderer.h"
#include "region_fit.h"
#include "png_output.h"

using namespace mimlow::art;

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--preview") {
    std::filesystem::create_directories(argv[2]);
    const RgbImage img = render_form(CowPose{});
    auto s = make_surface(img.width, img.height);
    unsigned char* d = cairo_image_surface_get_data(s.get());
    int stride = cairo_image_surface_get_stride(s.get());
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        auto* p = img.at(x, y);
        uint32_t v = 0xff000000u | (p[0] << 16) | (p[1] << 8) | p[2];
        std::memcpy(d + y * stride + x * 4, &v, 4);
      }
    cairo_surface_mark_dirty(s.get());
    cairo_surface_write_to_png(s.get(), (std::string(argv[2]) + "/still.png").c_str());
    write_png(render_form(CowPose{}, {}, CowPart::Neck), std::string(argv[2]) + "/neck.png", 2);
    write_png(render_form(CowPose{}, {}, CowPart::Horn), std::string(argv[2]) + "/horn.png", 2);
    auto icon = render_icon(256);
    cairo_surface_write_to_png(icon.get(), (std::string(argv[2]) + "/icon.png").c_str());
  }
  for (const auto& f : measure_regions())
    std::printf("%s: visible %.0f..%.0f x %.0f..%.0f region %.0f..%.0f x %.0f..%.0f inside=%d share %.2f %.2f\n", f.part.c_str(),
                f.visible.x0, f.visible.x1, f.visible.y0, f.visible.y1, f.region.x0, f.region.x1, f.region.y0, f.region.y1,
                f.inside, f.width_share, f.height_share);
  return 0;
}
