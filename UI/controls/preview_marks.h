// Marks the layout preview's drawings share: the arrow that shows the order in which pages are
// read or sheets print.
#pragma once

#include <windows.h>

// The way the arrow head at the path's end points.
enum ArrowDirection { ARROW_RIGHT, ARROW_LEFT, ARROW_DOWN, ARROW_UP };

// Draws the order arrow through the `count` points of `path` (1 to 4): a 3-pixel line masked into
// what lies beneath, a dot at the first point and an arrow head pointing `direction` at the
// last. Leaves the DC's objects and raster operation as it found them.
void DrawOrderArrow(HDC dc, const POINT* path, int count, ArrowDirection direction);
