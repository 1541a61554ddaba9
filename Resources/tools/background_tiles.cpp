// Build-time generator of the background tiles "<name>.png" that the background panel offers:
// computed textures, not drawings, each 256 x 256 and seamless (every noise lattice and every
// pattern repeats a whole number of times across the tile), so the canvas can repeat them
// without a visible seam.
//
// Usage: background_tiles <output folder> <name>...
// Known names: paper, canvas, grain, linen, kraft, watercolor, grid, dots.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "media/ImageEncoder.h"

namespace {

const int kTile = 256;

struct Rgb {
    double r, g, b;
};

// A well-mixed hash of a lattice point and a seed, as a number in [0, 1).
double Hash(int x, int y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 0x8da6b343u ^ static_cast<uint32_t>(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return (h & 0xffffffu) / 16777216.0;
}

double Smooth(double t) { return t * t * (3 - 2 * t); }

// Value noise in [-1, 1] on a lattice of cells x cells over the tile, wrapping at its edges.
double PeriodicNoise(double x, double y, int cellsX, int cellsY, uint32_t seed) {
    const double fx = x * cellsX / kTile, fy = y * cellsY / kTile;
    const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    const double tx = Smooth(fx - x0), ty = Smooth(fy - y0);
    auto at = [&](int ix, int iy) {
        return Hash(((ix % cellsX) + cellsX) % cellsX, ((iy % cellsY) + cellsY) % cellsY, seed) * 2 - 1;
    };
    const double top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * tx;
    const double bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * tx;
    return top + (bottom - top) * ty;
}

// Octaves of periodic noise from `cells` lattice cells up, each twice as fine and half as strong.
double Fractal(double x, double y, int cells, int octaves, uint32_t seed) {
    double sum = 0, amplitude = 1, total = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amplitude * PeriodicNoise(x, y, cells << o, cells << o, seed + o);
        total += amplitude;
        amplitude *= 0.5;
    }
    return sum / total;
}

// Pixel noise in [-1, 1]; the tile's own pixels are its lattice, so it wraps by itself.
double Grain(int x, int y, uint32_t seed) { return Hash(x, y, seed) * 2 - 1; }

Rgb Shade(Rgb base, double amount) { return {base.r + amount, base.g + amount, base.b + amount}; }

Rgb Mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// Coverage of a line one pixel wide at every `spacing` pixels, for the pixel at p.
bool OnLine(int p, int spacing) { return p % spacing == 0; }

using Texture = std::function<Rgb(int x, int y)>;

const std::map<std::string, Texture>& Textures() {
    static const std::map<std::string, Texture> textures = {
        // Smooth drawing paper: a warm white with a faint cloudy tooth.
        {"paper",
         [](int x, int y) {
             return Shade({247, 245, 239}, 5 * Fractal(x, y, 4, 5, 11) + 2.5 * Grain(x, y, 12));
         }},
        // Rough watercolour paper: a stronger, finer tooth.
        {"grain",
         [](int x, int y) {
             return Shade({242, 241, 237}, 11 * Fractal(x, y, 32, 3, 21) + 5 * Grain(x, y, 22));
         }},
        // Woven canvas: threads four pixels wide passing over and under in a basket weave.
        {"canvas",
         [](int x, int y) {
             const double pi = std::acos(-1.0);
             const bool horizontalOver = ((x / 4 + y / 4) % 2) == 0;
             const int across = horizontalOver ? y % 4 : x % 4;
             const double bump = std::sin(pi * (across + 0.5) / 4);
             const double lift = 18 * (bump - 0.75) + 4 * Fractal(x, y, 8, 3, 31) + 2 * Grain(x, y, 32);
             return Shade({232, 224, 208}, lift);
         }},
        // Linen: uneven threads, a streak per row and per column.
        {"linen",
         [](int x, int y) {
             const double rows = PeriodicNoise(0, y, 1, 128, 41) + 0.5 * PeriodicNoise(0, y, 1, 256, 42);
             const double columns = PeriodicNoise(x, 0, 128, 1, 43) + 0.5 * PeriodicNoise(x, 0, 256, 1, 44);
             return Shade({236, 230, 219}, 6 * rows + 6 * columns + 2 * Grain(x, y, 45));
         }},
        // Brown kraft paper with long fibres.
        {"kraft",
         [](int x, int y) {
             const double fibres = PeriodicNoise(x, y, 64, 8, 51) + 0.5 * PeriodicNoise(x, y, 8, 64, 52);
             return Shade({194, 163, 121}, 7 * fibres + 6 * Fractal(x, y, 4, 3, 53) + 4 * Grain(x, y, 54));
         }},
        // Soft washes of two pale tints.
        {"watercolor",
         [](int x, int y) {
             const double t = std::clamp(0.5 + 0.9 * Fractal(x, y, 2, 4, 61), 0.0, 1.0);
             return Shade(Mix({246, 241, 231}, {226, 234, 243}, t), 2 * Grain(x, y, 62));
         }},
        // Squared paper: pale lines every 32 pixels, stronger ones every 128.
        {"grid",
         [](int x, int y) {
             if (OnLine(x, 128) || OnLine(y, 128)) return Rgb{172, 196, 234};
             if (OnLine(x, 32) || OnLine(y, 32)) return Rgb{210, 223, 244};
             return Rgb{252, 252, 250};
         }},
        // Dotted paper: small grey dots every 16 pixels.
        {"dots",
         [](int x, int y) {
             const double dx = (x % 16) - 7.5, dy = (y % 16) - 7.5;
             const double inside = std::clamp(1.9 - std::sqrt(dx * dx + dy * dy), 0.0, 1.0);
             return Mix({251, 250, 247}, {176, 176, 176}, inside);
         }},
    };
    return textures;
}

unsigned char Channel(double v) { return static_cast<unsigned char>(std::clamp(std::lround(v), 0L, 255L)); }

bool WriteTile(const Texture& texture, const std::string& path) {
    std::vector<unsigned char> rgba(static_cast<size_t>(kTile) * kTile * 4);
    for (int y = 0; y < kTile; ++y) {
        for (int x = 0; x < kTile; ++x) {
            const Rgb c = texture(x, y);
            unsigned char* p = &rgba[(static_cast<size_t>(y) * kTile + x) * 4];
            p[0] = Channel(c.r);
            p[1] = Channel(c.g);
            p[2] = Channel(c.b);
            p[3] = 255;
        }
    }
    media::PixelsToEncode pixels;
    pixels.rgba = rgba.data();
    pixels.width = kTile;
    pixels.height = kTile;
    return media::EncodeImageFile(path, pixels, true);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <output folder> <name>...\n", argv[0]);
        return 2;
    }
    const std::filesystem::path output = argv[1];
    std::error_code failed;
    std::filesystem::create_directories(output, failed);
    for (int i = 2; i < argc; ++i) {
        const auto found = Textures().find(argv[i]);
        if (found == Textures().end()) {
            std::string known;
            for (const auto& t : Textures()) known += " " + t.first;
            std::fprintf(stderr, "%s: no background texture is named %s (known:%s)\n", argv[0], argv[i], known.c_str());
            return 1;
        }
        const std::string path = (output / (found->first + ".png")).string();
        if (!WriteTile(found->second, path)) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
            return 1;
        }
    }
    return 0;
}
