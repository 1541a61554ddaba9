// Build-time generator of the colour wheel image: a true hue-saturation wheel at full value, red
// straight right of the centre and the hue running counter-clockwise, its disc filling the square
// image exactly (the picker takes half the image's width as the radius) and transparent outside.
// Rim pixels get the share of the pixel that lies on the disc as their alpha.
//
// Usage: colour_wheel_image <output.png> <size in pixels>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "CIColorWheel.h"
#include "media/ImageEncoder.h"

namespace {

const int kMinSize = 8;
const int kMaxSize = 4096;
// Sub-samples per pixel side for the rim's coverage.
const int kCoverageSamples = 4;

// The share of pixel (px, py) that lies on the disc.
double coverage(int px, int py, double centre, double radius) {
    int inside = 0;
    for (int sy = 0; sy < kCoverageSamples; ++sy) {
        for (int sx = 0; sx < kCoverageSamples; ++sx) {
            double dx = px + (sx + 0.5) / kCoverageSamples - centre;
            double dy = centre - (py + (sy + 0.5) / kCoverageSamples);
            if (dx * dx + dy * dy <= radius * radius) {
                ++inside;
            }
        }
    }
    return static_cast<double>(inside) / (kCoverageSamples * kCoverageSamples);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <output.png> <size>\n", argv[0]);
        return 2;
    }
    char* end = nullptr;
    long size = std::strtol(argv[2], &end, 10);
    if (end == argv[2] || *end != '\0' || size < kMinSize || size > kMaxSize) {
        std::fprintf(stderr, "%s: the size must be a whole number from %d to %d\n", argv[0], kMinSize, kMaxSize);
        return 2;
    }
    const int n = static_cast<int>(size);
    const double centre = n / 2.0;
    const double radius = n / 2.0;

    std::vector<unsigned char> rgba(static_cast<size_t>(n) * n * 4, 0);
    for (int py = 0; py < n; ++py) {
        for (int px = 0; px < n; ++px) {
            double alpha = coverage(px, py, centre, radius);
            if (alpha <= 0) {
                continue;
            }
            // the colour of the pixel's centre, or of the rim point in its direction
            double dx = px + 0.5 - centre;
            double dy = centre - (py + 0.5);
            double hue = 0;
            double saturation = 0;
            if (!ciWheelHueSaturation(dx, dy, radius, &hue, &saturation)) {
                hue = ciWheelHue(dx, dy);
                saturation = 1;
            }
            int r = 0;
            int g = 0;
            int b = 0;
            ciColorFromHSV(hue, saturation, 1.0, &r, &g, &b);
            unsigned char* p = &rgba[(static_cast<size_t>(py) * n + px) * 4];
            p[0] = static_cast<unsigned char>(r);
            p[1] = static_cast<unsigned char>(g);
            p[2] = static_cast<unsigned char>(b);
            p[3] = static_cast<unsigned char>(alpha * 255.0 + 0.5);
        }
    }

    media::PixelsToEncode pixels;
    pixels.rgba = rgba.data();
    pixels.width = n;
    pixels.height = n;
    pixels.alpha = media::AlphaMode::Straight;
    if (!media::EncodeImageFile(argv[1], pixels, false)) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
