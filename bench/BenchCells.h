// Cells like those painting leaves, for the store benchmarks: soft-edged translucent dabs of a
// round brush laid over each other (most cells), with some all-transparent, flat and noisy ones;
// and the next version of a cell, as a stroke that crosses it leaves it.
#pragma once

#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "kestrum/store/Database.h"

namespace bench {

// Dabs of radius 15 along a line through the cell, each half opaque, laid over what is there:
// the line and colour of number i of a fixed sequence.
inline void LayDabLine(std::vector<unsigned char>& c, std::mt19937& rng) {
    const double x0 = rng() % 64, y0 = rng() % 64, angle = (rng() % 628) / 100.0;
    const int colour[3] = {int(rng() % 256), int(rng() % 256), int(rng() % 256)};
    for (int d = -12; d <= 12; ++d) {
        const double cx = x0 + d * 6 * std::cos(angle), cy = y0 + d * 6 * std::sin(angle);
        if (cx < -15 || cx > 78 || cy < -15 || cy > 78) continue;  // touches no pixel
        for (int y = 0; y < CELL_SIZE; ++y)
            for (int x = 0; x < CELL_SIZE; ++x) {
                const double r = std::hypot(x - cx, y - cy);
                if (r >= 15) continue;
                const int a = int(128 * std::min(1.0, (15 - r) / 3.0));
                unsigned char* p = &c[size_t(y * CELL_SIZE + x) * 4];
                for (int k = 0; k < 3; ++k)
                    p[k] = static_cast<unsigned char>(colour[k] * a / 255 + p[k] * (255 - a) / 255);
                p[3] = static_cast<unsigned char>(a + p[3] * (255 - a) / 255);
            }
    }
}

// Cell number i of a fixed sequence: i % 16 == 0 transparent, == 1 flat, == 2 noise, else dabs.
inline std::vector<unsigned char> PaintedCell(int i) {
    std::vector<unsigned char> c(CELL_BYTES, 0);
    std::mt19937 rng(uint32_t(i) * 2654435761u + 1);
    const int kind = i % 16;
    if (kind == 0) return c;
    if (kind == 1) {
        const unsigned char px[4] = {40, 90, 200, 255};
        for (int p = 0; p < CELL_BYTES; ++p) c[size_t(p)] = px[p % 4];
        return c;
    }
    if (kind == 2) {
        for (unsigned char& b : c) b = static_cast<unsigned char>(rng());
        return c;
    }
    LayDabLine(c, rng);
    return c;
}

// The next version of a cell: one more line of dabs (number i of a fixed sequence) over it.
inline void PaintOver(std::vector<unsigned char>& cell, int i) {
    std::mt19937 rng(uint32_t(i) * 2246822519u + 7);
    LayDabLine(cell, rng);
}

// The baseline of the cache loads: reads the newest version of each cell of `newest` that
// `wanted` keeps as a plain 16,384-byte blob from a file of raw cells, one SELECT a cell, into
// fresh buffers (cells as documents stored them before they were compressed).
template <class Wanted>
void PlainSelectNewestCells(sqlite3* db, const STROKE_POSXY_MAP& newest, Wanted&& wanted,
                            std::vector<std::unique_ptr<unsigned char[]>>& cells) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT getData FROM StrokesDataInfo WHERE StrokeID = ? AND posX = ? AND posY = ?", -1, &st,
                       nullptr);
    for (const auto& e : newest) {
        if (!wanted(e.first)) continue;
        sqlite3_bind_int(st, 1, e.second);
        sqlite3_bind_int(st, 2, e.first.posX);
        sqlite3_bind_int(st, 3, e.first.posY);
        if (sqlite3_step(st) == SQLITE_ROW) {
            cells.emplace_back(new unsigned char[CELL_BYTES]);
            std::memcpy(cells.back().get(), sqlite3_column_blob(st, 0), CELL_BYTES);
        }
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
}

}  // namespace bench
