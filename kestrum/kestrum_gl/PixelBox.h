// A box of a render target's pixels, in GL's window coordinates (x to the right, y up from the
// bottom-left corner), ends exclusive. Render targets note with it which pixels each draw may
// change, so that what is built from them can be brought up to date box by box.
#ifndef KESTRUM_GL_PIXELBOX_H
#define KESTRUM_GL_PIXELBOX_H

#include <algorithm>
#include <cmath>

struct QVPixelBox {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;

    bool Empty() const { return x0 >= x1 || y0 >= y1; }
    bool Covers(const QVPixelBox& o) const {
        return o.Empty() || (x0 <= o.x0 && y0 <= o.y0 && x1 >= o.x1 && y1 >= o.y1);
    }
    long long Area() const { return Empty() ? 0 : (long long)(x1 - x0) * (y1 - y0); }

    static QVPixelBox Whole(int width, int height) { return QVPixelBox{0, 0, width, height}; }

    // The pixels whose centres a quad over [x, x + w] x [y, y + h] (y up) can cover, with a
    // pixel to spare on each side; the whole plane for values that are not finite. A quad on
    // whole pixels covers exactly the pixels inside it (their centres lie half a pixel within),
    // and needs none to spare.
    static QVPixelBox Around(float x, float y, float w, float h) {
        const double left = std::min(double(x), double(x) + w), right = std::max(double(x), double(x) + w);
        const double bottom = std::min(double(y), double(y) + h), top = std::max(double(y), double(y) + h);
        if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(bottom) || !std::isfinite(top))
            return QVPixelBox{-kFar, -kFar, kFar, kFar};
        if (Whole(left) && Whole(right) && Whole(bottom) && Whole(top) && std::fabs(left) < kExact &&
            std::fabs(right) < kExact && std::fabs(bottom) < kExact && std::fabs(top) < kExact)
            return QVPixelBox{int(left), int(bottom), int(right), int(top)};
        return QVPixelBox{Clamp(std::floor(left) - 1), Clamp(std::floor(bottom) - 1), Clamp(std::ceil(right) + 1),
                          Clamp(std::ceil(top) + 1)};
    }

    // The smallest box holding both.
    void Add(const QVPixelBox& o) {
        if (o.Empty()) return;
        if (Empty()) {
            *this = o;
            return;
        }
        x0 = std::min(x0, o.x0);
        y0 = std::min(y0, o.y0);
        x1 = std::max(x1, o.x1);
        y1 = std::max(y1, o.y1);
    }

    QVPixelBox Intersect(const QVPixelBox& o) const {
        QVPixelBox r{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
        return r.Empty() ? QVPixelBox{} : r;
    }

private:
    static constexpr int kFar = 1 << 30;
    // Whole-pixel coordinates below this reach the rasteriser unchanged.
    static constexpr double kExact = 1 << 20;
    static bool Whole(double v) { return v == std::floor(v); }
    static int Clamp(double v) { return int(std::max(-double(kFar), std::min(double(kFar), v))); }
};

#endif  // KESTRUM_GL_PIXELBOX_H
