// Pages of a banded raster job (see raster_pages.h).
#include "support/raster_pages.h"

#include <algorithm>
#include <memory>

#include "support/pcl_stream.h"

namespace testing_support {

std::vector<RasterPage> DecodeRasterPages(std::string_view stream, size_t rowBytes, size_t planes,
                                          std::string* error) {
  std::vector<RasterPage> pages(1);
  std::unique_ptr<AdaptiveRowDecoder> band;
  long x = 0, y = 0;
  bool pixelRuns = false;
  auto endBand = [&] {
    if (!band) return;
    RasterBand done;
    done.x = x;
    done.y = y;
    done.rows = band->rows();
    pages.back().bands.push_back(std::move(done));
    band.reset();
  };
  for (const StreamToken& token : TokenizeStream(stream)) {
    if (token.kind == TokenKind::kFormFeed) {
      endBand();
      pages.emplace_back();
      continue;
    }
    if (token.kind != TokenKind::kPcl) continue;
    if (token.Is("ESC*p", 'X')) {
      x = token.Number();
    } else if (token.Is("ESC*p", 'Y')) {
      y = token.Number();
    } else if (token.Is("ESC*b", 'M') || token.Is("ESC/b", 'M')) {
      pixelRuns = token.Is("ESC/b", 'M');
      if (band) band->SetPixelRuns(pixelRuns);
    } else if (token.Is("ESC*r", 'A')) {
      endBand();
      band = std::make_unique<AdaptiveRowDecoder>(rowBytes, planes, pixelRuns);
    } else if (token.Is("ESC*r", 'C')) {
      endBand();
    } else if (token.Is("ESC*b", 'W')) {
      if (!band) {
        if (error) *error = "a raster transfer outside a raster image";
        return {};
      }
      if (!band->DecodeTransfer(token.payload)) {
        if (error) *error = band->error();
        return {};
      }
    }
  }
  endBand();
  if (pages.back().bands.empty()) pages.pop_back();
  if (error) error->clear();
  return pages;
}

std::vector<std::vector<RasterRow>> PlacePageRows(const RasterPage& page, size_t rowBytes, size_t planes,
                                                  long top, size_t height, std::string* error) {
  std::vector<std::vector<RasterRow>> out(planes, std::vector<RasterRow>(height, RasterRow(rowBytes, 0)));
  if (error) error->clear();
  for (const RasterBand& band : page.bands) {
    for (size_t i = 0; i < band.rows.size(); ++i) {
      const long row = band.y - top + static_cast<long>(i / planes);
      if (row < 0 || row >= static_cast<long>(height)) {
        if (error) *error = "a band row at " + std::to_string(band.y + static_cast<long>(i / planes)) + " lies off the page";
        continue;
      }
      out[i % planes][static_cast<size_t>(row)] = band.rows[i];
    }
  }
  return out;
}

RasterJobPage DecodeSingleRasterPage(std::string_view job, size_t planes, std::string* error) {
  RasterJobPage page;
  std::string failure;
  for (const StreamToken& token : TokenizeStream(job))
    if (token.kind == TokenKind::kPcl && token.Is("ESC*r", 'S')) {
      page.width = token.Number();
      if (page.width != 0) break;
    }
  if (page.width <= 0) {
    failure = "no raster width in the job";
  } else {
    page.rowBytes = static_cast<size_t>(page.width / 8);
    const std::vector<RasterPage> pages = DecodeRasterPages(job, page.rowBytes, planes, &failure);
    if (failure.empty() && pages.size() != 1) failure = std::to_string(pages.size()) + " raster pages, not one";
    if (failure.empty()) {
      long top = pages[0].bands[0].y;
      for (const RasterBand& band : pages[0].bands) {
        top = std::min(top, band.y);
        page.rows += band.rows.size() / planes;
      }
      page.planes = PlacePageRows(pages[0], page.rowBytes, planes, top, page.rows, &failure);
    }
  }
  if (error) *error = failure;
  return page;
}

}  // namespace testing_support
