// What the window tests that read frames back share: engine work done with the view's context
// current, as the shell has it, the count of pixels two pictures differ in, and the canvas's
// white.
#pragma once

#include <QColor>
#include <QImage>

#include "GLContextScope.h"

namespace pelorin_test {

template <typename F>
void gl(F f) {
    GLContextScope context;
    f();
}

inline bool isWhite(const QColor& c) { return c.red() > 245 && c.green() > 245 && c.blue() > 245; }

// Every pixel (and one more) when the sizes differ.
inline int differingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return a.width() * a.height() + 1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return n;
}

}  // namespace pelorin_test
