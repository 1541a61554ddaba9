// Pictures of the screen and interface images found in them.
#include "ScreenImage.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <utility>

#include "ImageFiles.h"

namespace pelorin_e2e {

namespace {

// An image pixel this opaque is drawn as it is, whatever lies under it.
constexpr int kOpaqueAlpha = 250;
// Images with fewer opaque pixels than this cannot be told from their surroundings.
constexpr size_t kMinimumOpaquePixels = 12;

}  // namespace

// The bytes are promoted to int before the subtraction, so a negative difference survives until
// abs. Colours (10, 200, 0) and (13, 190, 0) are 10 apart, the green difference; the three
// channels are not added up.
int colourDistance(const Rgb& a, const Rgb& b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// A position outside the picture reads as black instead of failing. The counting and matching code
// relies on this and does no bounds checks of its own.
Rgb ScreenImage::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return Rgb{};
    }
    // The row is widened to size_t before the multiplication, so the index is not computed in int.
    // In a picture 10 wide, pixel (2, 3) begins at byte (3 * 10 + 2) * 3 = 96.
    const size_t i = (size_t(y) * width_ + x) * 3;
    return Rgb{rgb_[i], rgb_[i + 1], rgb_[i + 2]};
}

void ScreenImage::set(int x, int y, const Rgb& c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return;
    }
    const size_t i = (size_t(y) * width_ + x) * 3;
    rgb_[i] = c.r;
    rgb_[i + 1] = c.g;
    rgb_[i + 2] = c.b;
}

// The rectangle is turned into corners with the right and bottom ones exclusive, then cut to the
// picture. An x of -5 with width 20 becomes columns 0 to 14, so the result is 15 wide and its
// pixel (0, 0) is the clipped corner, not r.x, r.y. Nothing left gives an empty picture.
ScreenImage ScreenImage::crop(const Rect& r) const {
    const int x0 = std::max(0, r.x);
    const int y0 = std::max(0, r.y);
    const int x1 = std::min(width_, r.x + r.width);
    const int y1 = std::min(height_, r.y + r.height);
    if (x1 <= x0 || y1 <= y0) {
        return ScreenImage();
    }
    ScreenImage part(x1 - x0, y1 - y0);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            part.set(x - x0, y - y0, at(x, y));
        }
    }
    return part;
}

// The stored pixels have three channels and the writer is given four, so each one is expanded with
// a full alpha.
bool ScreenImage::writePng(const std::string& path) const {
    std::vector<uint8_t> rgba(size_t(width_) * height_ * 4);
    for (size_t i = 0, n = size_t(width_) * height_; i < n; ++i) {
        rgba[i * 4] = rgb_[i * 3];
        rgba[i * 4 + 1] = rgb_[i * 3 + 1];
        rgba[i * 4 + 2] = rgb_[i * 3 + 2];
        rgba[i * 4 + 3] = 255;
    }
    return pelorin_test::WritePngRgb(path, rgba, width_, height_);
}

// The rectangle is not clipped. Where it leaves both pictures, both read black and nothing is
// counted; where it leaves only one of them, the other is compared with black.
int ScreenImage::countDifferences(const ScreenImage& other, const Rect& r, int tolerance) const {
    int count = 0;
    for (int y = r.y; y < r.y + r.height; ++y) {
        for (int x = r.x; x < r.x + r.width; ++x) {
            if (colourDistance(at(x, y), other.at(x, y)) > tolerance) {
                ++count;
            }
        }
    }
    return count;
}

// Parts of the rectangle outside the picture read as black, so they are counted when the colour
// itself lies within the tolerance of black.
int ScreenImage::countNear(const Rect& r, const Rgb& colour, int tolerance) const {
    int count = 0;
    for (int y = r.y; y < r.y + r.height; ++y) {
        for (int x = r.x; x < r.x + r.width; ++x) {
            if (colourDistance(at(x, y), colour) <= tolerance) {
                ++count;
            }
        }
    }
    return count;
}

