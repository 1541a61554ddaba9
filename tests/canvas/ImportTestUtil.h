// Helpers for the import and export tests: solid and patterned RGBA8 pictures, pixels of an
// exported image, and the log's tail.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "CanvasTestUtil.h"

namespace import_test {

// A w x h picture of one premultiplied colour.
inline std::vector<unsigned char> Solid(int w, int h, unsigned char r, unsigned char g, unsigned char b,
                                        unsigned char a) {
    std::vector<unsigned char> out(size_t(w) * h * 4);
    for (size_t i = 0; i < out.size(); i += 4) {
        out[i] = r;
        out[i + 1] = g;
        out[i + 2] = b;
        out[i + 3] = a;
    }
    return out;
}

// Pixel (x, y) of an image w pixels wide, 0xRRGGBBAA.
inline uint32_t At(const std::vector<unsigned char>& image, int w, int x, int y) {
    return canvas_test::Rgba(&image[(size_t(y) * w + x) * 4]);
}

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kRed = 0xFF0000FFu;
constexpr uint32_t kBlue = 0x0000FFFFu;

class ImportTest : public canvas_test::CanvasTest {
protected:
    // The classes of the events logged after the first `from` ones.
    std::vector<int> ClassesAfter(size_t from) {
        std::vector<int> all = Classes();
        return std::vector<int>(all.begin() + std::min(from, all.size()), all.end());
    }
    // The whole drawing exported into a display-sized image; its size in w and h.
    std::vector<unsigned char> ExportAll(int& w, int& h) {
        w = h = kSize;
        std::vector<unsigned char> out(size_t(kSize) * kSize * 4, 0);
        EXPECT_EQ(ZPD_ExportAllToImageBuf(handle, out.data(), &w, &h), 0);
        out.resize(size_t(w) * h * 4);
        return out;
    }
};

}  // namespace import_test
