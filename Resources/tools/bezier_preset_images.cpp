// Build-time generator of the SVG sources of the Bezier path panel's fifteen preset buttons,
// "text_bPathType<tag>.svg" for tags 1 to 15: each shows its preset's curve, computed from the
// preset's control-point offsets (the same table the panel applies), scaled to fit the button
// and drawn in the interface's button look, its start point marked in the accent colour.
// The build renders them to PNG like every other interface image.
//
// Usage: bezier_preset_images <output folder>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {

struct Point {
    double x, y;
};

// P1 - P0, P2 - P0 and P3 - P0 of presets 1 to 15, in canvas units (y grows downward).
const Point kPresets[15][3] = {
    {{50, 0}, {700, 0}, {800, 0}},
    {{-142, 399}, {598, 399}, {456, 0}},
    {{-238, 507}, {384, 507}, {146, 0}},
    {{383, 259}, {417, 259}, {800, 0}},
    {{212, -162}, {588, -162}, {800, 0}},
    {{383, -298}, {417, -298}, {800, 0}},
    {{312.92, 236.73}, {341.3, -241.35}, {684.34, 19.3}},
    {{242.95, 425.2}, {246.53, -351.8}, {455.88, 50.48}},
    {{-420.62, -237.91}, {-420.12, -476.42}, {44.82, -637.19}},
    {{525.26, 9.96}, {529.91, -509.3}, {0, -509.3}},
    {{515.3, 0}, {516.37, 548.87}, {0, 548.13}},
    {{497.53, -156.7}, {601.77, -199.58}, {785.31, -240.85}},
    {{497.53, 184.7}, {601.77, 240.19}, {785.31, 287.72}},
    {{-0.69, -208.88}, {-2.68, -387.13}, {0.3, -571.92}},
    {{-0.69, 166.18}, {-2.68, 357.02}, {-0.06, 560.5}},
};

// The button: 74 x 52 points (the panel's preset buttons), the curve kept inside the margin.
const double kWidth = 74, kHeight = 52, kMargin = 8;
const int kSamples = 256;

Point At(const Point p[4], double t) {
    const double s = 1 - t;
    const double a = s * s * s, b = 3 * s * s * t, c = 3 * s * t * t, d = t * t * t;
    return {a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x, a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y};
}

std::string Svg(int tag, const Point offsets[3]) {
    const Point canvas[4] = {{0, 0}, offsets[0], offsets[1], offsets[2]};
    // The curve's own extent (not its control points'), from samples along it.
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int i = 0; i <= kSamples; ++i) {
        const Point q = At(canvas, static_cast<double>(i) / kSamples);
        minX = std::min(minX, q.x), maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y), maxY = std::max(maxY, q.y);
    }
    const double roomX = kWidth - 2 * kMargin, roomY = kHeight - 2 * kMargin;
    const double scale = std::min(roomX / std::max(maxX - minX, 1e-6), roomY / std::max(maxY - minY, 1e-6));
    const double offsetX = kWidth / 2 - scale * (minX + maxX) / 2;
    const double offsetY = kHeight / 2 - scale * (minY + maxY) / 2;
    Point p[4];
    for (int i = 0; i < 4; ++i) p[i] = {offsetX + scale * canvas[i].x, offsetY + scale * canvas[i].y};

    char body[1024];
    std::snprintf(body, sizeof body,
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<!-- Preset %d of the Bezier path panel: the preset's curve in a dark line on the flat light-grey "
                  "button, its start point in the accent colour. Generated at build time. -->\n"
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%g\" height=\"%g\" viewBox=\"0 0 %g %g\">\n"
                  "  <rect x=\"0.5\" y=\"0.5\" width=\"%g\" height=\"%g\" rx=\"3\" fill=\"#ececec\" stroke=\"#c8c8c8\" "
                  "stroke-width=\"1\"/>\n"
                  "  <path d=\"M%.2f %.2f C%.2f %.2f %.2f %.2f %.2f %.2f\" fill=\"none\" stroke=\"#333333\" "
                  "stroke-width=\"1.5\" stroke-linecap=\"round\"/>\n"
                  "  <circle cx=\"%.2f\" cy=\"%.2f\" r=\"2.3\" fill=\"#2f6fd0\"/>\n"
                  "</svg>\n",
                  tag, kWidth, kHeight, kWidth, kHeight, kWidth - 1, kHeight - 1, p[0].x, p[0].y, p[1].x, p[1].y,
                  p[2].x, p[2].y, p[3].x, p[3].y, p[0].x, p[0].y);
    return body;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path output = argv[1];
    std::error_code failed;
    std::filesystem::create_directories(output, failed);
    for (int tag = 1; tag <= 15; ++tag) {
        const std::filesystem::path file = output / ("text_bPathType" + std::to_string(tag) + ".svg");
        std::ofstream out(file, std::ios::trunc);
        out << Svg(tag, kPresets[tag - 1]);
        out.close();
        if (!out) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], file.c_str());
            return 1;
        }
    }
    return 0;
}
