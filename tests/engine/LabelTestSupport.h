// Shared set-up of the label tests: a director over a 256 x 128 off-screen target, and the
// bounding box of what was drawn (the "ink") in a region of it.
#ifndef PELORIN_TESTS_ENGINE_LABEL_TEST_SUPPORT_H
#define PELORIN_TESTS_ENGINE_LABEL_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "EngineTestSupport.h"
#include "GLFixture.h"
#include "shaders/ccGLStateCache.h"

namespace pel2d_test {

// Pixels from the bottom left, inclusive; empty when nothing was drawn.
struct Ink {
    int left = 0, bottom = 0, right = -1, top = -1;
    bool empty() const { return right < left; }
    int width() const { return right - left + 1; }
    int height() const { return top - bottom + 1; }
    float centreX() const { return (left + right) / 2.0f; }
    float centreY() const { return (bottom + top) / 2.0f; }
};

class LabelRenderTest : public DirectorGLTest {
protected:
    static const int kWidth = 256;
    static const int kHeight = 128;

    void SetUp() override {
        DirectorGLTest::SetUp();
        target.reset(new pelorin_test::OffscreenTarget(kWidth, kHeight));
        ASSERT_TRUE(target->complete());
        bindView(kWidth, kHeight);
        director->setProjection(pel2d::kCCDirectorProjection2D);
        clear();
    }

    void TearDown() override {
        DirectorGLTest::TearDown();
        target.reset();
    }

    static void clear() {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // The box of pixels whose alpha is above the threshold inside the region (whole target by
    // default).
    Ink ink(int x0 = 0, int y0 = 0, int x1 = kWidth - 1, int y1 = kHeight - 1, int threshold = 64) const {
        std::vector<uint8_t> pixels = target->readAll();
        Ink box;
        box.left = kWidth;
        box.bottom = kHeight;
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                if (pixels[(static_cast<size_t>(y) * kWidth + x) * 4 + 3] > threshold) {
                    box.left = std::min(box.left, x);
                    box.right = std::max(box.right, x);
                    box.bottom = std::min(box.bottom, y);
                    box.top = std::max(box.top, y);
                }
            }
        }
        if (box.right < 0) {
            return Ink();
        }
        return box;
    }

    uint32_t pixel(int x, int y) const { return target->pixel(x, y); }

    std::unique_ptr<pelorin_test::OffscreenTarget> target;
};

}  // namespace pel2d_test

#endif