std::optional<InterfaceImage> InterfaceImage::load(const std::string& path) {
    int w = 0;
    int h = 0;
    int channels = 0;
    // The last argument makes stb deliver four channels whatever the file holds, which the stride
    // of 4 below depends on.
    stbi_uc* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (pixels == nullptr) {
        return std::nullopt;
    }
    // The pixels are copied so that stb's buffer can be freed at once, before any of the later
    // returns.
    const std::vector<uint8_t> rgba(pixels, pixels + size_t(w) * h * 4);
    stbi_image_free(pixels);
    InterfaceImage image;
    image.width_ = w;
    image.height_ = h;
    // a shift of half a pixel averages each pair of neighbours; a pixel counts where every pixel
    // it averages is opaque
    for (int dy = 0; dy <= 1; ++dy) {
        // The pass with dx and dy both 0 keeps the image as it is. A shift adds one column or row,
        // because the averaged image reaches half a pixel past both edges.
        for (int dx = 0; dx <= 1; ++dx) {
            Shifted shifted;
            shifted.width = w + dx;
            shifted.height = h + dy;
            shifted.rgb.assign(size_t(shifted.width) * shifted.height * 3, 0);
            for (int y = 0; y < shifted.height; ++y) {
                for (int x = 0; x < shifted.width; ++x) {
                    int sum[3] = {0, 0, 0};
                    int count = 0;
                    bool opaque = true;
                    // With dx = 1 and dy = 0, a row of 100, 200 becomes 100, 150, 200. Only the
                    // middle pixel can count as opaque, since each outer one has a neighbour
                    // beyond the image.
                    for (int by = y - dy; by <= y; ++by) {
                        for (int bx = x - dx; bx <= x; ++bx) {
                            // On the screen such an edge pixel is mixed with whatever lies behind
                            // the image, so its colour cannot be predicted and it must stay out of
                            // the comparison.
                            if (bx < 0 || by < 0 || bx >= w || by >= h) {
                                opaque = false;
                                continue;
                            }
                            const uint8_t* p = &rgba[(size_t(by) * w + bx) * 4];
                            opaque = opaque && p[3] >= kOpaqueAlpha;
                            for (int c = 0; c < 3; ++c) sum[c] += p[c];
                            ++count;
                        }
                    }
                    const size_t at = (size_t(y) * shifted.width + x) * 3;
                    for (int c = 0; c < 3 && count > 0; ++c) shifted.rgb[at + c] = uint8_t(sum[c] / count);
                    if (opaque) {
                        // The index refers to the shifted image, whose width may be w + 1;
                        // mismatchAt splits it again with that same width.
                        shifted.opaque.push_back(y * shifted.width + x);
                    }
                }
            }
            // Each shift is judged by itself. A fully opaque 4 x 4 image has 16 such pixels
            // unshifted and 12 when shifted one way, but 9 when shifted both ways, so that last
            // form is left out. Loading fails only when no form remains.
            if (shifted.opaque.size() >= kMinimumOpaquePixels) {
                image.shifts_.push_back(std::move(shifted));
            }
        }
    }
    if (image.shifts_.empty()) {
        return std::nullopt;
    }
    return image;
}

// Adds up the channel differences over the opaque pixels with the image's top left corner at (x,
// y). It stops as soon as the limit is passed, so a result above the limit only means "no match"
// and is not the full sum.
long InterfaceImage::mismatchAt(const Shifted& image, const ScreenImage& screen, int x, int y, long limit) const {
    long sum = 0;
    for (int i : image.opaque) {
        const Rgb seen = screen.at(x + i % image.width, y + i / image.width);
        const uint8_t* want = &image.rgb[size_t(i) * 3];
        sum += std::abs(seen.r - want[0]) + std::abs(seen.g - want[1]) + std::abs(seen.b - want[2]);
        if (sum > limit) {
            break;
        }
    }
    return sum;
}

std::vector<std::pair<long, Point>> InterfaceImage::matches(const ScreenImage& screen, const Rect& region,
                                                            double meanTolerance) const {
    // scores are per opaque pixel, as the sum of the three channels' differences
    std::vector<std::pair<long, Point>> found;
    for (const Shifted& image : shifts_) {
        // The tolerance is a mean per channel, the sum covers three channels of each opaque pixel:
        // 12 pixels at tolerance 10 allow 3 * 10 * 12 = 360.
        const long limit = static_cast<long>(3 * meanTolerance * static_cast<double>(image.opaque.size()));
        const int x0 = std::max(0, region.x);
        const int y0 = std::max(0, region.y);
        // These are the last corners at which the whole image still fits. If the region is smaller
        // than the image they fall below the first ones and the loops do not run.
        const int x1 = std::min(screen.width(), region.x + region.width) - image.width;
        const int y1 = std::min(screen.height(), region.y + region.height) - image.height;
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const long sum = mismatchAt(image, screen, x, y, limit);
                if (sum <= limit) {
                    // the same scale for every shift: the mean per opaque pixel, in thousandths
                    found.push_back(
                        {sum * 1000 / long(image.opaque.size()), Point{x + image.width / 2, y + image.height / 2}});
                }
            }
        }
    }
    // Best match first: findIn takes the front, and findAllIn lets the better of two overlapping
    // places win.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return found;
}

std::optional<Point> InterfaceImage::findIn(const ScreenImage& screen, const Rect& region, double meanTolerance) const {
    const auto found = matches(screen, region, meanTolerance);
    if (found.empty()) {
        return std::nullopt;
    }
    return found.front().second;
}

std::vector<Point> InterfaceImage::findAllIn(const ScreenImage& screen, const Rect& region,
                                             double meanTolerance) const {
    std::vector<Point> places;
    for (const auto& [sum, at] : matches(screen, region, meanTolerance)) {
        // One control usually matches at several neighbouring positions and shifts. A place is
        // dropped only when it is near a kept one on both axes: for a 20 x 20 image kept at (100,
        // 50), (101, 50) is dropped and (120, 50) stays.
        const bool near = std::any_of(places.begin(), places.end(), [&](const Point& p) {
            return std::abs(p.x - at.x) < width_ && std::abs(p.y - at.y) < height_;
        });
        if (!near) {
            places.push_back(at);
        }
    }
    std::sort(places.begin(), places.end(), [](const Point& a, const Point& b) { return a.x < b.x; });
    return places;
}

}  // namespace pelorin_e2e
