// Writes a page painted from a job's raster images (pcl_raster_images.h) as a PNG file, so that
// people can look at what the printer would print. Header only: a test that includes it links
// cairo itself.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/pcl_raster_images.h"

namespace testing_support {

// The folder the tests write their pictures into: test-output/ of the build folder
// (KELV_BINARY_DIR), else of the system's temporary folder.
inline std::filesystem::path TestOutputFolder() {
  const char* binary = std::getenv("KELV_BINARY_DIR");
  std::filesystem::path folder =
      std::filesystem::path(binary ? binary : std::filesystem::temp_directory_path().string()) / "test-output";
  std::filesystem::create_directories(folder);
  return folder;
}

// Writes the page (0x00BBGGRR pixels) as TestOutputFolder()/name; true when written.
inline bool WritePagePng(const PaintedPclPage& page, const std::string& name) {
  cairo_surface_t* s =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(page.width), static_cast<int>(page.height));
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) return false;
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (long y = 0; y < page.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
    for (long x = 0; x < page.width; ++x) {
      const uint32_t c = page.At(x, y);
      row[x] = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    }
  }
  cairo_surface_mark_dirty(s);
  const bool ok = cairo_surface_write_to_png(s, (TestOutputFolder() / name).c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  return ok;
}

}  // namespace testing_support
