// Pictures of the screen for the end-to-end journey: the root window as captured (RGB, rows
// top to bottom), its pixels and regions, and the application's own interface images found in
// it, so that the journey finds a control where the painter sees it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pelorin_e2e {

struct Point {
    int x = 0;
    int y = 0;
};

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool contains(const Point& p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
    Point centre() const { return Point{x + width / 2, y + height / 2}; }
};

struct Rgb {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
};

/// The largest difference of one channel.
int colourDistance(const Rgb& a, const Rgb& b);

class ScreenImage {
public:
    ScreenImage() = default;
    ScreenImage(int width, int height) : width_(width), height_(height), rgb_(size_t(width) * height * 3, 0) {}

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return rgb_.empty(); }
    Rgb at(int x, int y) const;
    Rgb at(const Point& p) const { return at(p.x, p.y); }
    void set(int x, int y, const Rgb& c);
    /// The part inside the rectangle (clipped to the picture).
    ScreenImage crop(const Rect& r) const;
    bool writePng(const std::string& path) const;

    /// Pixels of the rectangle that differ from the other picture's by more than the tolerance
    /// in some channel (both pictures the same size).
    int countDifferences(const ScreenImage& other, const Rect& r, int tolerance) const;
    /// Pixels of the rectangle within the tolerance of the colour.
    int countNear(const Rect& r, const Rgb& colour, int tolerance) const;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> rgb_;
};

/// An interface image of the application (RGBA, straight alpha) as drawn on the screen. The
/// engine draws a sprite centred on a half point through linear filtering, so the image is also
/// looked for as it shows shifted by half a pixel across, down, or both.
class InterfaceImage {
public:
    /// Reads a PNG; nothing when it cannot be read.
    static std::optional<InterfaceImage> load(const std::string& path);
    int width() const { return width_; }
    int height() const { return height_; }

    /// The centre of the place in the region where the picture shows this image: the opaque
    /// pixels of the image match within the mean tolerance; the best such place, or nothing.
    std::optional<Point> findIn(const ScreenImage& screen, const Rect& region, double meanTolerance = 10) const;
    /// Every such place, left to right (places closer than the image's size count once).
    std::vector<Point> findAllIn(const ScreenImage& screen, const Rect& region, double meanTolerance = 10) const;

private:
    // The image as drawn at one sub-pixel shift: w x h pixels, the opaque ones listed.
    struct Shifted {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> rgb;
        std::vector<int> opaque;
    };
    long mismatchAt(const Shifted& image, const ScreenImage& screen, int x, int y, long limit) const;
    std::vector<std::pair<long, Point>> matches(const ScreenImage& screen, const Rect& region,
                                                double meanTolerance) const;

    int width_ = 0;
    int height_ = 0;
    std::vector<Shifted> shifts_;
};

}  // namespace pelorin_e2e
