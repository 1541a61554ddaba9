// A headless desktop OpenGL compatibility context for tests and benchmarks: Mesa's llvmpipe
// through EGL on the surfaceless platform, with no window and no display server. Draw into a
// framebuffer object and read the pixels back.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pelorin_test {

class HeadlessGL {
public:
    HeadlessGL();
    ~HeadlessGL();
    HeadlessGL(const HeadlessGL&) = delete;
    HeadlessGL& operator=(const HeadlessGL&) = delete;

    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    bool makeCurrent();
    std::string renderer() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    bool ok_ = false;
    std::string error_;
};

// An RGBA8 colour attachment in a framebuffer object, bound while the object lives; the binding
// it found is restored when it dies.
class OffscreenTarget {
public:
    OffscreenTarget(int width, int height);
    ~OffscreenTarget();
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    bool complete() const { return complete_; }
    GLuint framebuffer() const { return fbo_; }
    GLuint texture() const { return tex_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // RGBA8 pixels of the rectangle, bottom row first (as glReadPixels gives them).
    std::vector<uint8_t> read(int x, int y, int w, int h) const;
    std::vector<uint8_t> readAll() const { return read(0, 0, width_, height_); }
    // One pixel as 0xRRGGBBAA.
    uint32_t pixel(int x, int y) const;

private:
    int width_, height_;
    GLuint fbo_ = 0, tex_ = 0;
    GLint previous_ = 0;
    bool complete_ = false;
};

// Test fixture: one context for the whole test suite, made current before each test.
class GLTest : public ::testing::Test {
public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

protected:
    void SetUp() override;
    static HeadlessGL* gl();

private:
    static HeadlessGL* gl_;
};

}  // namespace pelorin_test
