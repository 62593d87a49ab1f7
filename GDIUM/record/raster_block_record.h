// The record of a render device's raster block (see output/raster_block.h for how it is filled and
// sent).
#pragma once

#include <windows.h>

constexpr DWORD kRasterBlockRasterSize = 16384;  // capacity in raster mode
constexpr DWORD kRasterBlockRowLimit = 15360;    // the row encoder sends the block beyond this

// Same shape as the spool buffer; capacity is the size of the block base points to.
struct RasterBlock {
  BYTE* base;
  BYTE* cur;
  DWORD count;
  DWORD capacity;
};

static_assert(sizeof(RasterBlock) == 24);
static_assert(offsetof(RasterBlock, cur) == 8);
static_assert(offsetof(RasterBlock, count) == 16);
