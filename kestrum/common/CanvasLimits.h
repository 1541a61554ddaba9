// The range of numbers the canvas works with, and the conversions that bring numbers read from
// a document (layer rows, event parameters, stored cell positions) into it. Within these limits
// every cell and pixel computation stays exact in single precision and far from int overflow,
// whatever a damaged or foreign document holds.
#pragma once

#include <cstdint>
#include <limits>

// Canvas pixel coordinates (layer offsets, limit rectangles, bounds, imported pictures) lie
// within this distance of the origin.
constexpr int64_t kCanvasCoordinateLimit = int64_t(1) << 24;

// v held to the canvas coordinate range.
inline int ClampCanvasCoordinate(int64_t v) {
    if (v > kCanvasCoordinateLimit) return int(kCanvasCoordinateLimit);
    if (v < -kCanvasCoordinateLimit) return int(-kCanvasCoordinateLimit);
    return int(v);
}

// An event parameter (stored as a float) as the int it stands for: truncated, NaN as 0, values
// beyond the int range held at its ends.
inline int EventParaToInt(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483520.0f) return std::numeric_limits<int>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<int>::min();
    return int(v);
}
